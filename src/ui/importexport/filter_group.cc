#include "ui/importexport/filter_group.h"

#include <limits>

#include "platform/failure.h"
#include "platform/text.h"
#include "store/categories.h"

namespace qz {
namespace {

// The tree counts its nodes in 16 bits.
constexpr int kMaxTreeNodes = std::numeric_limits<int16_t>::max();

}  // namespace

std::string CategoryNodeText(std::string_view category_line) {
  const std::string id = ReplaceAll(category_line, kCategoryPrefix, "");
  std::string text(kCategoryPrefix);
  if (auto name = CategoryNameOfIdText(id)) {
    text += *name;
  } else {
    text += category_line;
  }
  return text;
}

std::string WeightNodeText(std::string_view weight_line) {
  std::string text(kWeightPrefix);
  text += weight_line;
  return text;
}

void AddFilterGroup(ui::TreeView& tree, int32_t n, std::string_view text,
                    std::string_view category_text, std::string_view weight_text) {
  const std::string number = Decimal(n);
  const std::string keys[] = {number + "a", number + "b", number + "c"};
  // Checked before anything is added: a filter node without its category or
  // weight would shift every later filter by a line when the tree is saved.
  for (const std::string& key : keys) {
    if (tree.Find(key) != nullptr) Raise(err::kKeyNotUnique);
  }
  if (tree.Count() > kMaxTreeNodes - 3) Raise(err::kOverflow);
  ui::TreeNode& filter = tree.Add(nullptr, keys[0], text);
  tree.Add(&filter, keys[1], category_text);
  tree.Add(&filter, keys[2], weight_text);
}

}  // namespace qz
