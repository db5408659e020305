// quenzil learn: corrections from the command line, through the same Teach
// and Forget as every other correction.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "learning/learner.h"
#include "learning/teach.h"
#include "platform/controls.h"
#include "platform/failure.h"
#include "platform/form.h"
#include "platform/number.h"
#include "platform/signal_scope.h"
#include "platform/text.h"

namespace qz::cli {

namespace {

using learning::Label;

// --folders learns at most this many messages of each folder by default.
constexpr int kDefaultFolderMaximum = 1000;
// Messages taught per turn on the lock: each turn rewrites the files, and
// between turns Ctrl-C can stop the run with what was learned kept.
constexpr size_t kMessagesPerTurn = 100;

// The 1000 in the help text is kDefaultFolderMaximum written out; the two have to be changed
// together.
const CommandInfo kCommand{
    "learn",
    "[MESSAGE...]",
    "Teach the filter that messages are junk or normal mail, or take that back.",
    "Give one of --junk, --normal and --forget with the messages, or --folders.\n"
    "A MESSAGE is the path of a message file in the stores or its Message-ID.\n"
    "Learning a message again as the same changes nothing; as the other, the old\n"
    "lesson is taken back first. --forget takes a lesson back; a Message-ID works\n"
    "even when the message is gone.\n"
    "\n"
    "--folders starts the filter off from the mail as it is sorted now: the junk\n"
    "folder's messages as junk, the other mail folders' as normal mail (folders\n"
    "named Trash, Deleted Items, Deleted Messages, Spam or Junk are left out), at\n"
    "most 1000 messages of each folder (--max), the newest first. A bar shows the\n"
    "progress; Ctrl-C stops, keeping what was learned.\n"
    "\n"
    "Lessons are kept in OrvaneLearn.State in the data folder, the phrases learned\n"
    "in OrvaneLearn.Dat, which the filter reads after its own phrases. The setting\n"
    "Learning = 0 turns learning off. Exit status 2 when a message could not be\n"
    "learned.",
    MailboxOptions({
        {"--junk", "", "learn the messages as junk"},
        {"--normal", "", "learn the messages as normal mail"},
        {"--forget", "", "take back what the messages taught"},
        {"--folders", "", "learn the junk folder as junk, other mail folders as normal"},
        {"--max", "N", "with --folders: at most N messages of each folder"},
    }),
    0,
    SIZE_MAX,
};

// The singular is for exactly 1, so zero reads "0 learned phrases".
std::string Phrases(int n) {
  return Decimal(n) + (n == 1 ? " learned phrase" : " learned phrases");
}

std::string LabelText(Label label) { return label == Label::kJunk ? "junk" : "normal mail"; }

// The sum of several Teach calls.
void Add(learning::TeachOutcome& sum, const learning::TeachOutcome& part) {
  // The failures are appended, so those the caller already put into `sum` stay in front.
  sum.learned += part.learned;
  sum.known += part.known;
  sum.relabelled += part.relabelled;
  sum.failed.insert(sum.failed.end(), part.failed.begin(), part.failed.end());
}

// "Learned 3 messages as junk (1 of them relabelled from normal mail); 2 were
// learned already."
std::string Summary(const learning::TeachOutcome& outcome, Label label) {
  std::string line = "Learned " + Messages(outcome.learned) + " as " + LabelText(label);
  if (outcome.relabelled > 0) {
    const std::string other = LabelText(label == Label::kJunk ? Label::kNormal : Label::kJunk);
    // The relabelled messages are worded as part of the learned ones. With a single message
    // learned, "1 of them" would read oddly, so the count is left out: "(relabelled from normal
    // mail)".
    line += outcome.learned == 1
                ? " (relabelled from " + other + ")"
                : " (" + Decimal(outcome.relabelled) + " of them relabelled from " + other + ")";
  }
  if (outcome.known > 0) {
    line += "; " + Decimal(outcome.known) + (outcome.known == 1 ? " was" : " were") +
            " learned already";
  }
  return line + ".";
}

// The mail item of a message, its texts read once (so that Teach does not
// fail on it), or Nothing with the reason in `why`; `other_kind` tells a
// message of another kind (a delivery report, a meeting request) apart.
host::Ref<host::MailItem> ReadableMail(const host::Ref<host::Item>& item, std::string& why,
                                       bool& other_kind) {
  // Reset on entry, so that a value left from an earlier message cannot turn a read failure into
  // "another kind".
  other_kind = false;
  try {
    if (item->Kind() != host::ItemKind::kMail) {
      why = "is not a mail message";
      other_kind = true;
      return nullptr;
    }
    host::Ref<host::MailItem> mail = item->AsMailItem();
    // The key itself is not used. The call is made for its failure, which is caught here and put
    // down to this one message instead of ending a whole Teach call.
    learning::KeyOf(*mail);
    return mail;
  } catch (const Failure& failure) {
    why = "cannot be read (" + failure.description() + ")";
    return nullptr;
  }
}

// A window with a bar that runs one job when it shows, for the terminal's
// progress display: Ctrl-C is its Cancel button.
class LearnProgress : public ui::Form {
 public:
  // The job is only stored here. It runs from the timer, once the controls exist and the window's
  // events are being handled.
  explicit LearnProgress(std::function<void(LearnProgress&)> job)
      : ui::Form("frmLearnProgress"), job_(std::move(job)) {
    caption = "Quenzil Learning";
  }

