#ifndef QUENZIL_UI_IMPORTEXPORT_FILTER_GROUP_H_
#define QUENZIL_UI_IMPORTEXPORT_FILTER_GROUP_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/controls.h"

// The node format of a custom filter in a filter tree: a FilterGroup of three
// nodes added one right after the other, so every filter fills three
// consecutive positions of the node collection:
//   filter node    top level             key N + "a"  the filter text
//   category node  first child of it     key N + "b"  "Category: " + name
//   weight node    second child of it    key N + "c"  "Weight: " + weight
// N is a positive decimal number.
namespace qz {

inline constexpr std::string_view kCategoryPrefix = "Category: ";
inline constexpr std::string_view kWeightPrefix = "Weight: ";

// The category node's text for a category line as a file holds it: with
// every "Category: " removed, a line that is exactly "1" to "7" names its
// category ("3" gives "Category: Adult Content"); any other line is kept as
// read, prefix included ("9" gives "Category: 9").
std::string CategoryNodeText(std::string_view category_line);

// "Weight: " followed by the weight line as read.
std::string WeightNodeText(std::string_view weight_line);

// Adds one filter's three nodes at the end of `tree` with the keys of
// number `n`. Fails with err::kKeyNotUnique when one of the three keys is
// taken, and with err::kOverflow when the tree would hold more than 32767
// nodes; either way nothing is added.
void AddFilterGroup(ui::TreeView& tree, int32_t n, std::string_view text,
                    std::string_view category_text, std::string_view weight_text);

}  // namespace qz

#endif  // QUENZIL_UI_IMPORTEXPORT_FILTER_GROUP_H_
