/*
 * Turns a LearnerState into line-based text and back again. Writing walks the features and then
 * the corrections, and closes with an "end" line. Reading cuts the text into lines and gives each
 * line that is neither blank nor a comment its own LineParser, which supplies the checks and the
 * line number for failures. NextField eats a line from the left, so the order of the calls is the
 * order of the fields. Corrections refer to features by position, so features must come first in
 * both directions.
 */
#include "learning/learner_state_file.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"

namespace qz::learning {
namespace {

// The shortest fixed-point text that reads back (Number) as exactly `value`.
std::string ExactText(double value) {
  // Fixed notation spells out every zero: the largest double has 309 digits, and the smallest ones
  // take some 340 characters, so 400 holds any finite value.
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Keeps a phrase on one line. The backslash is doubled too, so Unescape can tell a written "\n"
// from a backslash followed by the letter n.
std::string EscapePhrase(std::string_view phrase) {
  std::string out;
  out.reserve(phrase.size());
  for (char c : phrase) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

class LineParser {
 public:
  explicit LineParser(int line) : line_(line) {}

  [[noreturn]] void Bad(std::string_view what) const {
    Raise(err::kInvalidFileFormat, "line " + Decimal(line_) + " " + std::string(what));
  }

  // A decimal number as ExactText writes it: sign, digits, one full stop.
  double Real(std::string_view text) const {
    size_t i = text.starts_with('-') ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    // Letters are refused here, so "1e5" or "inf" never reaches Number; "1.2.3" fails at its
    // second point, and "-" or "." at the digit count below.
    for (; i < text.size(); ++i) {
      if (text[i] >= '0' && text[i] <= '9') {
        ++digits;
      } else if (text[i] == '.' && !point) {
        point = true;
      } else {
        Bad("has \"" + std::string(text) + "\" where a number belongs");
      }
    }
    if (digits == 0) Bad("has \"" + std::string(text) + "\" where a number belongs");
    try {
      // A failure of Number becomes kInvalidFileFormat, the one kind ReadState treats as a damaged
      // file instead of passing on.
      return Number(text);
    } catch (const Failure&) {
      Bad("has a number out of range");
    }
  }

  uint64_t Count(std::string_view text, uint64_t limit) const {
    // Stricter than Real, which would let a sign or a point through.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
      Bad("has \"" + std::string(text) + "\" where a count belongs");
    }
    const double value = Real(text);
    // Must come before the cast: converting a double too large for the integer type is undefined.
    if (value > static_cast<double>(limit)) Bad("has a count out of range");
    return static_cast<uint64_t>(value);
  }

  std::string Unescape(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\') {
        out += text[i];
        continue;
      }
      // Steps onto the escaped character, so the second backslash of a pair is never taken as the
      // start of a new sequence.
      if (++i == text.size()) Bad("ends in a lone \"\\\"");
      switch (text[i]) {
        case '\\':
          out += '\\';
          break;
        case 'r':
          out += '\r';
          break;
        case 'n':
          out += '\n';
          break;
        default:
          Bad("has an unknown \"\\\" sequence");
      }
    }
    return out;
  }

 private:
  int line_;
};

// The next blank-separated field of `rest`, which loses it and the blank.
std::string_view NextField(std::string_view& rest) {
  // "0.5 3 1 free offer" yields "0.5" and leaves "3 1 free offer". Without a blank the whole text
  // is the field; two blanks in a row give an empty field.
  const size_t blank = rest.find(' ');
  std::string_view field = rest.substr(0, blank);
  rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  return field;
}

}  // namespace

