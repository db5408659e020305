// The terminal Ui and message loop: message boxes as text, questions and
// their answers, and the stop signals as the progress window's Cancel
// button, with the real scan of the in-memory host behind the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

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
#include "store/phrase_table.h"
#include "support/data_folder.h"
#include "support/standard_mailbox.h"

namespace qz::test {
namespace {

using cli::Answer;
using ::testing::HasSubstr;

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
    std::istringstream keyboard(c.keyboard);
    cli::TerminalUi ui(err, {c.answer, c.keyboard.empty() ? nullptr : &keyboard, false});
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
  std::istringstream keyboard(empty.path() + "\n" + data.path() + "\n");
  cli::TerminalUi ui(err, {Answer::kAsk, &keyboard, false});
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
  cli::TerminalUi ui(err, {c.answer, nullptr, false});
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
