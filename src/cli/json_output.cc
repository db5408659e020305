/*
 * Turns verdicts, refusals and clean reports into JSON text and handles the --format option that
 * asks for it. Each document is built as a JSON object and goes through Dump, which puts it on one
 * line and ends it with a line feed.
 */
#include "cli/json_output.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/verdict.h"

namespace qz::cli {

namespace {

// Account lines and subjects may hold bytes that are not UTF-8 (a message
// in an unknown charset); they are replaced rather than failing the dump.
std::string Dump(const nlohmann::json& document) {
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The line feeds are dropped and blank lines kept: "a\n\nb\n" gives "a", "" and "b", with no
  // empty entry at the end.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

Option FormatOption() { return {"--format", "FORMAT", "text (the default) or json"}; }

bool CheckFormat(const CommandInfo& command, const Arguments& args, std::ostream& err) {
  if (!args.Has("--format")) return true;
  const std::string format = args.Value("--format");
  if (format == "text" || format == "json") return true;
  err << "quenzil " << command.name << ": unknown format \"" << format << "\" (text or json)\n"
      << UsageLine(command) << "\n";
  return false;
}

// Any value but "json" means text here, so CheckFormat has to run first to refuse a misspelt
// format.
bool WantsJson(const Arguments& args) { return args.Value("--format") == "json"; }

std::string VerdictJson(const Explanation& explanation, bool with_account) {
  nlohmann::json document = {{"judged", true},
                             {"junk", explanation.verdict.junk},
                             {"score", static_cast<double>(explanation.verdict.total)},
                             {"required", static_cast<double>(kJunkThreshold)}};
  if (with_account) document["account"] = Lines(explanation.text);
  return Dump(document);
}

std::string NotJudgedJson(std::string_view reason, bool failed) {
  // A list of pairs that each start with a string becomes a JSON object, not an array.
  return Dump({{"judged", false}, {"junk", false}, {"reason", reason}, {"failed", failed}});
}

std::string CleanJson(const CleanReport& report) {
  return Dump({{"folder", report.folder},
               {"junk_folder", report.junk_folder},
               {"messages", report.messages},
               {"moved", report.moved},
               {"cancelled", report.cancelled}});
}

}  // namespace qz::cli
