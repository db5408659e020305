// quenzil judge [--explain]: the verdict on one message read from standard
// input, for mail filters (procmail, maildrop, Sieve's execute): exit status
// 0 not junk, 1 junk, 2 and above when it could not be judged.
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/message_judge.h"
#include "engine/verdict_explanation.h"
#include "platform/failure.h"

namespace qz::cli {

namespace {

const CommandInfo kCommand{
    "judge",
    "< MESSAGE",
    "Judge the message on standard input with the filter's lists, phrases and weights.",
    "Prints \"junk\" or \"not junk\" and the total (junk from 3 on). Exit status: 0 not junk,\n"
    "1 junk, 2 when the message could not be judged. A delivery report or a meeting\n"
    "request is never junk. With --explain, every list entry and phrase that counted is\n"
    "shown as well.",
    {{"--explain", "", "show how the verdict came about"}},
    0,
    0,
};

}  // namespace

int RunJudge(const Args& args, std::istream& in, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  std::string bytes;
  if (!ReadMessageBytes(in, bytes)) {
    err << "quenzil judge: standard input cannot be read\n";
    return kExitError;
  }
  if (bytes.empty()) {
    err << "quenzil judge: no message on standard input\n";
    return kExitError;
  }
  LooseMessage message(bytes);
  if (!message.is_mail()) {
    out << "not junk (not a mail message; not judged)\n";
    return kExitOk;
  }
  Judge judge(*parsed, err, message.components(), [&message] { return message.application(); });
  if (!judge.Prepare()) return kExitError;
  try {
    Verdict verdict;
    if (parsed->Has("--explain")) {
      Explanation explanation = Explain(judge.state(), message.item());
      out << explanation.text;
      verdict = explanation.verdict;
    } else {
      verdict = JudgeMail(judge.state(), message.item());
      out << (verdict.junk ? "junk " : "not junk ") << ScoreText(verdict.total) << "\n";
    }
    if (judge.platform().ui().failure_boxes() > 0) return kExitError;
    return verdict.junk ? kExitJunk : kExitOk;
  } catch (const Failure& failure) {
    err << "quenzil judge: " << failure.description() << " (" << failure.number() << ")\n";
    return kExitError;
  }
}

}  // namespace qz::cli
