// quenzil undo: puts the messages the last operation moved back where they
// were, as Ctrl+Z does in the window.
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "learning/teach.h"
#include "platform/failure.h"

namespace qz::cli {

namespace {

const CommandInfo kCommand{
    "undo",
    "",
    "Put the messages the last operation moved back where they were.",
    "The last operation is the last \"Clean Folder\", \"Empty Junk\", \"Ban Sender\" or\n"
    "\"Allow Sender\" (quenzil clean, empty-junk, ban, allow, or the same buttons in the\n"
    "window) or Junk / Not Junk that moved messages and was not undone yet; the filing of\n"
    "new mail is not undone. Messages get back their folder, file name and read state;\n"
    "one deleted meanwhile is reported and skipped. What the operation taught the\n"
    "filter is forgotten.",
    MailboxOptions(),
    0,
    0,
};

}  // namespace

// Moves the messages back before touching the filter, since TakeBack needs the restored items that
// UndoLastOperation returns. What was done goes to out and what could not be done to err.
static int UndoIn(Session& session, std::ostream& out, std::ostream& err) {
  host::maildir::UndoResult undone = session.host().UndoLastOperation();
  // Finding nothing to undo is no error by itself: the exit status is still the session's.
  if (!undone.found) {
    out << "Nothing to undo.\n";
    return session.Status();
  }
  out << "Undid \"" << undone.name << "\": " << Messages(undone.restored) << " put back.\n";
  // An operation that only moved messages skips this step; a count of 0 from TakeBack prints
  // nothing.
  if (!undone.taught.empty()) {
    try {
      const int forgotten = learning::TakeBack(session.state(), undone.taught, undone.taught_before,
                                               undone.restored_items);
      if (forgotten > 0) {
        out << "Forgot what " << Messages(forgotten) << " had taught.\n";
      }
    } catch (const Failure& failure) {
      // The messages are already back by now and stay there; only the teaching remains, so the
      // command ends with kExitError.
      err << "quenzil undo: what the operation taught could not be forgotten: "
          << failure.description() << "\n";
      return kExitError;
    }
  }
  // Missing messages are named one per line, and naming them does not change the status returned
  // below.
  for (const std::string& missing : undone.missing) {
    err << "quenzil undo: not found, left as it is: " << missing << "\n";
  }
  return session.Status();
}

int RunUndo(const Args& args, std::ostream& out, std::ostream& err) {
  return RunMailboxCommand(kCommand, args, out, err, [&](Session& session, const Arguments&) {
    return UndoIn(session, out, err);
  });
}

}  // namespace qz::cli
