#include "learning/learner_state_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "platform/failure.h"
#include "platform/text.h"

namespace qz::learning {
namespace {

constexpr std::string_view kHeading = "Quenzil learner state ";
constexpr std::string_view kHex = "0123456789ABCDEF";

void AppendEscaped(std::string_view text, std::string& out) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

void AppendDouble(double value, std::string& out) {
  if (!std::isfinite(value)) {
    Raise(err::kInvalidPropertyValue, "A learned weight is not a finite number");
  }
  // The shortest plain decimal that reads back to the same double; fixed
  // notation of the largest double takes 309 digits.
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) Raise(err::kInvalidPropertyValue, "A learned weight cannot be written");
  out.append(buffer, end);
}

template <typename Whole>
void AppendWhole(Whole value, std::string& out) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

// Reads the file line by line and names the line in every complaint.
class Lines {
 public:
  explicit Lines(std::string_view bytes) : rest_(bytes) {}

  [[noreturn]] void Damaged(std::string_view what) const {
    Raise(err::kBadFileFormat, "The learning state is damaged at line " + Decimal(number_) + ": " +
                                   std::string(what));
  }

  // The next line without its line end; a file that ends before it is cut
  // short.
  std::string_view Next() {
    ++number_;
    if (rest_.empty()) Damaged("the file ends here, before its \"end\" line");
    const size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

  bool AtEnd() const { return rest_.empty(); }
  // A size to reserve for `count` items of at least `bytes_each` bytes:
  // never more than the rest of the file can hold, whatever a count says.
  size_t Bounded(uint64_t count, size_t bytes_each) const {
    return static_cast<size_t>(std::min<uint64_t>(count, rest_.size() / bytes_each));
  }

 private:
  std::string_view rest_;
  int64_t number_ = 0;
};

// Splits off the text before the next blank (all of `line` when there is
// none).
std::string_view Field(std::string_view& line) {
  const size_t blank = line.find(' ');
  std::string_view field = line.substr(0, blank);
  line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  return field;
}

template <typename Whole>
std::optional<Whole> ParseWhole(std::string_view text) {
  Whole value{};
  if (text.empty() || text.size() > 20 || text[0] < '0' || text[0] > '9') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A plain decimal as AppendDouble writes it: optional minus, digits, and
// digits after a full stop; finite.
std::optional<double> ParseDouble(std::string_view text) {
  std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || digits[0] < '0' || digits[0] > '9' || digits.size() > 400) {
    return std::nullopt;
  }
  double value = 0.0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

int HexValue(char c) {
  const size_t at = kHex.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string Unescaped(const Lines& lines, std::string_view text, std::string_view what) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) lines.Damaged(std::string(what) + " holds a control character");
    if (c != '%') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) lines.Damaged(std::string(what) + " holds a '%' without two hex digits");
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (out.empty()) lines.Damaged(std::string(what) + " is empty");
  return out;
}

// "<name> <count>" on a line of its own.
uint64_t CountLine(Lines& lines, std::string_view name) {
  std::string_view line = lines.Next();
  if (Field(line) != name) lines.Damaged("\"" + std::string(name) + "\" was expected");
  const auto count = ParseWhole<uint64_t>(line);
  if (!count) lines.Damaged("the " + std::string(name) + " count is not a whole number");
  return *count;
}

void ParseFeatures(Lines& lines, LearnerState& state) {
  const uint64_t count = CountLine(lines, "features");
  if (count > std::numeric_limits<uint32_t>::max()) lines.Damaged("too many features");
  state.features.reserve(lines.Bounded(count, 8));
  state.index.reserve(lines.Bounded(count, 8));
  for (uint64_t i = 0; i < count; ++i) {
    std::string_view line = lines.Next();
    Feature f;
    const auto weight = ParseDouble(Field(line));
    if (!weight) lines.Damaged("a feature's weight is not a number");
    const auto junk = ParseWhole<uint32_t>(Field(line));
    const auto normal = ParseWhole<uint32_t>(Field(line));
    if (!junk || !normal) lines.Damaged("a feature's message counts are not whole numbers");
    f.weight = *weight;
    f.junk_messages = *junk;
    f.normal_messages = *normal;
    f.phrase = Unescaped(lines, line, "a feature's phrase");
    if (!state.index.emplace(f.phrase, static_cast<uint32_t>(i)).second) {
      lines.Damaged("a phrase has a feature already");
    }
    state.features.push_back(std::move(f));
  }
}

void ParseCorrections(Lines& lines, LearnerState& state) {
  const uint64_t count = CountLine(lines, "corrections");
  for (uint64_t i = 0; i < count; ++i) {
    std::string_view line = lines.Next();
    Correction c;
    const std::string_view label = Field(line);
    if (label != "j" && label != "n") lines.Damaged("a correction's label is neither j nor n");
    c.label = label == "j" ? Label::kJunk : Label::kNormal;
    const auto deltas = ParseWhole<uint64_t>(Field(line));
    if (!deltas) lines.Damaged("a correction's number of changes is not a whole number");
    std::string key = Unescaped(lines, line, "a correction's key");
    std::string_view changes = lines.Next();
    c.deltas.reserve(lines.Bounded(*deltas, 4));
    for (uint64_t k = 0; k < *deltas; ++k) {
      if (changes.empty()) lines.Damaged("fewer changes than the correction says");
      const auto feature = ParseWhole<uint32_t>(Field(changes));
      if (!feature) lines.Damaged("a change's feature is not a whole number");
      if (*feature >= state.features.size()) lines.Damaged("a change of a feature that does not exist");
      const auto delta = ParseDouble(Field(changes));
      if (!delta) lines.Damaged("a change is not a number");
      c.deltas.push_back({*feature, *delta});
    }
    if (!changes.empty()) lines.Damaged("more changes than the correction says");
    if (!state.corrections.emplace(std::move(key), std::move(c)).second) {
      lines.Damaged("a message key is given twice");
    }
  }
}

}  // namespace

