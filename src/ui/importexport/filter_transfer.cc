#include "ui/importexport/filter_transfer.h"

#include <limits>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "store/data_files.h"
#include "ui/importexport/filter_group.h"
#include "ui/importexport/frm_import_export.h"
#include "ui/importexport/notices.h"

namespace qz {
namespace {

using importexport::Notice;
using importexport::ShowAndEnd;

// K advanced by `step`; err::kOverflow past the 32-bit range.
int32_t Advance(int32_t k, int32_t step) {
  if (k > std::numeric_limits<int32_t>::max() - step) Raise(err::kOverflow);
  return k + step;
}

// The first node, in collection order and at any level, whose text is `text`.
ui::TreeNode* FindByText(const ui::TreeView& tree, std::string_view text) {
  for (ui::TreeNode* node : tree.nodes()) {
    if (node->text() == text) return node;
  }
  return nullptr;
}

bool ShouldOverwrite(AddinState& s, const std::string& text) {
  const std::string& mode = s.GblInExDupMode;
  if (mode == "OD") return true;
  if (mode != "A") return false;
  return s.env.ui.MsgBox("Duplicate Filter Found '" + text + "', Overwrite It?",
                         MsgBoxButtons::kYesNo, kImportExportTitle) == MsgBoxResult::kYes;
}

// Gives `node` and its two children the filter's texts. A node without a
// category and a weight child (a category or weight node, say) fails with
// err::kObjectRequired before anything changes.
void Overwrite(ui::TreeNode& node, const CustomFilterFileReader::Filter& filter) {
  ui::TreeNode* category = node.Child();
  ui::TreeNode* weight = category != nullptr ? category->Next() : nullptr;
  if (weight == nullptr) Raise(err::kObjectRequired);
  node.set_text(filter.text);
  category->set_text(CategoryNodeText(filter.category));
  weight->set_text(WeightNodeText(filter.weight));
}

}  // namespace

void ExportFiltersToFile(AddinState& s, const std::string& Filename, ui::TreeView& tree) {
  if (tree.Count() == 0 || Filename.empty()) return;
  Steps steps(ShowAndEnd(s.env.ui, std::string(kExportFiltersFailed), kProductName));
  steps(4, [&] {
    std::vector<std::string> texts;
    texts.reserve(tree.nodes().size());
    for (const ui::TreeNode* node : tree.nodes()) texts.push_back(node->text());
    // The export file has the custom filter file's layout, so the same
    // writer makes both (and replaces the file only when all is written).
    WriteCustomFilterFile(Filename, texts);
  });
  steps(8, [&] { Notice(s.env.ui, "Done Exporting Filters"); });
}

void ImportFilters(AddinState& s, const std::string& Filename, ui::TreeView& tree) {
  Steps steps(ShowAndEnd(s.env.ui, std::string(kImportFiltersFailed), kProductName));
  steps(1, [&] {
    CustomFilterFileReader file(Filename);
    // Numbered apart from the Settings dialog's FilterKeyCounter.
    int32_t k = tree.Count();
    for (int32_t i = 0; i < file.count(); ++i) {
      s.env.loop.DoEvents();
      k = Advance(k, 1);
      // All three lines are read first, so a file that ends inside a filter
      // leaves no filter half added or half overwritten.
      const CustomFilterFileReader::Filter filter = file.ReadFilter();
      if (ui::TreeNode* duplicate = FindByText(tree, filter.text)) {
        if (ShouldOverwrite(s, filter.text)) Overwrite(*duplicate, filter);
        continue;
      }
      const std::string category = CategoryNodeText(filter.category);
      const std::string weight = WeightNodeText(filter.weight);
      for (;;) {
        try {
          AddFilterGroup(tree, k, filter.text, category, weight);
          break;
        } catch (const Failure& f) {
          // A number already given to a filter in the tree: jump ahead.
          if (f.number() != err::kKeyNotUnique) throw;
          k = Advance(k, 10);
        }
      }
    }
  });
}

}  // namespace qz
