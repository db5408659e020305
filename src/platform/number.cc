#include "platform/number.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/failure.h"

namespace qz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double Number(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t start = i;
  size_t int_end = i;
  while (int_end < n && IsDigit(text[int_end])) ++int_end;
  size_t end = int_end;
  if (end < n && text[end] == '.') {
    size_t frac = end + 1;
    while (frac < n && IsDigit(text[frac])) ++frac;
    // "5." is 5 and ".5" is 0.5, but a lone "." is no number.
    if (frac > end + 1 || int_end > start) end = frac;
  }
  if (end == start) return 0.0;

  // from_chars on the extracted span is locale-independent and exact; the
  // sign was taken off because from_chars does not accept '+'.
  double value = 0.0;
  auto [ptr, ec] =
      std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Too large, or too small to be told from zero: a whole part of only
    // zeros means the latter.
    bool whole_part_zero = true;
    for (size_t k = start; k < int_end; ++k) whole_part_zero = whole_part_zero && text[k] == '0';
    if (!whole_part_zero) Raise(err::kOverflow);
    value = 0.0;
  } else if (ec != std::errc() || ptr != text.data() + end) {
    return 0.0;  // cannot happen for a span of digits, but never guess
  }
  return negative ? -value : value;
}

bool IsDecimalText(std::string_view text, bool fraction_allowed) {
  auto digits = [](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), IsDigit);
  };
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return digits(text);
  return fraction_allowed && digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int16_t ToInt16(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(err::kOverflow);
  return static_cast<int16_t>(r);
}

int32_t ToInt32(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(err::kOverflow);
  return static_cast<int32_t>(r);
}

int16_t Whole16(std::string_view text) { return ToInt16(Number(text)); }

int32_t Whole32(std::string_view text) { return ToInt32(Number(text)); }

float ToSingle(double value) {
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) {
    Raise(err::kOverflow);
  }
  return static_cast<float>(value);
}

float AddSingle(float a, float b) {
  float sum = a + b;
  if (!std::isfinite(sum)) Raise(err::kOverflow);
  return sum;
}

}  // namespace qz
