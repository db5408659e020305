// quenzil clean [FOLDER]: shows FOLDER and presses "Clean Folder", as a user
// of the mail client would; the add-in's progress window becomes a bar on
// the terminal and Ctrl-C its Cancel button.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/session.h"
#include "engine/spamscan_scan.h"
#include "engine/verdict.h"
#include "engine/verdict_explanation.h"
#include "platform/failure.h"
#include "store/sender_lists.h"

namespace qz::cli {

namespace {

// The operand bounds 0 and 1 make FOLDER optional: two folder names are refused by ParseArguments
// before a session is used.
const CommandInfo kCommand{
    "clean",
    "[FOLDER]",
    "Judge every message of FOLDER (by default the Inbox) and move the junk into the junk folder.",
    "FOLDER is a path of folder names separated by \"/\", from a store (\"Mail/Inbox/Lists\")\n"
    "or from the first store (\"Inbox/Lists\"). A bar shows the progress; Ctrl-C is the\n"
    "Cancel button and asks \"Are You Sure You Want To Cancel Filtering?\". At the end the\n"
    "messages moved are listed on standard output. With --dry-run the messages are judged\n"
    "and those that would move are listed with their files and verdicts; nothing moves\n"
    "(as text: --dry-run takes neither --paths nor --format=json).\n"
    "With --paths standard output has only the files of the messages moved, one a line,\n"
    "for a pipe; the summary goes to standard error. quenzil undo takes a clean back.\n"
    "Exit status: 0 cleaned, 2 failed, 3 cancelled (what was moved until then stays moved).",
    MailboxOptions({{"--dry-run", "", "list what would move to the junk folder, moving nothing"},
                    {"--paths", "", "list only the moved messages' files on standard output"},
                    FormatOption()}),
    0,
    1,
};

// Judges every message of `folder` as the scan does (the sender lists read
// afresh first) and lists the junk with its file and verdict.
int DryRun(Session& session, host::Ref<host::MAPIFolder> folder, std::ostream& out,
           std::ostream& err) {
  AddinState& s = session.state();
  try {
    // Loaded before the first message is judged, so that the whole run uses one state of the
    // lists; a failure here ends the run with nothing on standard output.
    LoadSenderLists(s);
  } catch (const Failure& failure) {
    err << "quenzil clean: the sender lists cannot be read: " << failure.description() << "\n";
    return kExitError;
  }
  host::Ref<host::Items> items = folder->Items();
  const int32_t count = items->Count();
  std::vector<std::string> junk;
  // Items are numbered from 1, so the last index is count itself.
  for (int32_t i = 1; i <= count; ++i) {
    host::Ref<host::Item> item = items->Item(i);
    try {
      const Verdict verdict = JudgeMail(s, item->AsMailItem());
      if (!verdict.junk) continue;
      // Lines are gathered rather than printed at once, because the heading needs the number of
      // junk messages and comes first.
      junk.push_back(session.host().ItemPath(item) + "\n    junk " + ScoreText(verdict.total) +
                     "  " + Describe(s, item));
    } catch (const Failure& failure) {
      // As in the scan: what is no mail, or cannot be read, stays.
      if (failure.number() == err::kTypeMismatch || failure.number() == err::kRefused) continue;
      // Any other failure gives up the whole dry run. The gathered lines are dropped, so a partial
      // list is never shown as the full result.
      err << "quenzil clean: " << session.host().ItemPath(item) << ": " << failure.description()
          << "\n";
      return kExitError;
    }
  }
  // With 2 junk messages among 5 this reads "Would move 2 of 5 messages from ..." and the two
  // entries follow.
  out << "Would move " << junk.size() << " of " << Messages(count) << " from \"" << folder->Name()
      << "\" to \"" << s.JunkMailFolder->Name() << "\""
      << (junk.empty() ? "; nothing was moved.\n" : " (nothing was moved):\n");
  for (const std::string& line : junk) out << "  " << line << "\n";
  return session.Status();
}

}  // namespace

static int CleanIn(Session& session, const Arguments& parsed, std::ostream& out,
                   std::ostream& err) {
  // Refused before the folder is looked at, so the combination is an error even when the folder is
  // empty.
  if (parsed.Has("--dry-run") && (parsed.Has("--paths") || WantsJson(parsed))) {
    err << "quenzil clean: --dry-run lists its verdicts as text; it takes neither --paths nor "
           "--format=json\n";
    return kExitError;
  }
  // The FOLDER operand is not read here: the function works on whatever folder the session has
  // current, so that must be set before it is called.
  host::Ref<host::MAPIFolder> folder = session.CurrentFolder();
  const std::string name = folder->Name();
  const int32_t count = folder->Items()->Count();
  // Tested before the button is pressed, because the add-in's click ends silently on an empty
  // folder and would leave nothing to report. JSON callers still get an object, with a count of 0.
  if (count == 0) {
    if (WantsJson(parsed)) {
      out << CleanJson({name, session.state().JunkMailFolder->Name(), 0, false, {}});
    } else {
      // Under --paths standard output holds paths alone.
      (parsed.Has("--paths") ? err : out) << "\"" << name << "\" is empty: nothing to clean.\n";
    }
    return session.Status();
  }
  // The add-in names this button after the current folder. In the junk folder it carries
  // kEmptyJunk, so the lookup by kCleanFolder finds nothing; in a folder that holds no mail it is
  // there but disabled. The two messages below tell these cases apart.
  host::Ref<host::CommandBarControl> button = session.Button(kCleanFolder);
  if (button.IsNothing() || !button->Enabled()) {
    if (session.Button(kEmptyJunk)) {
      err << "quenzil clean: \"" << name
          << "\" is the junk folder; quenzil empty-junk empties it\n";
    } else {
      err << "quenzil clean: \"" << name << "\" holds no mail\n";
    }
    return kExitError;
  }

  // Placed after the folder and button checks, so a dry run refuses the same folders as a real
  // clean.
  if (parsed.Has("--dry-run")) return DryRun(session, folder, out, err);

  AddinState& s = session.state();
  host::Ref<host::MAPIFolder> junk = s.JunkMailFolder;
  std::vector<std::string> moved;
  std::vector<host::Ref<host::Item>> moved_items;
  // The click returns no list of what it moved, so arrivals in the junk folder are recorded
  // instead. The text and the item are appended together, which keeps both vectors in the same
  // order. The lambda refers to locals, so the subscription must not outlive this function.
  host::Subscription arrivals = junk->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item> item) {
    moved.push_back(Describe(s, item));
    moved_items.push_back(item);
  });
  // The session's boxes and failure count may already hold entries from before the click; these
  // marks limit the later checks to what this clean caused.
  const size_t boxes_before = session.ui().boxes().size();
  const int failures_before = session.ui().failure_boxes();
  session.host().Click(button);
  // Stops the recording once the click has returned, so nothing that reaches the junk folder later
  // is counted as moved by this clean.
  arrivals.Reset();

  bool cancelled = false;
  const auto& boxes = session.ui().boxes();
  for (size_t i = boxes_before; i < boxes.size(); ++i) {
    // The cancel question alone is not enough: answering No lets the scan go on, so only a Yes
    // counts. Once true, the flag stays true for the remaining boxes.
    cancelled =
        cancelled || (boxes[i].text == kCancelQuestion && boxes[i].answer == MsgBoxResult::kYes);
  }
  const bool paths = parsed.Has("--paths");
  // Under --paths the summary goes to standard error, which leaves standard output to the file
  // names.
  std::ostream& summary = paths ? err : out;
  if (WantsJson(parsed)) {
    // JSON is written for complete and cancelled cleans alike and takes precedence over --paths. A
    // stop on a failure has no field of its own here; it shows in the exit status at most.
    out << CleanJson({name, junk->Name(), count, cancelled, moved});
  } else if (cancelled || session.ui().failure_boxes() > failures_before) {
    // The scan ended early, by Cancel or on a failure it reported (another
    // clean of the folder under way, a message that could not be moved).
    summary << "Cleaning \"" << name << "\" "
            << (cancelled ? "was cancelled" : "stopped on an error") << "; " << moved.size()
            << " of " << Messages(count) << " had been moved to \"" << junk->Name() << "\""
            << (moved.empty() ? ".\n" : ":\n");
  } else {
    summary << "Cleaned \"" << name << "\": " << moved.size() << " of " << Messages(count)
            << " moved to \"" << junk->Name() << "\"" << (moved.empty() ? ".\n" : ":\n");
  }
  // The JSON object already contains the moved messages, so nothing may follow it on standard
  // output.
  if (WantsJson(parsed)) {
  } else if (paths) {
    // Paths are asked for now, after the scan, and an item without one is left out, so a pipe
    // never receives a blank line.
    for (const host::Ref<host::Item>& item : moved_items) {
      const std::string path = session.host().ItemPath(item);
      if (!path.empty()) out << path << "\n";
    }
  } else {
    for (const std::string& line : moved) out << "  " << line << "\n";
  }
  const int outcome = session.Status();
  // An error outranks a cancel: kExitCancelled (3) replaces only kExitOk, while a cancelled clean
  // whose session reports kExitError still returns 2.
  return outcome == kExitOk && cancelled ? kExitCancelled : outcome;
}

int RunClean(const Args& args, std::ostream& out, std::ostream& err) {
  return RunMailboxCommand(
      kCommand, args, out, err,
      [&](Session& session, const Arguments& parsed) { return CleanIn(session, parsed, out, err); },
      true);
}

}  // namespace qz::cli
