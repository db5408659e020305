// quenzil junk MESSAGE... and quenzil not-junk MESSAGE...: the window's Junk
// and Not Junk from the shell. The messages are taught to the filter and
// moved, in one operation that quenzil undo takes back.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "learning/corrections.h"
#include "platform/failure.h"

namespace qz::cli {

namespace {

const CommandInfo kJunkCommand{
    "junk",
    "MESSAGE...",
    "Say the messages are junk: the filter learns it and they go to the junk folder.",
    "A MESSAGE is the path of a message file in the stores or its Message-ID. The\n"
    "messages are marked read unless the setting MarkUnread says otherwise, as a clean\n"
    "marks them. quenzil undo puts them back and forgets the lesson.",
    MailboxOptions(),
    1,
    SIZE_MAX,
};

const CommandInfo kNotJunkCommand{
    "not-junk",
    "MESSAGE...",
    "Say the messages are not junk: the filter learns it and they leave the junk folder.",
    "A MESSAGE is the path of a message file in the stores or its Message-ID. A message\n"
    "in the junk folder goes back to the folder it was judged in (the Inbox when that is\n"
    "not known). quenzil undo puts them back and forgets the lesson.",
    MailboxOptions(),
    1,
    SIZE_MAX,
};

// Looks up every name first and then marks the found messages as one batch. A name that is not
// found is reported and counted but does not stop the others, so with three names and one unknown,
// two messages are marked and the result is still kExitError. If no name is found, the marking
// call still runs, with an empty list.
static int MarkIn(Session& session, const Arguments& parsed, const CommandInfo& command, bool junk,
                  std::ostream& out, std::ostream& err) {
  host::maildir::MaildirHost& host = session.host();
  int failed = 0;
  std::vector<host::Ref<host::Item>> items;
  for (const std::string& name : parsed.operands) {
    host::Ref<host::Item> item = FindMessage(host, name);
    if (item.IsNothing()) {
      err << "quenzil " << command.name << ": " << name << ": no such message in any folder\n";
      ++failed;
      continue;
    }
    items.push_back(item);
  }
  // The marking code asks for folders through these two callbacks. Both hold the host by
  // reference, so they are valid only while this session's host lives.
  const learning::MessagePlaces places{
      [&host](host::Ref<host::Item> item) { return host.FolderOf(item); },
      [&host](host::Ref<host::Item> item) { return host.CameFrom(item); }};
  learning::MarkOutcome outcome;
  // One operation spans the whole batch, however many messages it has. Each way out from here has
  // to reach EndOperation, and an early return added in between needs its own call.
  host.BeginOperation(junk ? "Junk" : "Not Junk");
  try {
    outcome = junk ? learning::MarkAsJunk(session.state(), items, places)
                   : learning::MarkAsNormal(session.state(), items, places);
  } catch (const Failure& failure) {
    // The return below skips the EndOperation after the try block, so the operation is closed here
    // as well.
    host.EndOperation();
    err << "quenzil " << command.name << ": " << failure.description() << "\n";
    return kExitError;
  }
  host.EndOperation();
  for (const std::string& line : outcome.taught.failed) {
    err << "quenzil " << command.name << ": " << line << "\n";
  }
  for (const std::string& line : outcome.failed) {
    err << "quenzil " << command.name << ": " << line << "\n";
  }
  // A message can fail in teaching and in moving and then counts twice. That does no harm, because
  // only zero or more than zero matters below.
  failed += static_cast<int>(outcome.taught.failed.size() + outcome.failed.size());
  out << (junk ? "Junk: " : "Not junk: ") << "learned " << Messages(outcome.taught.learned);
  if (outcome.taught.known > 0) out << " (" << outcome.taught.known << " known already)";
  out << ", moved " << Messages(outcome.moved) << ".\n";
  // A failure counted here outranks the session's own status, which is asked for only when there
  // was none.
  return failed > 0 ? kExitError : session.Status();
}

// RunMailboxCommand supplies the session and the parsed arguments, and the lambda adds the
// command, the direction and the streams. It captures them by reference, so it must not be kept
// beyond this call.
int RunMark(const CommandInfo& command, bool junk, const Args& args, std::ostream& out,
            std::ostream& err) {
  return RunMailboxCommand(command, args, out, err, [&](Session& session, const Arguments& parsed) {
    return MarkIn(session, parsed, command, junk, out, err);
  });
}

}  // namespace

int RunJunk(const Args& args, std::ostream& out, std::ostream& err) {
  return RunMark(kJunkCommand, true, args, out, err);
}

int RunNotJunk(const Args& args, std::ostream& out, std::ostream& err) {
  return RunMark(kNotJunkCommand, false, args, out, err);
}

}  // namespace qz::cli
