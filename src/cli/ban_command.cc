// quenzil ban MESSAGE...: selects the messages and presses "Ban Sender".
#include "cli/sender_command.h"

namespace qz::cli {

namespace {

// With a minimum of 1, a bare "quenzil ban" fails with "too few arguments"; the maximum leaves the
// count open, so the 20 named in the help is not enforced by the parser.
const CommandInfo kCommand{
    "ban",
    "MESSAGE...",
    "Put the senders of the messages on the ban list (\"Ban Sender\").",
    "A MESSAGE is the path of a message file or its Message-ID; all must be in one folder,\n"
    "at most 20. When the option to move banned mail is set, the messages go to the junk\n"
    "folder. Unless the option to ask no more is set, the filter asks first.",
    MailboxOptions(),
    1,
    SIZE_MAX,
};

}  // namespace

int RunBan(const Args& args, std::ostream& out, std::ostream& err) {
  // Must stay equal to the caption in Connect::kButtons.
  return RunSenderButton(kCommand, "Ban Sender", args, out, err);
}

}  // namespace qz::cli
