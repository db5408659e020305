/*
 * Lets a test see which settings the code under test reads, and in what order, while the values
 * still come from the wrapped store.
 */
#ifndef QUENZIL_TESTS_ENGINE_ENGINE_TEST_UTIL_H_
#define QUENZIL_TESTS_ENGINE_ENGINE_TEST_UTIL_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "store/settings_keys.h"
#include "support/environment.h"
#include "support/failure_number.h"
#include "support/weights.h"

namespace qz::test {

// A settings store that records every key read, over the environment's.
class RecordingSettings : public SettingsStore {
 public:
  // The inner store is held by reference and must outlive this object.
  explicit RecordingSettings(SettingsStore& inner) : inner_(inner) {}
  std::string GetSetting(std::string_view app, std::string_view section,
                         std::string_view key) override {
    // Noted before the inner call, so a read that fails is listed too. An entry has the form
    // "section/key"; the app name is left out.
    reads.emplace_back(std::string(section) + "/" + std::string(key));
    return inner_.GetSetting(app, section, key);
  }
  // Saves reach the inner store but leave no entry in `reads`.
  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override {
    inner_.SaveSetting(app, section, key, value);
  }
  std::vector<std::string> reads;

 private:
  SettingsStore& inner_;
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_ENGINE_ENGINE_TEST_UTIL_H_
