#include "store/learned_phrases.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/number.h"

namespace qz {

// Six significant digits in plain decimals (no exponent, whatever the
// locale), trailing zeros dropped: "0.84", "-1.25", "12.3457".
std::string LearnedScoreText(double score) {
  if (!std::isfinite(score) || std::fabs(score) < 1e-12) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(score))));
  const int decimals = std::clamp(5 - magnitude, 0, 17);
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, score, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") return "0";
  return text;
}

float ScoreOfLearnedText(std::string_view text) { return ToSingle(Number(text)); }

}  // namespace qz
