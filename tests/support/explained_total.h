#ifndef QUENZIL_TESTS_SUPPORT_EXPLAINED_TOTAL_H_
#define QUENZIL_TESTS_SUPPORT_EXPLAINED_TOTAL_H_

#include <charconv>
#include <string>
#include <string_view>

namespace qz::test {

// The exact total on the last "Total: " line of a verdict's account
// (Explain, "... (exactly 4.668003)"), read back as a single-precision
// value; -12345 when there is no such line.
inline float ExplainedTotal(const std::string& text) {
  const size_t line = text.rfind("Total: ");
  if (line == std::string::npos) return -12345.0f;
  constexpr std::string_view kExactly = "(exactly ";
  const size_t at = text.find(kExactly, line);
  if (at == std::string::npos) return -12345.0f;
  float value = 0;
  const char* begin = text.c_str() + at + kExactly.size();
  std::from_chars(begin, text.c_str() + text.size(), value);
  return value;
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_EXPLAINED_TOTAL_H_
