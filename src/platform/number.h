#ifndef QUENZIL_PLATFORM_NUMBER_H_
#define QUENZIL_PLATFORM_NUMBER_H_

#include <cstdint>
#include <string_view>

namespace qz {

// number(text): blanks before the number are skipped, then the longest
// leading decimal number is taken (optional sign, digits, optional fraction
// after a full stop, whatever the locale); a text without one gives 0.
// No exponent: "1e3" is 1. A value beyond the double range fails with
// err::kOverflow.
double Number(std::string_view text);

// True when `text` is exactly a decimal number and nothing else:
// [-]digits, and with `fraction_allowed` also [-]digits.digits. No blanks,
// no '+', no exponent. Number() reads such a text whole. For files whose
// writer is known to write just that, so that anything else is damage.
bool IsDecimalText(std::string_view text, bool fraction_allowed);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

// The largest count the system's 16-bit numbers hold: phrase records, list
// entries, the items a scan looks at.
inline constexpr int kMaxWhole16 = 32767;

// whole(text): Number rounded half to even, then range-checked. Outside the
// target range the conversion fails with err::kOverflow.
int16_t Whole16(std::string_view text);
int32_t Whole32(std::string_view text);

// Range-checked conversions (round half to even first); err::kOverflow when
// the value does not fit.
int16_t ToInt16(double value);
int32_t ToInt32(double value);
// Single precision; err::kOverflow when finite `value` is beyond float range
// or is infinite or not a number.
float ToSingle(double value);
// Single-precision addition that fails with err::kOverflow instead of
// silently turning into infinity.
float AddSingle(float a, float b);

}  // namespace qz

#endif  // QUENZIL_PLATFORM_NUMBER_H_
