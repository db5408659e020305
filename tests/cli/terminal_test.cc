// The terminal Ui and message loop: message boxes as text, questions and
// their answers, and the stop signals as the progress window's Cancel
// button, with the real scan of the in-memory host behind the window.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "cli/terminal_loop.h"
#include "cli/terminal_ui.h"
#include "engine/frm_files_browse.h"
#include "engine/frm_progress.h"
#include "engine/spamscan_scan.h"
#include "platform/failure.h"
#include "platform/message_loop.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/steps.h"
#include "platform/stop_signals.h"
#include "platform/text.h"
#include "store/phrase_table.h"
#include "support/data_folder.h"
#include "support/standard_mailbox.h"

namespace qz::test {
namespace {

using cli::Answer;
using ::testing::HasSubstr;

// A keyboard that has typed `text` and then closed (a pipe).
class TypedKeyboard {
 public:
  explicit TypedKeyboard(const std::string& text) {
    if (pipe(fds_) != 0) ADD_FAILURE() << "no pipe";
    EXPECT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds_[1]);
  }
  ~TypedKeyboard() { close(fds_[0]); }
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(TerminalUi, BoxesAndAnswers) {
  struct Case {
    Answer answer;
    std::string keyboard;  // "" none
    MsgBoxResult expected;
    std::string shown;
  };
  const Case cases[] = {
      {Answer::kYes, "", MsgBoxResult::kYes, "Warning: Are You Sure? [y/n] yes\n"},
      {Answer::kNo, "", MsgBoxResult::kNo, "Warning: Are You Sure? [y/n] no\n"},
      {Answer::kAsk, "", MsgBoxResult::kNo,
       "Warning: Are You Sure? [y/n] no (no terminal to ask; --yes or --no answers)\n"},
      {Answer::kAsk, " Yes \n", MsgBoxResult::kYes, "Warning: Are You Sure? [y/n] "},
      {Answer::kAsk, "n\n", MsgBoxResult::kNo, "Warning: Are You Sure? [y/n] "},
      {Answer::kAsk, "whatever\n", MsgBoxResult::kNo, "Warning: Are You Sure? [y/n] "},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    TypedKeyboard keyboard(c.keyboard);
    cli::TerminalUi ui(err, {c.answer, c.keyboard.empty() ? -1 : keyboard.fd(), false});
    EXPECT_EQ(ui.MsgBox("Are You Sure?", MsgBoxButtons::kYesNo, "Warning"), c.expected)
        << c.keyboard;
    EXPECT_EQ(err.str(), c.shown);
    EXPECT_EQ(ui.failure_boxes(), 0);
  }

  std::ostringstream err;
  cli::TerminalUi ui(err, {});
  EXPECT_EQ(ui.MsgBox("There was a X Error: boom\r\nNumber: 5\r\nLine: 2", MsgBoxButtons::kOkOnly,
                      "Quenzil"),
            MsgBoxResult::kOk);
  ui.MsgBox("Sorry, you cannot ban more than 20 addresses at once.", MsgBoxButtons::kOkOnly,
            "Quenzil 1.5");
  EXPECT_EQ(err.str(),
            "Quenzil: There was a X Error: boom\nNumber: 5\nLine: 2\n"
            "Quenzil 1.5: Sorry, you cannot ban more than 20 addresses at once.\n");
  EXPECT_EQ(ui.failure_boxes(), 1);  // the notice is no failure

  // A failure's details follow its own text on a line of their own; the text
  // stays exactly the system's.
  err.str("");
  ReportFailure(ui, "There was a BanClick Error: Device I/O error\r\nNumber: 57\r\nLine: 10",
                Failure(err::kDeviceIo).AddDetail("/data/AddBan.Dat: the disk is full"));
  EXPECT_EQ(err.str(),
            "Quenzil: There was a BanClick Error: Device I/O error\nNumber: 57\nLine: 10\n"
            "  /data/AddBan.Dat: the disk is full\n");
  EXPECT_EQ(ui.boxes().back().text,
            "There was a BanClick Error: Device I/O error\r\nNumber: 57\r\nLine: 10");
  EXPECT_EQ(ui.failure_boxes(), 2);
}

// The data folder dialog asks for its folder on the keyboard, again while the
// folder given lacks the files; a window that waits for clicks is closed with
// a note, since a terminal cannot show it.
TEST(TerminalUi, FormsOnATerminal) {
  TestDataFolder data;
  TempFolder empty;
  std::ostringstream err;
  TypedKeyboard keyboard(empty.path() + "\n" + data.path() + "\n");
  cli::TerminalUi ui(err, {Answer::kAsk, keyboard.fd(), false});
  MemorySettingsStore settings;
  TestMessageLoop loop;
  RecordingShell shell;
  StandardMailbox box;
  Services services{
      settings, ui, loop, shell, box.host.components(), [&] { return box.host.application(); }, ""};
  AddinState s(services);
  frmFilesBrowse browse(s);
  ui.ShowModal(browse);
  EXPECT_EQ(s.DataFolder, data.folder());
  EXPECT_FALSE(browse.loaded());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "The path you entered did not contain the needed files");
  EXPECT_THAT(err.str(), HasSubstr("Folder (empty to cancel): "));

