#ifndef QUENZIL_STORE_CATEGORIES_H_
#define QUENZIL_STORE_CATEGORIES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Category ids and names: the one place that ties the ids the verdict scores,
// the weight keys that weigh them, and the names the Settings dialog shows.
//
// Two numberings exist and both are kept as stored:
// - verdict ids, used by the phrase file and the phrase table: 0 and 8
//   unweighted, 1 to 7 weighted by the keys in WeightKeyOf;
// - filter ids, used by the custom filter file and the Settings dialog:
//   1 "General Junkmail" to 7 "Personal / Health" in the dialog's list order.
// A custom filter is weighted by the slider whose name matches the category
// it is filed under: LoadPhraseTable turns filter ids into verdict ids with
// VerdictCategoryOfFilterId.
namespace qz {

// The seven category names in the dialog's list order; the filter id of
// kCategoryNames[i] is i + 1.
inline constexpr std::array<std::string_view, 7> kCategoryNames = {
    "General Junkmail", "Casino Ads",          "Adult Content",    "Make Money",
    "Free Products",    "Debt / Credit Cards", "Personal / Health"};

// The name of filter id 1 to 7; nothing for any other id.
std::optional<std::string_view> CategoryName(int filter_id);
// The name for a category line that is exactly "1" to "7" (as the custom
// filter file holds it); nothing for any other text (" 1", "01", "8", ...).
std::optional<std::string_view> CategoryNameOfIdText(std::string_view id_text);
// The filter id text "1" to "7" of a category name (exact comparison);
// nothing when the text is not one of the seven names.
std::optional<std::string_view> CategoryIdTextOfName(std::string_view name);

// The verdict id a custom filter of filter id `filter_id` is scored as:
// 1 "General Junkmail" -> 7 (General), 2 "Casino Ads" -> 1 (Casino),
// 3 "Adult Content" -> 2 (Adult), 4 "Make Money" -> 3 (Money),
// 5 "Free Products" -> 4 (Free), 6 "Debt / Credit Cards" -> 5 (Debt),
// 7 "Personal / Health" -> 6 (Personal). Any other id is returned unchanged.
int16_t VerdictCategoryOfFilterId(int16_t filter_id);

// The weight key of verdict id 1 to 7 ("Casino" for 1, "Adult" for 2, ...,
// "General" for 7); nothing for the unweighted ids and any other id.
std::optional<std::string_view> WeightKeyOf(int16_t verdict_id);

// The unweighted verdict ids.
inline constexpr int16_t kFirstCategory = 8;  // scored first, counts for the early stop
inline constexpr int16_t kLastCategory = 0;   // scored after the weighted ones

// The weighted verdict ids in the order the verdict scores them: General,
// Adult, Money, Free, Debt, Personal, Casino (the last never counts towards
// the early stop).
inline constexpr std::array<int16_t, 7> kWeightedOrder = {7, 2, 3, 4, 5, 6, 1};

}  // namespace qz

#endif  // QUENZIL_STORE_CATEGORIES_H_
