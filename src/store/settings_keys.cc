#include "store/settings_keys.h"

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"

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

bool LearningEnabled(SettingsStore& store) {
  const std::string stored = GetQzSetting(store, keys::kLearning);
  const std::string_view text = TrimBlanks(stored);
  return text.empty() || Number(text) != 0;
}

double GetWeight(SettingsStore& store, std::string_view weight_key) {
  return Number(store.GetSetting(keys::kApp, keys::kWeights, weight_key));
}

void SaveWeight(SettingsStore& store, std::string_view weight_key, std::string_view value) {
  store.SaveSetting(keys::kApp, keys::kWeights, weight_key, value);
}

std::string ApplyCodePageSetting(SettingsStore& store) {
  const std::string name(TrimBlanks(GetQzSetting(store, keys::kCodePage)));
  if (name.empty()) return "";
  try {
    SetAnsiCodePage(name);
  } catch (const Failure&) {
    return "Unknown code page \"" + name + "\" in setting " + std::string(keys::kCodePage) +
           "; the data files are read as " + AnsiCodePage() + ".";
  }
  return "";
}

}  // namespace qz
