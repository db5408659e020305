#include "store/settings_keys.h"

#include "platform/number.h"

namespace qz {

std::string GetQzSetting(SettingsStore& store, std::string_view key) {
  return store.GetSetting(keys::kApp, keys::kSettings, key);
}

void SaveQzSetting(SettingsStore& store, std::string_view key, std::string_view value) {
  store.SaveSetting(keys::kApp, keys::kSettings, key, value);
}

double GetQzFlag(SettingsStore& store, std::string_view key) {
  return Number(GetQzSetting(store, key));
}

double GetWeight(SettingsStore& store, std::string_view weight_key) {
  return Number(store.GetSetting(keys::kApp, keys::kWeights, weight_key));
}

void SaveWeight(SettingsStore& store, std::string_view weight_key, std::string_view value) {
  store.SaveSetting(keys::kApp, keys::kWeights, weight_key, value);
}

}  // namespace qz
