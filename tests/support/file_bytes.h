#ifndef QUENZIL_TESTS_SUPPORT_FILE_BYTES_H_
#define QUENZIL_TESTS_SUPPORT_FILE_BYTES_H_

#include <fstream>
#include <iterator>
#include <string>

namespace qz::test {

// Replaces the file at `path` with exactly `bytes`.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole content of the file at `path`; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_FILE_BYTES_H_
