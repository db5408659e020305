#ifndef QUENZIL_CLI_JSON_OUTPUT_H_
#define QUENZIL_CLI_JSON_OUTPUT_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "engine/verdict_explanation.h"

// The results of judge, explain and clean as JSON (--format=json), for
// programs. Scores are the verdict's exact values (a single-precision value
// written as the double it converts to exactly), not the rounded ones
// people read. Every document is one object on one line.
namespace qz::cli {

// "--format FORMAT": text (the default) or json.
Option FormatOption();
// False, with the problem on `err`, when --format names neither.
bool CheckFormat(const CommandInfo& command, const Arguments& args, std::ostream& err);
bool WantsJson(const Arguments& args);

// {"judged":true,"junk":…,"score":…,"required":3.0} and, with
// `with_account`, "account": the lines of the explanation.
std::string VerdictJson(const Explanation& explanation, bool with_account);
// {"judged":false,"junk":false,"reason":…,"failed":…}
std::string NotJudgedJson(std::string_view reason, bool failed);

// What quenzil clean did.
struct CleanReport {
  std::string folder;
  std::string junk_folder;
  int messages = 0;
  bool cancelled = false;
  std::vector<std::string> moved;  // "sender  subject" of each message moved
};
std::string CleanJson(const CleanReport& report);

}  // namespace qz::cli

#endif  // QUENZIL_CLI_JSON_OUTPUT_H_
