// The program's own entry: picks the command by its first word.
#include <iostream>
#include <string_view>

#include "cli/command_line.h"
#include "cli/commands.h"

namespace qz::cli {

namespace {

struct Entry {
  std::string_view name;
  std::string_view summary;
  int (*run)(const Args&, std::ostream&, std::ostream&);
};

const Entry kCommands[] = {
    {"clean", "judge a folder's messages and move the junk away", RunClean},
    {"empty-junk", "empty the junk folder", RunEmptyJunk},
    {"ban", "put the senders of messages on the ban list", RunBan},
    {"allow", "put the senders of messages on the allow list", RunAllow},
    {"undo", "put back what the last operation moved", RunUndo},
    {"watch", "judge new mail as it arrives", RunWatch},
    {"judge", "judge the message on standard input (exit 0 not junk, 1 junk)", nullptr},
    {"explain", "show how the verdict on a message comes about", RunExplain},
    {"learn", "learn that messages are junk or normal mail", RunLearn},
};

void PrintProgramHelp(std::ostream& out) {
  out << "usage: quenzil COMMAND [OPTIONS] [ARGUMENTS]\n\n"
         "Quenzil filters junk mail out of Maildir folders.\n\nCommands:\n";
  for (const Entry& entry : kCommands) {
    out << "  " << entry.name << std::string(12 - entry.name.size(), ' ') << entry.summary << "\n";
  }
  out << "\n\"quenzil COMMAND --help\" explains a command.\n";
}

}  // namespace

int RunQuenzil(const Args& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintProgramHelp(err);
    return kExitError;
  }
  const std::string& name = args[0];
  if (name == "--help" || name == "help" || name == "-h") {
    PrintProgramHelp(out);
    return kExitOk;
  }
  const Args rest(args.begin() + 1, args.end());
  if (name == "judge") return RunJudge(rest, in, out, err);
  for (const Entry& entry : kCommands) {
    if (entry.name == name && entry.run) return entry.run(rest, out, err);
  }
  err << "quenzil: unknown command \"" << name << "\"\n";
  PrintProgramHelp(err);
  return kExitError;
}

}  // namespace qz::cli
