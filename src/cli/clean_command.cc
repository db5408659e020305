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
#include "platform/signal_scope.h"

namespace qz::cli {

namespace {

const CommandInfo kCommand{
    "clean",
    "[FOLDER]",
    "Judge every message of FOLDER (by default the Inbox) and move the junk into the junk folder.",
    "FOLDER is a path of folder names separated by \"/\", from a store (\"Mail/Inbox/Lists\")\n"
    "or from the first store (\"Inbox/Lists\"). A bar shows the progress; Ctrl-C is the\n"
    "Cancel button and asks \"Are You Sure You Want To Cancel Filtering?\". At the end the\n"
    "messages moved are listed on standard output. Exit status: 0 cleaned, 2 failed,\n"
    "3 cancelled (what was moved until then stays moved).",
    MailboxOptions({FormatOption()}),
    0,
    1,
};

}  // namespace

int RunClean(const Args& args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  if (!CheckFormat(kCommand, *parsed, err)) return kExitError;
  SignalScope signals;
  Session session(*parsed, out, err);
  if (!session.Start(parsed->operands.empty() ? "" : parsed->operands[0])) return kExitError;

  host::Ref<host::MAPIFolder> folder = session.CurrentFolder();
  const std::string name = folder->Name();
  const int32_t count = folder->Items()->Count();
  if (count == 0) {
    if (WantsJson(*parsed)) {
      out << CleanJson({name, session.state().JunkMailFolder->Name(), 0, false, {}});
    } else {
      out << "\"" << name << "\" is empty: nothing to clean.\n";
    }
    return session.Status();
  }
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

  AddinState& s = session.state();
  host::Ref<host::MAPIFolder> junk = s.JunkMailFolder;
  std::vector<std::string> moved;
  host::Subscription arrivals = junk->Items()->ItemAdd().Subscribe(
      [&](host::Ref<host::Item> item) { moved.push_back(Describe(s, item)); });
  const size_t boxes_before = session.ui().boxes().size();
  session.host().Click(button);
  arrivals.Reset();

  bool cancelled = false;
  const auto& boxes = session.ui().boxes();
  for (size_t i = boxes_before; i < boxes.size(); ++i) {
    cancelled =
        cancelled || (boxes[i].text == kCancelQuestion && boxes[i].answer == MsgBoxResult::kYes);
  }
  if (WantsJson(*parsed)) {
    out << CleanJson({name, junk->Name(), count, cancelled, moved});
  } else if (cancelled) {
    out << "Cleaning \"" << name << "\" was cancelled; " << moved.size() << " of " << count
        << (count == 1 ? " message" : " messages") << " had been moved to \"" << junk->Name()
        << "\"" << (moved.empty() ? ".\n" : ":\n");
  } else {
    out << "Cleaned \"" << name << "\": " << moved.size() << " of " << count
        << (count == 1 ? " message" : " messages") << " moved to \"" << junk->Name() << "\""
        << (moved.empty() ? ".\n" : ":\n");
  }
  if (!WantsJson(*parsed)) {
    for (const std::string& line : moved) out << "  " << line << "\n";
  }
  const int outcome = session.Status();
  return outcome == kExitOk && cancelled ? kExitCancelled : outcome;
}

}  // namespace qz::cli