  // Needs the controls that BuildControls makes, so it is for the job to call, not for code that
  // runs before the window is shown.
  void Show(const std::string& process, int done, int total) {
    lblProcess->set_caption(process);
    lblProgress->set_caption("Progress: " + Decimal(done) + " of " + Decimal(total));
    // With nothing to learn, total is 0 and the bar gets the range 0 to 1 at value 0, which avoids
    // an empty range. The clamp keeps the value inside that range.
    Bar->set_max(std::max(1, total));
    Bar->set_value(std::clamp(done, 0, std::max(1, total)));
  }
  bool cancelled() const { return cancelled_; }

 protected:
  void BuildControls() override {
    lblProcess = &Add<ui::Label>("lblProcess", {12, 10, 330, 18});
    lblProgress = &Add<ui::Label>("lblProgress", {12, 32, 330, 18});
    Bar = &Add<ui::ProgressBar>("Bar", {12, 56, 330, 18});
    ui::Button& cancel = Add<ui::Button>("Command1", {135, 84, 90, 26});
    cancel.set_caption("Cancel");
    // Cancel just sets a flag. The job reads it between turns, so a turn that has begun is
    // finished.
    cancel.on_click = [this] { cancelled_ = true; };
    ui::Timer& timer = Add<ui::Timer>("Timer1");
    timer.interval_ms = 100;
    timer.on_timer = [this, &timer] {
      // The timer is switched off before the job starts. The job calls DoEvents, and a timer still
      // running could fire there and start the job a second time inside itself.
      timer.set_enabled(false);
      job_(*this);
      // The window closes itself when the job returns, which lets ShowModal return in
      // LearnFolders.
      Unload();
    };
  }
  // Closing the window counts as Cancel, so the job stops after its current turn.
  void OnCloseBox() override { cancelled_ = true; }

