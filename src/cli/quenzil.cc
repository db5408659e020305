// The program's own entry: picks the command by its first word.
#include <iostream>
#include <string_view>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "platform/failure.h"

namespace qz::cli {

namespace {

// A row of the command table, used both for the help text and for dispatch. A null `run` marks a
// command that is listed in the help but needs a different signature, so RunCommand has to handle
// it by name.
struct Entry {
  std::string_view name;
  std::string_view summary;
  int (*run)(const Args&, std::ostream&, std::ostream&);
};

// The help prints the rows in this order. The row for judge has no function because RunJudge also
// takes the input stream, which the common signature lacks.
const Entry kCommands[] = {
    {"clean", "judge a folder's messages and move the junk away", RunClean},
    {"empty-junk", "empty the junk folder", RunEmptyJunk},
    {"ban", "put the senders of messages on the ban list", RunBan},
    {"allow", "put the senders of messages on the allow list", RunAllow},
    {"junk", "say messages are junk: learned, and moved to the junk folder", RunJunk},
    {"not-junk", "say messages are not junk: learned, and moved back", RunNotJunk},
    {"undo", "put back what the last operation moved", RunUndo},
    {"watch", "judge new mail as it arrives", RunWatch},
    {"judge", "judge the message on standard input (exit 0 not junk, 1 junk)", nullptr},
    {"explain", "show how the verdict on a message comes about", RunExplain},
    {"learn", "learn that messages are junk or normal mail", RunLearn},
    {"list", "show or edit the ban and allow lists", RunList},
    {"settings", "show the settings, or set a weight or an option", RunSettings},
};

void PrintProgramHelp(std::ostream& out) {
  out << "usage: quenzil COMMAND [OPTIONS] [ARGUMENTS]\n\n"
         "Quenzil filters junk mail out of Maildir folders.\n\nCommands:\n";
  for (const Entry& entry : kCommands) {
    // Pads the names to a column of 12: "ban" gets 9 blanks and "empty-junk" gets 2. A name must
    // stay shorter than 12 characters, since at 12 the gap is gone and beyond that the unsigned
    // subtraction wraps around.
    out << "  " << entry.name << std::string(12 - entry.name.size(), ' ') << entry.summary << "\n";
  }
  out << "\n\"quenzil help COMMAND\" (or \"quenzil COMMAND --help\") explains a command;\n"
         "\"quenzil --version\" shows the version. Exit statuses: 0 done (for judge: not\n"
         "junk), 1 junk, 2 failed (one line on standard error says why), 3 cancelled.\n";
}

int RunCommand(const std::string& name, const Args& rest, std::istream& in, std::ostream& out,
               std::ostream& err) {
  if (name == "judge") return RunJudge(rest, in, out, err);
  for (const Entry& entry : kCommands) {
    // The test of `run` keeps a null pointer from being called; such a row would end as an unknown
    // command.
    if (entry.name == name && entry.run) return entry.run(rest, out, err);
  }
  err << "quenzil: unknown command \"" << name << "\"\n";
  PrintProgramHelp(err);
  return kExitError;
}

}  // namespace

int RunQuenzil(const Args& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Help shown for want of a command goes to standard error with a failing status, while help that
  // was asked for goes to standard output with kExitOk.
  if (args.empty()) {
    PrintProgramHelp(err);
    return kExitError;
  }
  const std::string& name = args[0];
  if (name == "--version") {
    out << "quenzil " << QZ_VERSION << "\n";
    return kExitOk;
  }
  if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
    PrintProgramHelp(out);
    return kExitOk;
  }
  if (name == "help") {
    if (args.size() > 2) {
      err << "quenzil help: name one command\nusage: quenzil help [COMMAND]\n";
      return kExitError;
    }
    // "help clean" runs as "clean --help", so each command explains itself and an unknown name
    // gets the usual message from RunCommand.
    return RunCommand(args[1], {"--help"}, in, out, err);
  }
  // Has to come after the tests for --version, --help and -h, which start with a dash too.
  if (name.starts_with("-")) {
    err << "quenzil: unknown option " << name << "\n";
    PrintProgramHelp(err);
    return kExitError;
  }
  // No failure ends the program without its one line and exit status 2.
  try {
    // The first word is dropped, so a command sees only its own arguments. The check for empty
    // `args` above makes begin() + 1 valid.
    return RunCommand(name, Args(args.begin() + 1, args.end()), in, out, err);
  } catch (const Failure& failure) {
    err << "quenzil " << name << ": " << failure.description() << "\n";
  } catch (const std::exception& failure) {
    err << "quenzil " << name << ": " << failure.what() << "\n";
  }
  return kExitError;
}

}  // namespace qz::cli
