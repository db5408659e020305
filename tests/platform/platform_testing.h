#ifndef QUENZIL_TESTS_PLATFORM_PLATFORM_TESTING_H_
#define QUENZIL_TESTS_PLATFORM_PLATFORM_TESTING_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/failure.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"

namespace qz::testing {

using qz::test::FailureNumber;
using qz::test::ReadBytes;
using qz::test::WriteBytes;

// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz-platform-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace qz::testing

#endif  // QUENZIL_TESTS_PLATFORM_PLATFORM_TESTING_H_
