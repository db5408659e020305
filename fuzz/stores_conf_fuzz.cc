// The host's stores.conf: any bytes give a list of usable stores (a name
// that is not empty, holds no "/" and is no "..", used once; a root) and
// warnings, never a crash.
#include <set>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "host/maildir/store_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz::host::maildir;
  qz::fuzz::Write("stores.conf", std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> warnings;
  const std::vector<StoreConfig> stores =
      ReadStoreConfig(qz::fuzz::Folder() + "stores.conf", warnings);
  std::set<std::string> names;
  for (const StoreConfig& store : stores) {
    if (store.name.empty() || store.name == ".." || store.name.find('/') != std::string::npos ||
        store.root.empty() || !names.insert(store.name).second) {
      __builtin_trap();
    }
  }
  return 0;
}
