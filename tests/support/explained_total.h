#ifndef QUENZIL_TESTS_SUPPORT_EXPLAINED_TOTAL_H_
#define QUENZIL_TESTS_SUPPORT_EXPLAINED_TOTAL_H_

#include <charconv>
#include <string>

namespace qz::test {

// The number on the last "Total: " line of a verdict's account (Explain),
// read back as a single-precision value; -12345 when there is no such line.
inline float ExplainedTotal(const std::string& text) {
  const size_t at = text.rfind("Total: ");
  if (at == std::string::npos) return -12345.0f;
  float value = 0;
  std::from_chars(text.c_str() + at + 7, text.c_str() + text.size(), value);
  return value;
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_EXPLAINED_TOTAL_H_
