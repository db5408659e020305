#include "support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qz::test {

namespace {

std::filesystem::path Base() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return std::filesystem::path(QZ_BINARY_DIR) / "tmp";
}

}  // namespace

TempFolder::TempFolder() {
  std::filesystem::path base = Base();
  std::filesystem::create_directories(base);
  // mkdtemp picks a name nobody else has, also across test processes
  // running in parallel.
  std::string pattern = (base / "quenzil-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder under " + base.string() + ": " +
                             std::strerror(errno));
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qz::test
