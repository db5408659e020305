#ifndef QUENZIL_FUZZ_FUZZ_FILES_H_
#define QUENZIL_FUZZ_FUZZ_FILES_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/components.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/state.h"

// What every fuzz target shares: a data folder of its own for the process,
// file writing, and an add-in state to load into.
namespace qz::fuzz {

// Made on first use and removed with its files when the process ends.
inline const std::string& Folder() {
  struct Owned {
    std::string path;
    Owned() {
      std::string pattern = std::filesystem::temp_directory_path() / "quenzil-fuzz-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern + "/";
    }
    ~Owned() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Owned folder;
  return folder.path;
}

inline void Write(std::string_view name, std::string_view bytes) {
  const std::string path = Folder() + std::string(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// No sender components: the readers never ask for them.
class NoComponents : public host::Components {
 public:
  host::Ref<host::MailItemWrapper> CreateMailItemWrapper() override { return nullptr; }
  host::Ref<host::ContactItemWrapper> CreateContactItemWrapper() override { return nullptr; }
};

struct Environment {
  MemorySettingsStore settings;
  ScriptedUi ui;
  TestMessageLoop loop;
  RecordingShell shell;
  NoComponents components;
  Services services{settings, ui, loop, shell, components, {}, ""};
  AddinState state{services};
  Environment() { state.DataFolder = Folder(); }
};

}  // namespace qz::fuzz

#endif  // QUENZIL_FUZZ_FUZZ_FILES_H_