 private:
  // The three controls are null until BuildControls has run. They are plain pointers to what Add
  // returned and are not deleted here.
  ui::Label* lblProcess = nullptr;
  ui::Label* lblProgress = nullptr;
  ui::ProgressBar* Bar = nullptr;
  std::function<void(LearnProgress&)> job_;
  bool cancelled_ = false;
};

// One folder of --folders: its messages to learn, newest first.
struct FolderLesson {
  std::string name;
  Label label;
  std::vector<host::Ref<host::Item>> items;
};

// Compares the whole name, without regard to case or blanks around it: " Trash " is left out,
// "Junk Archive" is not. Names added to the set have to be in lower case, or they never match.
bool IsLeftOut(const std::string& name) {
  static const std::set<std::string> kLeftOut = {"trash", "deleted items", "deleted messages",
                                                 "spam", "junk"};
  return kLeftOut.contains(LowerCase(TrimBlanks(name)));
}

// The newest `maximum` items of `folder` by their file's time (the time the
// message was delivered or last written there), ties by file name.
std::vector<host::Ref<host::Item>> Newest(host::maildir::MaildirHost& host,
                                          const host::Ref<host::MAPIFolder>& folder, int maximum) {
  struct Entry {
    int64_t time;
    std::string path;
    host::Ref<host::Item> item;
  };
  std::vector<Entry> entries;
  host::Ref<host::Items> items = folder->Items();
  const int32_t count = items->Count();
  // The host's collections count from 1, here and in the folder loops below.
  for (int32_t i = 1; i <= count; ++i) {
    host::Ref<host::Item> item = items->Item(i);
    Entry entry{0, host.ItemPath(item), item};
    struct stat st {};
    // A file that cannot be looked up keeps the time 0. It sorts behind the dated ones and is the
    // first to go when the list is cut.
    if (stat(entry.path.c_str(), &st) == 0) entry.time = static_cast<int64_t>(st.st_mtime);
    entries.push_back(std::move(entry));
  }
  // The path makes the order definite when times are equal, so the same messages are picked on
  // each run over unchanged files. With times 10, 30 and 20 and a maximum of 2, those of 30 and 20
  // stay.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.time != b.time ? a.time > b.time : a.path > b.path;
  });
  if (entries.size() > static_cast<size_t>(maximum)) entries.resize(static_cast<size_t>(maximum));
  std::vector<host::Ref<host::Item>> newest;
  for (Entry& entry : entries) newest.push_back(std::move(entry.item));
  return newest;
}

// The junk folder first, then every other mail folder of every store, each
// folder once. A store itself is not visited: its Inbox stands for its
// messages.
std::vector<FolderLesson> FolderLessons(Session& session, int maximum) {
  host::maildir::MaildirHost& host = session.host();
  const host::Ref<host::MAPIFolder> junk = session.state().JunkMailFolder;
  std::vector<FolderLesson> lessons;
  const std::string junk_directory = host.FolderDirectory(junk);
  // The junk folder counts as seen from the start, so it cannot be listed again as normal mail.
  std::set<std::string> seen = {junk_directory};
  // Added without asking IsLeftOut, so a junk folder that is itself named "Junk" or "Spam" is
  // still learned.
  lessons.push_back({junk->Name(), Label::kJunk, Newest(host, junk, maximum)});
  // A left-out folder and the junk folder are left out with their subfolders.
  std::function<void(const host::Ref<host::MAPIFolder>&)> visit =
      [&](const host::Ref<host::MAPIFolder>& folder) {
        // The return comes before the loop over the children, which is what leaves out the whole
        // branch below such a folder.
        if (IsLeftOut(folder->Name()) || host.FolderDirectory(folder) == junk_directory) return;
        // The insert does the check for repeats: its second is false when the directory was met
        // before. A folder of another type is not learned, but its subfolders are still visited.
        if (folder->DefaultItemType() == host::kMailItemType &&
            seen.insert(host.FolderDirectory(folder)).second) {
          lessons.push_back({folder->Name(), Label::kNormal, Newest(host, folder, maximum)});
        }
        host::Ref<host::Folders> children = folder->Folders();
        for (int32_t i = 1; i <= children->Count(); ++i) visit(children->Item(i));
      };
  host::Ref<host::Folders> stores = host.application()->Session()->Folders();
  for (int32_t i = 1; i <= stores->Count(); ++i) {
    host::Ref<host::Folders> top = stores->Item(i)->Folders();
    for (int32_t j = 1; j <= top->Count(); ++j) visit(top->Item(j));
  }
  return lessons;
}

