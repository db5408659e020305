#include "store/categories.h"

#include "store/settings_keys.h"

namespace qz {

namespace {

// Filter ids as the dialog numbers them ("1" to "7").
constexpr std::array<std::string_view, 7> kIdTexts = {"1", "2", "3", "4", "5", "6", "7"};

// kVerdictIdOfFilterId[filter id - 1]: the verdict id whose weight key has the
// same name as the category the filter is filed under.
constexpr std::array<int16_t, 7> kVerdictIdOfFilterId = {
    7,  // "General Junkmail"    -> "General"
    1,  // "Casino Ads"          -> "Casino"
    2,  // "Adult Content"       -> "Adult"
    3,  // "Make Money"          -> "Money"
    4,  // "Free Products"       -> "Free"
    5,  // "Debt / Credit Cards" -> "Debt"
    6,  // "Personal / Health"   -> "Personal"
};

// kWeightKeyOfVerdictId[verdict id - 1].
constexpr std::array<std::string_view, 7> kWeightKeyOfVerdictId = {
    keys::kCasino, keys::kAdult,    keys::kMoney,  keys::kFree,
    keys::kDebt,   keys::kPersonal, keys::kGeneral};

}  // namespace

std::optional<std::string_view> CategoryName(int filter_id) {
  if (filter_id < 1 || filter_id > 7) return std::nullopt;
  return kCategoryNames[filter_id - 1];
}

std::optional<std::string_view> CategoryNameOfIdText(std::string_view id_text) {
  for (size_t i = 0; i < kIdTexts.size(); ++i) {
    if (id_text == kIdTexts[i]) return kCategoryNames[i];
  }
  return std::nullopt;
}

std::optional<std::string_view> CategoryIdTextOfName(std::string_view name) {
  for (size_t i = 0; i < kCategoryNames.size(); ++i) {
    if (name == kCategoryNames[i]) return kIdTexts[i];
  }
  return std::nullopt;
}

int16_t VerdictCategoryOfFilterId(int16_t filter_id) {
  if (filter_id < 1 || filter_id > 7) return filter_id;
  return kVerdictIdOfFilterId[filter_id - 1];
}

std::optional<std::string_view> WeightKeyOf(int16_t verdict_id) {
  if (verdict_id < 1 || verdict_id > 7) return std::nullopt;
  return kWeightKeyOfVerdictId[verdict_id - 1];
}

}  // namespace qz
