#ifndef QUENZIL_CLI_SENDER_COMMAND_H_
#define QUENZIL_CLI_SENDER_COMMAND_H_

#include <ostream>
#include <string_view>

#include "cli/command_line.h"
#include "cli/commands.h"

namespace qz::cli {

// What ban and allow share: every MESSAGE (a message file's path, or a
// Message-ID with or without its angle brackets) is found, the folder that
// holds them is shown, they are selected and the button captioned `caption`
// is pressed. The messages must all be in one folder, as a selection is.
// Prints the messages and what moved; any message box that is no question
// (a refusal, a failure) makes the status kExitError.
int RunSenderButton(const CommandInfo& command, std::string_view caption, const Args& args,
                    std::ostream& out, std::ostream& err);

}  // namespace qz::cli

#endif  // QUENZIL_CLI_SENDER_COMMAND_H_
