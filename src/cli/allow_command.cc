// quenzil allow MESSAGE...: selects the messages and presses "Allow Sender".
#include "cli/sender_command.h"

namespace qz::cli {

namespace {

// The bounds 1 and SIZE_MAX make ParseArguments demand a message but set no upper limit; the 20 in
// the help text is not checked by them.
const CommandInfo kCommand{
    "allow",
    "MESSAGE...",
    "Put the senders of the messages on the allow list (\"Allow Sender\").",
    "A MESSAGE is the path of a message file or its Message-ID; all must be in one folder,\n"
    "at most 20. Messages in the junk folder go back to the Inbox when the option to move\n"
    "allowed mail is set. Unless the option to ask no more is set, the filter asks first.",
    MailboxOptions(),
    1,
    SIZE_MAX,
};

}  // namespace

int RunAllow(const Args& args, std::ostream& out, std::ostream& err) {
  // This text equals the button's caption in Connect::kButtons; change both together.
  return RunSenderButton(kCommand, "Allow Sender", args, out, err);
}

}  // namespace qz::cli
