/*
 * Turns a command's words into Arguments and prints its help, both driven by the same CommandInfo,
 * so an option added to that table is parsed and documented at once. ParseArguments either returns
 * the parsed words or prints help or a problem and sets the status the caller should exit with.
 * PrintHelp lays out the summary, details and option table through WrapText, which does the line
 * breaking. No state is kept between calls.
 */
#include "cli/command_line.h"

#include <algorithm>

#include "platform/text.h"

namespace qz::cli {

std::vector<Option> MailboxOptions(std::vector<Option> more) {
  std::vector<Option> options = {
      {"--yes", "", "answer Yes to every question (for use without a terminal)"},
      {"--no", "", "answer No to every question"},
      {"--maildir", "PATH",
       "use the one Maildir at PATH instead of the stores of the configuration file"},
  };
  // The common options come first, and PrintHelp keeps this order.
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// Gives "" for an absent option as well as for a flag that is present; use Has to tell them apart.
std::string Arguments::Value(std::string_view name) const {
  auto it = options.find(name);
  return it == options.end() ? std::string() : it->second;
}

std::string Messages(int64_t n) { return Decimal(n) + (n == 1 ? " message" : " messages"); }

std::string UsageLine(const CommandInfo& command) {
  std::string line = "usage: quenzil " + std::string(command.name);
  if (!command.options.empty()) line += " [OPTIONS]";
  if (!command.operands.empty()) line += " " + std::string(command.operands);
  return line;
}

std::string WrapText(std::string_view text, size_t width, size_t indent) {
  std::string out;
  size_t start = 0;
  // The test is <= so that an empty text still passes once and yields a single line end. After the
  // last paragraph start is size + 2, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find("\n\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    if (!out.empty()) out += "\n";
    size_t column = 0;
    size_t at = 0;
    while (at < paragraph.size()) {
      const size_t word_start = paragraph.find_first_not_of(" \n", at);
      if (word_start == std::string_view::npos) break;
      size_t word_end = paragraph.find_first_of(" \n", word_start);
      if (word_end == std::string_view::npos) word_end = paragraph.size();
      std::string_view word = paragraph.substr(word_start, word_end - word_start);
      // Width is counted with CharCount rather than in bytes.
      const size_t length = CharCount(word);
      // The 1 is the blank before the word: at width 80 and column 75, a word of 4 ends at 80 and
      // fits, while one of 5 would reach 81 and moves down. The test column > indent keeps an
      // overlong word from leaving an empty line before it.
      if (column > indent && column + 1 + length > width) {
        out += "\n" + std::string(indent, ' ');
        column = indent;
      } else if (column > 0) {
        out += ' ';
        ++column;
      } else {
        // Column 0 means the paragraph's first word, which needs the indent but no blank before
        // it.
        out += std::string(indent, ' ');
        column = indent;
      }
      out += word;
      column += length;
      at = word_end;
    }
    out += "\n";
    start = end + 2;
  }
  return out;
}

void PrintHelp(const CommandInfo& command, std::ostream& out) {
  out << UsageLine(command) << "\n\n" << WrapText(command.summary, kHelpWidth, 0);
  if (!command.details.empty()) out << "\n" << WrapText(command.details, kHelpWidth, 0);
  out << "\nOptions:\n";
  std::vector<std::string> names;
  // Starts at the length of "--help", which is printed last but is not among command.options.
  size_t width = 6;  // "--help"
  for (const Option& option : command.options) {
    std::string name(option.name);
    if (!option.value.empty()) name += " " + std::string(option.value);
    width = std::max(width, name.size());
    names.push_back(std::move(name));
  }
  auto print = [&](const std::string& name, std::string_view help) {
    // The help text wraps under itself, beside the option names.
    const std::string line = "  " + name + std::string(width - name.size() + 2, ' ');
    // The help is wrapped with an indent as wide as the name column, and then that first indent is
    // cut off and replaced by the name. With "--maildir PATH" (14) as the longest name, the column
    // is 2 + 14 + 2 = 18. An empty help wraps to a bare line end, shorter than the column, hence
    // the size test.
    const std::string wrapped = WrapText(help, kHelpWidth, line.size());
    out << line << (wrapped.size() > line.size() ? wrapped.substr(line.size()) : "\n");
  };
  for (size_t i = 0; i < command.options.size(); ++i) print(names[i], command.options[i].help);
  print("--help", "show this help");
}

std::optional<Arguments> ParseArguments(const CommandInfo& command,
                                        const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err, int& status) {
  status = kExitOk;
  // Searched for before anything is parsed, so help appears even beside invalid words or after
  // "--".
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    PrintHelp(command, out);
    return std::nullopt;
  }
  auto fail = [&](const std::string& problem) {
    err << "quenzil " << command.name << ": " << problem << "\n" << UsageLine(command) << "\n";
    status = kExitError;
    return std::nullopt;
  };
  Arguments parsed;
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // "-" alone and negative numbers ("-1") are operands.
    if (options_end || word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word[1] != '-') return fail("unknown option " + word);
    const size_t equals = word.find('=');
    // Splits at the first "=", so "--maildir=a=b" gives the value "a=b"; without one, substr takes
    // the whole word.
    const std::string name = word.substr(0, equals);
    auto option = std::find_if(command.options.begin(), command.options.end(),
                               [&](const Option& o) { return o.name == name; });
    if (option == command.options.end()) return fail("unknown option " + name);
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) return fail(name + " takes no value");
    } else if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // Takes the next word whatever it looks like: in "--maildir --yes" the value is "--yes", and
      // no flag is set.
      value = args[++i];
    } else {
      return fail(name + " needs a value (" + std::string(option->value) + ")");
    }
    // A repeated option overwrites the earlier value, so the last one counts.
    parsed.options[name] = value;
  }
  if (parsed.Has("--yes") && parsed.Has("--no")) return fail("--yes and --no exclude each other");
  if (parsed.operands.size() < command.min_operands) return fail("too few arguments");
  if (parsed.operands.size() > command.max_operands) return fail("too many arguments");
  return parsed;
}

}  // namespace qz::cli