std::string SerializeLearnerState(const LearnerState& state) {
  std::string out;
  out.append(kHeading);
  AppendWhole(LearnerState::kVersion, out);
  out.append("\nupdates ");
  AppendWhole(state.updates, out);
  out.append("\nfeatures ");
  AppendWhole(state.features.size(), out);
  out.push_back('\n');
  for (const Feature& f : state.features) {
    AppendDouble(f.weight, out);
    out.push_back(' ');
    AppendWhole(f.junk_messages, out);
    out.push_back(' ');
    AppendWhole(f.normal_messages, out);
    out.push_back(' ');
    AppendEscaped(f.phrase, out);
    out.push_back('\n');
  }
  out.append("corrections ");
  AppendWhole(state.corrections.size(), out);
  out.push_back('\n');
  for (const auto& [key, c] : state.corrections) {
    out.append(c.label == Label::kJunk ? "j " : "n ");
    AppendWhole(c.deltas.size(), out);
    out.push_back(' ');
    AppendEscaped(key, out);
    out.push_back('\n');
    for (size_t k = 0; k < c.deltas.size(); ++k) {
      if (k > 0) out.push_back(' ');
      AppendWhole(c.deltas[k].first, out);
      out.push_back(' ');
      AppendDouble(c.deltas[k].second, out);
    }
    out.push_back('\n');
  }
  out.append("end\n");
  return out;
}

LearnerState ParseLearnerState(std::string_view bytes) {
  Lines lines(bytes);
  LearnerState state;
  std::string_view heading = lines.Next();
  if (!heading.starts_with(kHeading)) lines.Damaged("this is not a learning state");
  const auto version = ParseWhole<uint32_t>(heading.substr(kHeading.size()));
  if (!version || *version != LearnerState::kVersion) {
    lines.Damaged("its version is not " + Decimal(LearnerState::kVersion));
  }
  state.updates = CountLine(lines, "updates");
  ParseFeatures(lines, state);
  ParseCorrections(lines, state);
  if (lines.Next() != "end") lines.Damaged("\"end\" was expected");
  if (!lines.AtEnd()) lines.Damaged("there is more after the \"end\" line");
  return state;
}

}  // namespace qz::learning
