#ifndef QUENZIL_TESTS_SUPPORT_PROGRAM_COPY_H_
#define QUENZIL_TESTS_SUPPORT_PROGRAM_COPY_H_

// The command-line program installed for another user to run: a copy of it
// with the shipped data files beside it, in a folder that user can reach.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qz::test {

inline const std::string kQuenzil = std::string(QZ_BINARY_DIR) + "/src/cli/quenzil";

// Run as the super-user, a test hands its files to another user ("nobody"),
// who may not be able to enter the build folder (a checkout in root's
// home). The test program's temporary folders then live under the system's
// temporary folder, and the program that user runs is a copy there (with
// the shipped data files beside it, where an installed program finds them).
class TemporaryFolderForTheMailUser : public testing::Environment {
 public:
  void SetUp() override {
    const char* tmpdir = std::getenv("TMPDIR");
    if (geteuid() == 0 && (tmpdir == nullptr || *tmpdir == '\0')) {
      setenv("TMPDIR", std::filesystem::temp_directory_path().c_str(), 1);
    }
  }
};
inline const testing::Environment* const kTemporaryFolderForTheMailUser =
    testing::AddGlobalTestEnvironment(new TemporaryFolderForTheMailUser);

// Copies the program and the shipped data files into `folder` (bin/ and
// share/quenzil/, as installed) and returns the copy's path.
inline std::string CopyOfTheProgram(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder + "/bin");
  fs::create_directories(folder + "/share/quenzil");
  const std::string program = folder + "/bin/quenzil";
  fs::copy_file(kQuenzil, program, fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(std::string(QZ_SOURCE_DIR) + "/data")) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), folder + "/share/quenzil/" + entry.path().filename().string(),
                    fs::copy_options::overwrite_existing);
    }
  }
  return program;
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_PROGRAM_COPY_H_
