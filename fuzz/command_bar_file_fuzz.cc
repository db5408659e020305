// The host's command bar state file: any bytes load (damaged lines skipped
// with a warning), and what is then written loads back to the same: writing
// it again gives the same bytes.
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "host/maildir/command_bar_store.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz::host::maildir;
  const std::string path = qz::fuzz::Folder() + "command-bars.txt";
  qz::fuzz::Write("command-bars.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  auto quiet = [](const std::string&) {};
  auto first = std::make_shared<CommandBarStore>(path, quiet);
  first->Load();
  first->Save();
  const std::string written = ReadAll(path);
  auto second = std::make_shared<CommandBarStore>(path, quiet);
  second->Load();
  second->Save();
  if (ReadAll(path) != written) __builtin_trap();
  return 0;
}
