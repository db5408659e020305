// quenzil watch: the mail client left running. New mail delivered to the
// Inbox is judged by the add-in as it arrives; a signal stops it between
// two messages.
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/session.h"

namespace qz::cli {

namespace {

const CommandInfo kCommand{
    "watch",
    "",
    "Stay running and judge new mail as it arrives in the Inbox; junk goes to the junk folder.",
    "Each message is listed on standard output with the folder it ended in. A message\n"
    "another mail program moves into the junk folder is learned as junk, one it moves\n"
    "out of it into a mail folder as normal mail (also when moved while nothing ran).\n"
    "Ctrl-C, SIGTERM or SIGHUP stops the program once the message being judged is done.",
    MailboxOptions({{"--existing", "", "judge the messages already waiting in the Inbox's new/"}}),
    0,
    0,
};

// How long one wait for mail lasts; signals end it early.
constexpr int kWaitMs = 1000;

}  // namespace

static int WatchIn(Session& session, const Arguments& parsed, std::ostream& out,
                   std::ostream& err) {
  host::maildir::MaildirHost& host = session.host();
  AddinState& s = session.state();

  host::Ref<host::MAPIFolder> inbox = host.Inbox(1);
  // Subscribed after the add-in, so this runs once the add-in has judged the
  // message (and moved it when it was junk).
  host::Subscription arrivals =
      inbox->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item> item) {
        host::Ref<host::MAPIFolder> now = host.FolderOf(item);
        const std::string where = now.IsNothing() ? "(gone)" : now->Name();
        out << where << "\t" << Describe(s, item) << std::endl;
      });
  host.WatchNewMail(parsed.Has("--existing"));
  TerminalLoop& loop = session.platform().loop();
  loop.WatchHostEvents(host.event_fd(), [&host] { host.ProcessPendingEvents(); });
  err << "Watching \"" << inbox->Name() << "\" for new mail; Ctrl-C stops.\n" << std::flush;
  // Moves into and out of the junk folder made by other mail programs, also
  // while nothing of ours ran, are corrections to learn.
  session.LearnMovesOfOtherPrograms();
  loop.DoEvents();
  while (!loop.stop_requested() && !loop.interrupted()) {
    loop.Wait(kWaitMs);
    session.LearnMovesOfOtherPrograms();
  }
  loop.WatchHostEvents(-1, nullptr);
  err << "Stopped watching.\n";
  return session.Status();
}

int RunWatch(const Args& args, std::ostream& out, std::ostream& err) {
  return RunMailboxCommand(kCommand, args, out, err,
                           [&](Session& session, const Arguments& parsed) {
                             return WatchIn(session, parsed, out, err);
                           });
}

}  // namespace qz::cli
