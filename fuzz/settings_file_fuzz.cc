// The settings store's file: any bytes as Quenzil.ini, read through the
// store, then one value written. The written value must read back exactly,
// in this store and in a fresh one, and every other key read before must
// read the same after (a write changes only its own entry).
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "platform/failure.h"
#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Write("Quenzil.ini", bytes);
  auto quiet = [](const std::string&) {};
  const std::vector<std::pair<std::string_view, std::string_view>> keys = {
      {"Settings", "MarkUnread"},
      {"Settings", "FileLocation"},
      {"Weights", "General"},
      {"Settings", "JunkMailID"},
      {"Settings", "CodePage"}};
  // The value: the input's last bytes, whatever they are.
  const std::string value(bytes.substr(size > 40 ? size - 40 : 0));
  std::vector<std::string> before;
  {
    auto store = OpenIniSettingsStore(fuzz::Folder(), quiet);
    for (const auto& [section, key] : keys)
      before.push_back(store->GetSetting("Quenzil", section, key));
    try {
      store->SaveSetting("Quenzil", "Settings", "Fuzzed", value);
    } catch (const Failure&) {
      return 0;  // a file that cannot be written is reported, not a fault
    }
    if (store->GetSetting("Quenzil", "Settings", "Fuzzed") != value) __builtin_trap();
  }
  auto fresh = OpenIniSettingsStore(fuzz::Folder(), quiet);
  if (fresh->GetSetting("Quenzil", "settings", "FUZZED") != value) __builtin_trap();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (fresh->GetSetting("Quenzil", keys[i].first, keys[i].second) != before[i]) __builtin_trap();
  }
  return 0;
}
