/*
 * Reads and writes the program's settings as text, in one section for general settings and one for
 * weights, and turns the text into values. Mostly, text that cannot be used gives a fallback value
 * or a message instead of a failure.
 */
#include "store/settings_keys.h"

#include <algorithm>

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

// Unlike LearningEnabled, lets a failure of Number() reach the caller.
double GetQzFlag(SettingsStore& store, std::string_view key) {
  return Number(GetQzSetting(store, key));
}

bool LearningEnabled(SettingsStore& store) {
  const std::string stored = GetQzSetting(store, keys::kLearning);
  const std::string_view text = TrimBlanks(stored);
  // Tested before the number is read, since a setting never made means on; only text that reads as
  // 0 turns learning off.
  if (text.empty()) return true;
  try {
    return Number(text) != 0;
  } catch (const Failure&) {
    return true;  // a number too large to read is still no 0
  }
}

int WeightOfText(std::string_view stored) {
  double value = 0;
  try {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    value = RoundHalfEven(Number(stored));
  } catch (const Failure&) {
    // Beyond the range of any number: the end of the scale on its side.
    value = TrimLeadingBlanks(stored).starts_with('-') ? kMinWeight : kMaxWeight;
  }
  // Clamped while still a double, because converting a double beyond int's range is undefined.
  return static_cast<int>(
      std::clamp(value, static_cast<double>(kMinWeight), static_cast<double>(kMaxWeight)));
}

int GetWeight(SettingsStore& store, std::string_view weight_key) {
  return WeightOfText(store.GetSetting(keys::kApp, keys::kWeights, weight_key));
}

// Stores the text unchecked; rounding and limits apply when GetWeight reads it.
void SaveWeight(SettingsStore& store, std::string_view weight_key, std::string_view value) {
  store.SaveSetting(keys::kApp, keys::kWeights, weight_key, value);
}

std::string ApplyCodePageSetting(SettingsStore& store) {
  const std::string name(TrimBlanks(GetQzSetting(store, keys::kCodePage)));
  if (name.empty()) return "";
  try {
    SetAnsiCodePage(name);
  } catch (const Failure&) {
    // AnsiCodePage() is asked after the failed change, so the message names the page in force.
    return "Unknown code page \"" + name + "\" in setting " + std::string(keys::kCodePage) +
           " (a code page must keep ASCII as it is); the data files are read as " + AnsiCodePage() +
           ".";
  }
  return "";
}

}  // namespace qz