  // Without a keyboard the dialog is closed and the folder stays as it was.
  std::ostringstream quiet;
  cli::TerminalUi no_keyboard(quiet, {});
  s.DataFolder = "unchanged/";
  frmFilesBrowse again(s);
  no_keyboard.ShowModal(again);
  EXPECT_EQ(s.DataFolder, "unchanged/");
  EXPECT_FALSE(again.loaded());
  EXPECT_THAT(quiet.str(), HasSubstr("cannot be used on a terminal; it was closed."));
}

// A terminal loop that raises a signal at its n-th yield.
class SignalAtYield : public cli::TerminalLoop {
 public:
  SignalAtYield(cli::TerminalUi& ui, int at, int signal_number)
      : TerminalLoop(ui), at_(at), signal_(signal_number) {}
  void DoEvents() override {
    if (++yields_ == at_) raise(signal_);
    TerminalLoop::DoEvents();
  }

 private:
  int at_;
  int signal_;
  int yields_ = 0;
};

struct StopCase {
  int signal_number;
  Answer answer;
  bool stops;
};

class ScanStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ScanStop, SignalsPressCancel) {
  const StopCase& c = GetParam();
  StandardMailbox box({.junk_mail_folder = true});
  for (int i = 1; i <= 6; ++i) AddMail(box.inbox, "m" + std::to_string(i), "See you at noon");
  std::ostringstream err;
  cli::TerminalUi ui(err, {c.answer, -1, false});
  // Yield 1 paints the window, 2 comes before the first item, 3 after it.
  SignalAtYield loop(ui, 3, c.signal_number);
  MemorySettingsStore settings;
  RecordingShell shell;
  Services services{
      settings, ui, loop, shell, box.host.components(), [&] { return box.host.application(); }, ""};
  AddinState s(services);
  s.GblOutlook = box.host.application();
  s.JunkMailFolder = box.junk_mail;
  TestDataFolder data;
  s.DataFolder = data.folder();
  SetPhraseTable(s, {{"cheap pills", 3.0f, 8}});

  InstallStopSignals();
  frmProgress form(s);
  ui.ShowModal(form);
  RestoreStopSignals();

  ASSERT_EQ(ui.boxes().size(), 1u) << err.str();
  EXPECT_EQ(ui.boxes()[0].text, kCancelQuestion);
  EXPECT_EQ(ui.boxes()[0].title, "Warning");
  EXPECT_EQ(ui.boxes()[0].answer, c.stops ? MsgBoxResult::kYes : MsgBoxResult::kNo);
  if (c.stops) {
    EXPECT_EQ(form.lblProgress->caption(), "Progress: 2 of 6");
  } else {
    EXPECT_EQ(form.lblProgress->caption(), "Progress: 6 of 6");
  }
  EXPECT_THAT(err.str(), HasSubstr("Filtering Out Spam  " + form.lblProgress->caption()));
  EXPECT_EQ(box.inbox->item_count(), 6);
  EXPECT_FALSE(loop.interrupted());
  EXPECT_EQ(loop.stop_requested(), c.signal_number != SIGINT);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ScanStop,
    ::testing::Values(StopCase{SIGINT, Answer::kYes, true}, StopCase{SIGINT, Answer::kNo, false},
                      // A stop signal confirms its own Cancel, whatever --no says.
                      StopCase{SIGTERM, Answer::kNo, true}, StopCase{SIGHUP, Answer::kAsk, true}));

