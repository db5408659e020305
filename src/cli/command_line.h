#ifndef QUENZIL_CLI_COMMAND_LINE_H_
#define QUENZIL_CLI_COMMAND_LINE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Taking a command's arguments apart, and its --help.
namespace qz::cli {

// Exit statuses of every command. `judge` and `explain` also exit 1 for
// junk; a clean the user cancelled exits kExitCancelled.
inline constexpr int kExitOk = 0;
inline constexpr int kExitJunk = 1;
inline constexpr int kExitError = 2;
inline constexpr int kExitCancelled = 3;

struct Option {
  std::string_view name;   // "--yes"
  std::string_view value;  // the value's name ("PATH"), empty for a flag
  std::string_view help;
};

// What a command accepts and how it explains itself.
struct CommandInfo {
  std::string_view name;      // "clean"
  std::string_view operands;  // "[FOLDER]"
  std::string_view summary;   // one line, for the program's own --help
  std::string_view details;   // the rest of the command's --help
  std::vector<Option> options;
  size_t min_operands = 0;
  size_t max_operands = 0;  // SIZE_MAX: any number
};

// The options that every command over the mailbox accepts: --yes, --no and
// --maildir PATH.
std::vector<Option> MailboxOptions(std::vector<Option> more = {});

struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;  // name -> value ("" for flags)
  bool Has(std::string_view name) const { return options.find(name) != options.end(); }
  std::string Value(std::string_view name) const;
};

// Parses `args` (the words after the command's name) by `command`. "--help"
// anywhere prints the command's help on `out` and gives nothing with
// `status` kExitOk; a word it does not know, a missing value or the wrong
// number of operands prints the problem and the usage line on `err` and
// gives nothing with `status` kExitError. "--name=value" and "--name value"
// both work; "--" ends the options. Any other word that begins with "-"
// (such as "-n") is an option too, and unknown; "-" alone and a negative
// number ("-1") are operands.
std::optional<Arguments> ParseArguments(const CommandInfo& command,
                                        const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err, int& status);

// "1 message", "3 messages": a count of messages as the reports write it.
std::string Messages(int64_t n);

// Help is written for a terminal of 80 columns.
inline constexpr size_t kHelpWidth = 80;

// `text` in lines of at most `width` characters (a longer word stands
// alone), each indented by `indent` blanks; paragraphs are separated by an
// empty line in `text` and in the result, single line ends are blanks.
std::string WrapText(std::string_view text, size_t width, size_t indent);

// "usage: quenzil NAME [OPTIONS] OPERANDS"
std::string UsageLine(const CommandInfo& command);
void PrintHelp(const CommandInfo& command, std::ostream& out);

}  // namespace qz::cli

#endif  // QUENZIL_CLI_COMMAND_LINE_H_