// Gathers the messages of all folders first, so that the bar has its total, then teaches them from
// a job inside a modal window. The job refers to this function's variables, which stay alive
// because ShowModal returns only after the window is done.
int LearnFolders(Session& session, int maximum, std::ostream& out, std::ostream& err) {
  AddinState& s = session.state();
  host::maildir::MaildirHost& host = session.host();
  const std::vector<FolderLesson> lessons = FolderLessons(session, maximum);
  int total = 0;
  for (const FolderLesson& lesson : lessons) total += static_cast<int>(lesson.items.size());

  std::vector<std::string> lines;
  int failed = 0;
  bool stopped = false;
  LearnProgress progress([&](LearnProgress& window) {
    int done = 0;
    for (const FolderLesson& lesson : lessons) {
      const std::string process = "Learning \"" + lesson.name + "\" as " + LabelText(lesson.label);
      window.Show(process, done, total);
      learning::TeachOutcome outcome;
      int skipped = 0;
      // A folder of 250 messages takes three turns: 0 to 99, 100 to 199 and 200 to 249. Once
      // Cancel is seen, no further turn starts.
      for (size_t first = 0; first < lesson.items.size() && !stopped; first += kMessagesPerTurn) {
        const size_t end = std::min(lesson.items.size(), first + kMessagesPerTurn);
        std::vector<host::Ref<host::MailItem>> mail;
        for (size_t i = first; i < end; ++i) {
          std::string why;
          bool other_kind = false;
          host::Ref<host::MailItem> item = ReadableMail(lesson.items[i], why, other_kind);
          if (item) {
            mail.push_back(item);
          } else if (other_kind) {
            ++skipped;  // delivery reports and meeting requests teach nothing
          } else {
            // A message that cannot be read is noted with its path, and the rest of its turn is
            // still taught.
            outcome.failed.push_back(host.ItemPath(lesson.items[i]) + " " + why);
          }
        }
        Add(outcome, learning::Teach(s, mail, lesson.label));
        // Counts the whole turn, with the messages that were skipped or failed, so that the bar
        // reaches its end.
        done += static_cast<int>(end - first);
        window.Show(process, done, total);
        // Handling events here lets the bar be redrawn and a click on Cancel arrive. The flag is
        // read right afterwards, so the click takes effect before the next turn.
        s.env.loop.DoEvents();
        stopped = window.cancelled();
      }
      for (const std::string& line : outcome.failed) err << "quenzil learn: " << line << "\n";
      failed += static_cast<int>(outcome.failed.size());
      std::string line = "\"" + lesson.name + "\": " + Summary(outcome, lesson.label);
      if (skipped > 0) line += " " + Messages(skipped) + " of other kinds left out.";
      // The summaries are held back until the window has closed, while failures go to the error
      // stream after each folder.
      lines.push_back(std::move(line));
      // Tested after the summary is stored, so the folder in which the run was stopped is still
      // reported with what it taught. Folders after it get no line.
      if (stopped) break;
    }
  });
  session.ui().ShowModal(progress);

  for (const std::string& line : lines) out << line << "\n";
  if (stopped) out << "Stopped; what was learned until then is kept.\n";
  out << "The filter has " << Phrases(s.LearnedCount) << ".\n";
  // Being stopped is not an error in itself; only failed messages give the error status here, and
  // otherwise the session decides.
  return failed > 0 ? kExitError : session.Status();
}