// A pseudo-terminal: the program's side is `terminal()`, the user's side
// types into it and sets its size.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    user_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(user_, 0);
    EXPECT_EQ(grantpt(user_), 0);
    EXPECT_EQ(unlockpt(user_), 0);
    terminal_ = open(ptsname(user_), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal_, 0);
  }
  ~PseudoTerminal() {
    close(terminal_);
    close(user_);
  }
  int terminal() const { return terminal_; }
  void Type(const std::string& keys) {
    EXPECT_EQ(write(user_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void SetColumns(unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    EXPECT_EQ(ioctl(user_, TIOCSWINSZ, &size), 0);
  }

 private:
  int user_ = -1;
  int terminal_ = -1;
};

// A terminal loop that runs an action at given yields.
class ActAtYield : public cli::TerminalLoop {
 public:
  using TerminalLoop::TerminalLoop;
  std::map<int, std::function<void()>> actions;
  void DoEvents() override {
    if (auto it = actions.find(++yields_); it != actions.end()) it->second();
    TerminalLoop::DoEvents();
  }

 private:
  int yields_ = 0;
};

// A scan of six items behind a progress window on a terminal Ui.
struct TerminalScan {
  explicit TerminalScan(cli::TerminalOptions options) : ui(err, options), loop(ui) {
    for (int i = 1; i <= 6; ++i) AddMail(box.inbox, "m" + std::to_string(i), "See you at noon");
    s.GblOutlook = box.host.application();
    s.JunkMailFolder = box.junk_mail;
    s.DataFolder = data.folder();
    SetPhraseTable(s, {{"cheap pills", 3.0f, 8}});
  }
  // Shows the window; returns its last progress text.
  std::string Run() {
    InstallStopSignals();
    frmProgress form(s);
    ui.ShowModal(form);
    RestoreStopSignals();
    return form.lblProgress->caption();
  }
  std::vector<MsgBoxResult> Answers() const {
    std::vector<MsgBoxResult> answers;
    for (const auto& box : ui.boxes()) answers.push_back(box.answer);
    return answers;
  }

  StandardMailbox box{{.junk_mail_folder = true}};
  std::ostringstream err;
  cli::TerminalUi ui;
  ActAtYield loop;
  MemorySettingsStore settings;
  RecordingShell shell;
  Services services{
      settings, ui, loop, shell, box.host.components(), [this] { return box.host.application(); },
      ""};
  AddinState s{services};
  TestDataFolder data;
};

// Yield 3 comes after the first item: a Ctrl-C there presses Cancel and the
// question follows the second item.
TEST(TerminalUi, ASecondCtrlCAtTheCancelQuestionStops) {
  PseudoTerminal tty;  // nobody types
  TerminalScan scan({Answer::kAsk, tty.terminal(), false});
  const pthread_t scanning = pthread_self();
  std::thread second;
  scan.loop.actions[3] = [&] {
    raise(SIGINT);
    second = std::thread([scanning] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      pthread_kill(scanning, SIGINT);
    });
  };
  EXPECT_EQ(scan.Run(), "Progress: 2 of 6");
  second.join();
  EXPECT_THAT(scan.Answers(), ::testing::ElementsAre(MsgBoxResult::kYes));
  EXPECT_THAT(scan.err.str(), HasSubstr(std::string(kCancelQuestion) + " [y/n] yes (interrupted)"));
  EXPECT_FALSE(scan.loop.interrupted());
}

TEST(TerminalUi, AfterCtrlDAtTheQuestionCtrlCStillCancels) {
  PseudoTerminal tty;
  // Ctrl-D answers the first question; "y" the one the next Ctrl-C brings.
  tty.Type("\x04y\n");
  TerminalScan scan({Answer::kAsk, tty.terminal(), false});
  scan.loop.actions[3] = [] { raise(SIGINT); };
  scan.loop.actions[5] = [] { raise(SIGINT); };
  EXPECT_EQ(scan.Run(), "Progress: 4 of 6");
  EXPECT_THAT(scan.Answers(), ::testing::ElementsAre(MsgBoxResult::kNo, MsgBoxResult::kYes));
}

// A Ctrl-C at a question that confirms no Cancel declines it.
TEST(TerminalUi, ACtrlCAtAnotherQuestionAnswersNo) {
  PseudoTerminal tty;
  std::ostringstream err;
  cli::TerminalUi ui(err, {Answer::kAsk, tty.terminal(), false});
  InstallStopSignals();
  raise(SIGINT);
  EXPECT_EQ(ui.MsgBox("Are You Sure?", MsgBoxButtons::kYesNo, "Warning"), MsgBoxResult::kNo);
  EXPECT_EQ(TakeInterrupts(), 0);  // used up by the answer
  RestoreStopSignals();
  EXPECT_EQ(err.str(), "Warning: Are You Sure? [y/n] no (interrupted)\n");
}

// Every redraw of the bar, between two carriage returns.
std::vector<std::string> Redraws(const std::string& err) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : err) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(ReplaceAll(line, "\x1b[K", ""));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(TerminalUi, TheBarFitsTheTerminalAndFollowsItsWidth) {
  PseudoTerminal tty;
  struct Case {
    unsigned short columns;
    size_t widest;     // of any redraw
    std::string last;  // the final redraw when it has no bar
  };
  // Narrower, the bar goes first, then the window's title, then the text is
  // cut; the last column stays free.
  const Case cases[] = {{120, 70, ""},
                        {60, 59, ""},
                        {40, 39, "Filtering Out Spam  Progress: 6 of 6"},
                        {20, 19, "Progress: 6 of 6"},
                        {12, 11, "Progress: 6"}};
  for (const Case& c : cases) {
    tty.SetColumns(c.columns);
    TerminalScan scan({Answer::kNo, -1, true, tty.terminal()});
    scan.Run();
    const std::string shown = scan.err.str();
    const std::vector<std::string> redraws = Redraws(shown);
    ASSERT_FALSE(redraws.empty());
    size_t widest = 0;
    for (const std::string& line : redraws) widest = std::max(widest, CharCount(line));
    EXPECT_EQ(widest, c.widest) << c.columns << ": " << ::testing::PrintToString(redraws);
    if (c.last.empty()) {
      EXPECT_NE(redraws.back().find("  [###"), std::string::npos) << redraws.back();
    } else {
      EXPECT_EQ(redraws.back(), c.last) << c.columns;
    }
    // One line on the screen: redrawn with CR, ended once.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << c.columns;
  }

  // Narrowed in the middle of the scan: SIGWINCH, and the next redraw fits.
  tty.SetColumns(100);
  TerminalScan scan({Answer::kNo, -1, true, tty.terminal()});
  scan.loop.actions[4] = [&] {
    tty.SetColumns(30);
    raise(SIGWINCH);
  };
  scan.Run();
  const std::vector<std::string> redraws = Redraws(scan.err.str());
  EXPECT_GT(CharCount(redraws.front()), 29u);
  EXPECT_EQ(CharCount(redraws.back()), 29u) << redraws.back();
}

TEST(TerminalLoop, ACtrlCWithNoWindowIsRemembered) {
  std::ostringstream err;
  cli::TerminalUi ui(err, {});
  cli::TerminalLoop loop(ui);
  InstallStopSignals();
  loop.DoEvents();
  EXPECT_FALSE(loop.interrupted());
  raise(SIGINT);
  loop.DoEvents();
  RestoreStopSignals();
  EXPECT_TRUE(loop.interrupted());
  EXPECT_FALSE(loop.stop_requested());
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace qz::test
