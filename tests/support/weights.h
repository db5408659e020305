#ifndef QUENZIL_TESTS_SUPPORT_WEIGHTS_H_
#define QUENZIL_TESTS_SUPPORT_WEIGHTS_H_

#include <string_view>

#include "platform/settings_store.h"
#include "store/settings_keys.h"

namespace qz::test {

// Gives every category the weight `value`, as the first start does with "5".
inline void SetAllWeights(SettingsStore& store, std::string_view value) {
  for (std::string_view key : keys::kWeightKeys) SaveWeight(store, key, value);
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_WEIGHTS_H_
