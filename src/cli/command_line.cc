#include "cli/command_line.h"

#include <algorithm>

namespace qz::cli {

std::vector<Option> MailboxOptions(std::vector<Option> more) {
  std::vector<Option> options = {
      {"--yes", "", "answer Yes to every question (for use without a terminal)"},
      {"--no", "", "answer No to every question"},
      {"--maildir", "PATH",
       "use the one Maildir at PATH instead of the stores of the configuration file"},
  };
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

std::string Arguments::Value(std::string_view name) const {
  auto it = options.find(name);
  return it == options.end() ? std::string() : it->second;
}

std::string UsageLine(const CommandInfo& command) {
  std::string line = "usage: quenzil " + std::string(command.name);
  if (!command.options.empty()) line += " [OPTIONS]";
  if (!command.operands.empty()) line += " " + std::string(command.operands);
  return line;
}

namespace {

// Help lines fit a terminal of this width.
constexpr size_t kHelpWidth = 80;

// `text` broken between words into lines that fit after `indent` columns;
// a word longer than the room stands alone on its line.
std::vector<std::string> WrapWords(std::string_view text, size_t indent) {
  const size_t room = kHelpWidth > indent + 20 ? kHelpWidth - indent : 20;
  std::vector<std::string> lines(1);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > room) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    start = end + 1;
  }
  return lines;
}

}  // namespace

void PrintHelp(const CommandInfo& command, std::ostream& out) {
  out << UsageLine(command) << "\n\n" << command.summary << "\n";
  if (!command.details.empty()) out << "\n" << command.details << "\n";
  out << "\nOptions:\n";
  std::vector<std::string> names;
  size_t width = 6;  // "--help"
  for (const Option& option : command.options) {
    std::string name(option.name);
    if (!option.value.empty()) name += " " + std::string(option.value);
    width = std::max(width, name.size());
    names.push_back(std::move(name));
  }
  const size_t indent = 2 + width + 2;
  for (size_t i = 0; i < command.options.size(); ++i) {
    const std::vector<std::string> lines = WrapWords(command.options[i].help, indent);
    out << "  " << names[i] << std::string(width - names[i].size() + 2, ' ') << lines[0] << "\n";
    for (size_t j = 1; j < lines.size(); ++j) out << std::string(indent, ' ') << lines[j] << "\n";
  }
  out << "  --help" << std::string(width - 6 + 2, ' ') << "show this help\n";
}

std::optional<Arguments> ParseArguments(const CommandInfo& command,
                                        const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err, int& status) {
  status = kExitOk;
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
    if (options_end || word.size() < 2 || word.compare(0, 2, "--") != 0) {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    const size_t equals = word.find('=');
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
      value = args[++i];
    } else {
      return fail(name + " needs a value (" + std::string(option->value) + ")");
    }
    parsed.options[name] = value;
  }
  if (parsed.Has("--yes") && parsed.Has("--no")) return fail("--yes and --no exclude each other");
  if (parsed.operands.size() < command.min_operands) return fail("too few arguments");
  if (parsed.operands.size() > command.max_operands) return fail("too many arguments");
  return parsed;
}

}  // namespace qz::cli
