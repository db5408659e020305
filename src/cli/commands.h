#ifndef QUENZIL_CLI_COMMANDS_H_
#define QUENZIL_CLI_COMMANDS_H_

#include <ostream>
#include <string>
#include <vector>

// The commands of the program `quenzil`, one file each. Every Run takes the
// words after the command's name, writes its results to `out` and its
// questions, progress and problems to `err`, and returns the exit status
// (command_line.h). Tests call them in process.
namespace qz::cli {

using Args = std::vector<std::string>;

// quenzil clean [FOLDER]: the "Clean Folder" button on FOLDER (the Inbox).
int RunClean(const Args& args, std::ostream& out, std::ostream& err);
// quenzil empty-junk: the "Empty Junk" button on the junk folder.
int RunEmptyJunk(const Args& args, std::ostream& out, std::ostream& err);
// quenzil ban MESSAGE...: "Ban Sender" with the messages selected.
int RunBan(const Args& args, std::ostream& out, std::ostream& err);
// quenzil allow MESSAGE...: "Allow Sender" with the messages selected.
int RunAllow(const Args& args, std::ostream& out, std::ostream& err);
// quenzil junk MESSAGE... / not-junk MESSAGE...: Junk and Not Junk.
int RunJunk(const Args& args, std::ostream& out, std::ostream& err);
int RunNotJunk(const Args& args, std::ostream& out, std::ostream& err);
// quenzil undo: puts back what the last operation moved.
int RunUndo(const Args& args, std::ostream& out, std::ostream& err);
// quenzil watch: judges new mail as it arrives until a signal stops it.
int RunWatch(const Args& args, std::ostream& out, std::ostream& err);
// quenzil judge [--explain]: the verdict on the message on standard input
// (`in`); 0 not junk, 1 junk.
int RunJudge(const Args& args, std::istream& in, std::ostream& out, std::ostream& err);
// quenzil learn --junk|--normal|--forget MESSAGE... or --folders: corrections
// taught to the filter (learning/teach.h).
int RunLearn(const Args& args, std::ostream& out, std::ostream& err);
// quenzil explain MESSAGE: how the verdict on a message came about.
int RunExplain(const Args& args, std::ostream& out, std::ostream& err);

// quenzil list ban|allow [add|remove ADDRESS...]: shows or edits a sender
// list.
int RunList(const Args& args, std::ostream& out, std::ostream& err);
// quenzil settings [set KEY VALUE]: shows the settings or sets one.
int RunSettings(const Args& args, std::ostream& out, std::ostream& err);

// The program: `args` are the words after the program's name.
int RunQuenzil(const Args& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace qz::cli

#endif  // QUENZIL_CLI_COMMANDS_H_
