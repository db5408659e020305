// quenzil judge [--explain] [--filter]: the verdict on one message read from
// standard input, for mail filters (procmail, maildrop, Sieve's execute):
// exit status 0 not junk, 1 junk, 2 when it could not be judged. With
// --filter the message itself goes out again with the verdict in its
// headers, and the status is 0 whatever happened to the verdict.
#include <exception>
#include <iterator>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/filter_mode.h"
#include "cli/json_output.h"
#include "cli/message_judge.h"
#include "engine/verdict_explanation.h"

namespace qz::cli {

namespace {

// The help text spells out the 16 MiB limit and the threshold of 3.00, so it has to be changed by
// hand along with kFilterJudgedBytes and kJunkThreshold.
const CommandInfo kCommand{
    "judge",
    "< MESSAGE",
    "Judge the message on standard input with the filter's lists, phrases and weights.",
    "Prints \"junk\" or \"not junk\" and the score (junk from 3.00 on). Exit status: 0 not\n"
    "junk, 1 junk, 2 when the message could not be judged (one line on standard error\n"
    "says why). A delivery report or a meeting request is never junk. With --explain,\n"
    "every list entry and phrase that counted is shown as well.\n"
    "\n"
    "With --filter, the message is written to standard output unchanged but for two\n"
    "headers added at the top, \"X-Quenzil-Status: Yes, score=4.67 required=3.00\" (or\n"
    "No) and, for junk only, \"X-Quenzil-Junk: YES\"; X-Quenzil- headers the message\n"
    "brought are removed first. The exit status is then 0 whatever the verdict; a\n"
    "message that could not be judged gets \"X-Quenzil-Status: Not judged (REASON)\".\n"
    "Messages over 16 MiB pass through without being judged.",
    {{"--explain", "", "show how the verdict came about"},
     {"--filter", "", "pass the message on with the verdict in its headers"},
     FormatOption()},
    0,
    0,
};

// What a judgement gave, for the three ways of printing it.
struct Outcome {
  std::optional<Explanation> explanation;  // empty: not judged
  std::string not_judged;                  // why, when not judged
  bool failed = false;                     // not judged because something failed
  std::string notes;                       // Judge::notes()
};

// Leaves one of three results: an explanation, a reason with failed unset for something that is
// not mail, or a reason with failed set. The printing code tells them apart by these fields alone.
Outcome JudgeBytes(const Arguments& args, const std::string& bytes) {
  Outcome outcome;
  // Empty input counts as a failure, so a broken pipe in front of the command gives status 2 and
  // not "not junk".
  if (bytes.empty()) {
    outcome.not_judged = "no message on standard input";
    outcome.failed = true;
    return outcome;
  }
  LooseMessage message(bytes);
  if (!message.is_mail()) {
    outcome.not_judged = "not a mail message";
    return outcome;
  }
  Judge judge(args, message.components(), [&message] { return message.application(); });
  // Run is asked for the detailed account only with --explain. Filter mode refuses that option, so
  // it judges without the account.
  if (judge.Prepare()) outcome.explanation = judge.Run(message.item(), args.Has("--explain"));
  if (!outcome.explanation) {
    outcome.not_judged = judge.problem();
    outcome.failed = true;
  }
  // The notes are taken after Run, so that they cover the whole judgement, and kept in the outcome
  // because the judge ends with this function.
  outcome.notes = judge.notes();
  return outcome;
}

// Passes the message on whatever becomes of the verdict: each branch ends with some header, and
// the writing below is common to them. An error status is returned only when the input cannot be
// read or the output cannot be written.
int Filter(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string bytes;
  const bool whole = ReadUpTo(in, kFilterJudgedBytes, bytes);
  // ReadUpTo also returns true after a read error, so this has to be tested before `whole` is
  // relied on.
  const bool unreadable = in.bad();
  const std::string_view line_end = LineEndOf(bytes);
  std::string headers;
  if (unreadable) {
    headers = NotJudgedHeader("standard input cannot be read", line_end);
  } else if (!whole) {
    headers = NotJudgedHeader("larger than 16 MiB", line_end);
  } else {
    Outcome outcome;
    try {
      outcome = JudgeBytes(args, bytes);
    } catch (const std::exception& failure) {
      // Whatever went wrong, the message itself must still go out.
      outcome.not_judged = failure.what();
      outcome.failed = true;
    }
    // Notes are still empty here when JudgeBytes threw, since the outcome was never assigned.
    err << outcome.notes;
    if (outcome.explanation) {
      headers = VerdictHeaders(outcome.explanation->verdict.junk,
                               outcome.explanation->verdict.total, line_end);
    } else {
      // Something that is not mail gets its header without a line on the error stream; that is
      // kept for real failures.
      if (outcome.failed) err << "quenzil judge: " << outcome.not_judged << "\n";
      headers = NotJudgedHeader(outcome.not_judged, line_end);
    }
  }
  // After a read error, the bytes that did arrive are still written, under a header that says why
  // there is no verdict.
  WriteFiltered(bytes, headers, out);
  // For a message over the limit, `bytes` holds its first 16 MiB and the stream stands right
  // behind them, so start and rest join without a gap.
  if (!whole && !unreadable) CopyRest(in, out);
  // The flush comes before the test of `out`, so that a write that fails only when the buffer is
  // emptied is noticed too.
  out.flush();
  if (unreadable) {
    err << "quenzil judge: standard input cannot be read\n";
    return kExitError;
  }
  if (!out) {
    err << "quenzil judge: the message cannot be written to standard output\n";
    return kExitError;
  }
  return kExitOk;
}

}  // namespace

int RunJudge(const Args& args, std::istream& in, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  if (!CheckFormat(kCommand, *parsed, err)) return kExitError;
  if (parsed->Has("--filter")) {
    // The options are refused before any input is read, because standard output can carry either
    // the message or a report on it.
    if (parsed->Has("--explain") || parsed->Has("--format")) {
      err << "quenzil judge: --filter writes the message; it takes neither --explain nor "
             "--format\n";
      return kExitError;
    }
    return Filter(*parsed, in, out, err);
  }
  std::string bytes;
  if (!ReadMessageBytes(in, bytes)) {
    err << "quenzil judge: standard input cannot be read\n";
    return kExitError;
  }
  Outcome outcome = JudgeBytes(*parsed, bytes);
  err << outcome.notes;
  const bool json = WantsJson(*parsed);
  // Failures are handled before the test for a missing explanation, because they lack one too and
  // would otherwise end with status 0.
  if (outcome.failed) {
    err << "quenzil judge: " << outcome.not_judged << "\n";
    if (json) out << NotJudgedJson(outcome.not_judged, true);
    return kExitError;
  }
  if (!outcome.explanation) {
    if (json) {
      out << NotJudgedJson(outcome.not_judged, false);
    } else {
      // For a delivery report this prints "not junk (not a mail message; not judged)".
      out << "not junk (" << outcome.not_judged << "; not judged)\n";
    }
    return kExitOk;
  }
  const Explanation& explanation = *outcome.explanation;
  if (json) {
    out << VerdictJson(explanation, parsed->Has("--explain"));
  } else if (parsed->Has("--explain")) {
    out << explanation.text;
  } else {
    out << (explanation.verdict.junk ? "junk " : "not junk ")
        << ScoreForPeople(explanation.verdict.total) << "\n";
  }
  return explanation.verdict.junk ? kExitJunk : kExitOk;
}

}  // namespace qz::cli
