#ifndef QUENZIL_PLATFORM_SETTINGS_STORE_H_
#define QUENZIL_PLATFORM_SETTINGS_STORE_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qz {

// The per-user settings store: text values filed under application, section
// and key. Reads never cache across processes: a value saved by another
// process is seen by the next read. Nothing deletes a key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or the empty text when the key is absent.
  virtual std::string GetSetting(std::string_view app, std::string_view section,
                                 std::string_view key) = 0;
  // Creates the key or replaces its value.
  virtual void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view value) = 0;
};

// A store in memory, for tests.
class MemorySettingsStore : public SettingsStore {
 public:
  std::string GetSetting(std::string_view app, std::string_view section,
                         std::string_view key) override;
  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override;
  // Every write in order, for tests of write order.
  struct Write {
    std::string app, section, key, value;
  };
  const std::vector<Write>& writes() const { return writes_; }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
  std::vector<Write> writes_;
};

// The store on disk: one INI-style text file per application, `folder` +
// "/" + app + ".ini" (folder normally $XDG_CONFIG_HOME/quenzil, see
// DefaultSettingsFolder). Values round-trip exactly. Writes are atomic and
// safe against another process writing at the same time. A damaged file is
// reported once through `warn` and its readable keys still work; it is never
// emptied.
std::unique_ptr<SettingsStore> OpenIniSettingsStore(
    std::string folder, std::function<void(const std::string& message)> warn = {});

// $XDG_CONFIG_HOME/quenzil, or ~/.config/quenzil.
std::string DefaultSettingsFolder();

}  // namespace qz

#endif  // QUENZIL_PLATFORM_SETTINGS_STORE_H_