std::string SerializeLearnerState(const LearnerState& state) {
  std::string out =
      "# Quenzil's learning from corrections; OrvaneLearn.Dat is written from it.\r\n";
  out += "version " + Decimal(static_cast<int64_t>(LearnerState::kVersion)) + "\r\n";
  out += "updates " + std::to_string(state.updates) + "\r\n";
  for (const Feature& f : state.features) {
    // The phrase goes last because it may hold blanks: the parser takes all that remains of the
    // line.
    out += "feature " + ExactText(f.weight) + " " + std::to_string(f.junk_messages) + " " +
           std::to_string(f.normal_messages) + " " + EscapePhrase(f.phrase) + "\r\n";
  }
  for (const auto& [key, correction] : state.corrections) {
    out += "correction " + key + (correction.label == Label::kJunk ? " junk" : " normal");
    for (const auto& [feature, delta] : correction.deltas) {
      out += " " + std::to_string(feature) + ":" + ExactText(delta);
    }
    out += "\r\n";
  }
  out += "end\r\n";
  return out;
}

LearnerState ParseLearnerState(std::string_view text) {
  LearnerState state;
  bool version_seen = false;
  bool ended = false;
  int line = 0;
  while (!text.empty()) {
    ++line;
    const size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (current.ends_with('\r')) current.remove_suffix(1);
    // Comes before the checks below, so blank and comment lines may stand anywhere, even before
    // the version or after "end".
    if (current.empty() || current.starts_with('#')) continue;
    const LineParser p(line);
    if (ended) p.Bad("comes after the \"end\" line");
    std::string_view rest = current;
    const std::string_view kind = NextField(rest);
    if (!version_seen && kind != "version") p.Bad("comes before the version");
    if (kind == "end" && rest.empty()) {
      ended = true;
    } else if (kind == "version") {
      if (version_seen) p.Bad("gives the version again");
      if (rest != Decimal(static_cast<int64_t>(LearnerState::kVersion))) {
        p.Bad("gives version " + std::string(rest) + ", which this program cannot read");
      }
      version_seen = true;
    } else if (kind == "updates") {
      // Count goes through a double, which holds every whole number up to 2^53 exactly.
      state.updates = p.Count(rest, uint64_t{1} << 53);
    } else if (kind == "feature") {
      Feature f;
      // Separate statements, because each NextField call shortens `rest` for the next.
      f.weight = p.Real(NextField(rest));
      f.junk_messages = static_cast<uint32_t>(p.Count(NextField(rest), UINT32_MAX));
      f.normal_messages = static_cast<uint32_t>(p.Count(NextField(rest), UINT32_MAX));
      f.phrase = p.Unescape(rest);
      if (f.phrase.empty()) p.Bad("has a feature without its phrase");
      if (state.features.size() >= UINT32_MAX) p.Bad("has too many features");
      const auto index = static_cast<uint32_t>(state.features.size());
      // The index is taken before the push, so it equals the feature's position, and the phrase is
      // copied into the map before `f` is moved away.
      if (!state.index.emplace(f.phrase, index).second) p.Bad("gives a phrase again");
      state.features.push_back(std::move(f));
    } else if (kind == "correction") {
      const std::string key(NextField(rest));
      const std::string_view label = NextField(rest);
      Correction c;
      if (label == "junk") {
        c.label = Label::kJunk;
      } else if (label == "normal") {
        c.label = Label::kNormal;
      } else {
        p.Bad("has a correction labelled neither junk nor normal");
      }
      while (!rest.empty()) {
        const std::string_view change = NextField(rest);
        const size_t colon = change.find(':');
        if (colon == std::string_view::npos) p.Bad("has a change without its \":\"");
        const uint64_t feature = p.Count(change.substr(0, colon), UINT32_MAX);
        // Checked against the features read so far: after two feature lines only 0 and 1 pass.
        if (feature >= state.features.size()) p.Bad("changes a feature that does not exist");
        c.deltas.push_back({static_cast<uint32_t>(feature), p.Real(change.substr(colon + 1))});
      }
      if (key.empty() || !state.corrections.emplace(key, std::move(c)).second) {
        p.Bad("gives a message key again");
      }
    } else {
      p.Bad("is no line of this file");
    }
  }
  // Without a version line, only blank or comment lines can have got this far, and the result is
  // the empty state.
  if (version_seen && !ended) Raise(err::kInvalidFileFormat, "ends before its \"end\" line");
  return state;
}

}  // namespace qz::learning
