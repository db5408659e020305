/*
 * Writes and reads whole files in binary mode, so that line ends pass through unchanged on Windows
 * too.
 */
#ifndef QUENZIL_TESTS_STORE_STORE_TEST_UTIL_H_
#define QUENZIL_TESTS_STORE_STORE_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/failure.h"
#include "support/failure_number.h"

namespace qz::test {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_STORE_STORE_TEST_UTIL_H_
