#ifndef QUENZIL_BENCH_SUPPORT_SCRATCH_FOLDER_H_
#define QUENZIL_BENCH_SUPPORT_SCRATCH_FOLDER_H_

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace qz::bench {

// A new, empty folder of its own under the system's temporary folder,
// removed with everything in it when the object goes. A bench that cannot
// make one says why and ends: it has nowhere to work.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "quenzil-bench") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a folder %s: %s\n", pattern.c_str(), std::strerror(errno));
      std::exit(2);
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace qz::bench

#endif  // QUENZIL_BENCH_SUPPORT_SCRATCH_FOLDER_H_