// Looks up all the named messages first and then makes a single Teach or Forget call. A name that
// fails is reported and counted, and the others still go through, so an error status does not mean
// that nothing was learned.
int LearnMessages(Session& session, const Arguments& args, std::ostream& out, std::ostream& err) {
  AddinState& s = session.state();
  const bool forget = args.Has("--forget");
  // With --forget the label is set to normal but never used.
  const Label label = args.Has("--junk") ? Label::kJunk : Label::kNormal;
  std::vector<host::Ref<host::MailItem>> items;
  std::vector<std::string> keys;
  int failed = 0;
  for (const std::string& name : args.operands) {
    host::Ref<host::Item> item = FindMessage(session.host(), name);
    if (item.IsNothing()) {
      struct stat st {};
      // The name is taken as a bare Message-ID only when no file has that path. A file that exists
      // outside the stores gets the error below, since its path is not an ID.
      if (forget && stat(name.c_str(), &st) != 0) {
        // A message gone from the stores is still known by its Message-ID.
        std::string_view id = TrimBlanks(name);
        // Both "<a@b>" and "a@b" give the same ID. A single character cannot be both brackets, so
        // the size is at least 2 here and the subtraction cannot wrap round.
        if (id.starts_with('<') && id.ends_with('>')) id = TrimBlanks(id.substr(1, id.size() - 2));
        if (id.empty()) {
          // MessageKey would take it for a message without a Message-ID,
          // subject or body, and forget that one.
          err << "quenzil learn: \"" << name << "\": an empty Message-ID names no message\n";
          ++failed;
          continue;
        }
        keys.push_back(learning::MessageKey(id, "", ""));
        continue;
      }
      err << "quenzil learn: " << name << ": no such message in any folder\n";
      ++failed;
      continue;
    }
    std::string why;
    bool other_kind = false;
    host::Ref<host::MailItem> mail = ReadableMail(item, why, other_kind);
    if (!mail) {
      err << "quenzil learn: " << name << " " << why << "\n";
      ++failed;
      continue;
    }
    if (forget) {
      // A message that is still there is forgotten by the key of its contents, one that is gone by
      // the key made from its ID; both kinds end up in one list.
      keys.push_back(learning::KeyOf(*mail));
    } else {
      items.push_back(mail);
    }
  }

  if (forget) {
    const int known = learning::Forget(s, keys);
    out << "Forgot " << Messages(known);
    // Keys that Forget did not count as known: with 3 keys and 2 known, the line says 2 messages
    // forgotten and 1 that had not been learned. This alone does not change the exit status.
    const int unknown = static_cast<int>(keys.size()) - known;
    if (unknown > 0) out << "; " << Messages(unknown) << " had not been learned";
    out << ".\n";
  } else {
    const learning::TeachOutcome outcome = learning::Teach(s, items, label);
    for (const std::string& line : outcome.failed) err << "quenzil learn: " << line << "\n";
    failed += static_cast<int>(outcome.failed.size());
    out << Summary(outcome, label) << "\n";
  }
  out << "The filter has " << Phrases(s.LearnedCount) << ".\n";
  return failed > 0 ? kExitError : session.Status();
}

}  // namespace

// Checks the whole command line before the session starts, so a mistake in the options is reported
// without opening the stores. One of the four modes then decides between the folder run and the
// named messages.
int RunLearn(const Args& args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  auto fail = [&](const std::string& problem) {
    err << "quenzil learn: " << problem << "\n" << UsageLine(kCommand) << "\n";
    return kExitError;
  };
  // Counting the modes catches none and several with one test: --junk with --forget gives 2 and is
  // refused.
  int modes = 0;
  for (std::string_view mode : {"--junk", "--normal", "--forget", "--folders"}) {
    if (parsed->Has(mode)) ++modes;
  }
  if (modes != 1) return fail("give one of --junk, --normal, --forget and --folders");
  const bool folders = parsed->Has("--folders");
  if (folders && !parsed->operands.empty()) return fail("--folders takes no messages");
  if (!folders && parsed->operands.empty()) return fail("name the messages");
  if (!folders && parsed->Has("--max")) return fail("--max goes with --folders");
  int maximum = kDefaultFolderMaximum;
  if (parsed->Has("--max")) {
    const std::string text = parsed->Value("--max");
    // Nine characters at most, so that the number fits an int.
    const bool whole = text.size() <= 9 && IsDecimalText(text, false);
    // Text that is not a number becomes 0, so one test refuses it together with a real 0. The
    // largest value let through is 999999999, below the int limit of 2147483647.
    maximum = whole ? static_cast<int>(Number(text)) : 0;
    if (maximum < 1) return fail("--max takes a whole number from 1 on, not \"" + text + "\"");
  }

  // Declared before the session, so it is in place while the session starts and is taken down only
  // after the session has ended.
  SignalScope signals;
  Session session(*parsed, out, err);
  if (!session.Start("")) return kExitError;
  // Asked after Start, because the setting is read from the session's state. It stops --forget as
  // well as the modes that learn.
  if (!learning::LearningEnabled(session.state())) {
    err << "quenzil learn: learning is off (the setting Settings.Learning reads as 0); nothing was "
           "learned\n";
    return kExitError;
  }
  try {
    return folders ? LearnFolders(session, maximum, out, err)
                   : LearnMessages(session, *parsed, out, err);
  } catch (const Failure& failure) {
    err << "quenzil learn: " << failure.description() << " (" << failure.number() << ")\n";
    return kExitError;
  }
}

}  // namespace qz::cli
