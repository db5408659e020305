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
  namespace fs = std::filesystem;
  std::error_code ignored;
  // A test may have taken its own rights away (a folder made read-only):
  // they are given back, folder by folder as the walk reaches it, so that
  // everything can go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::recursive_directory_iterator it(path_, fs::directory_options::skip_permission_denied,
                                           ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

}  // namespace qz::test
