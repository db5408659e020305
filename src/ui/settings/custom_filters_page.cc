// The Custom Filters page: the filter tree, its loading from the custom
// filter file, its editor, and its saving.
//
// Every filter is one FilterGroup of three consecutive nodes: the filter
// node (top level, key N + "a", the filter text), its category node (key
// N + "b", "Category: " + name) and its weight node (key N + "c",
// "Weight: " + weight). Saving walks the nodes by position and relies on
// that grouping.

#include <algorithm>
#include <limits>
#include <string>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "store/categories.h"
#include "store/data_files.h"
#include "ui/settings/frm_settings.h"

namespace qz {
namespace {

constexpr std::string_view kCategoryPrefix = "Category: ";
constexpr std::string_view kWeightPrefix = "Weight: ";
constexpr std::string_view kNoticeTitle = kDialogTitle;
constexpr std::string_view kMustEnterText = "You Must Enter Filter Text";
// The tree counts its nodes in 16 bits.
constexpr int kMaxTreeNodes = std::numeric_limits<int16_t>::max();

// A failure policy whose message starts with the handler's own name
// ("AddButton_Click: ...") rather than "There was a ... Error: ".
Steps::Policy ReportAs(Ui& ui, std::string prefix, Resume resume) {
  return [&ui, prefix = std::move(prefix), resume](const Failure& f, int line) {
    ReportFailure(ui, FailureText(prefix, f, line), f);
    return resume;
  };
}

}  // namespace

std::string frmSettings::NextFilterKey(int32_t step) {
  if (FilterKeyCounter > std::numeric_limits<int32_t>::max() - step) Raise(err::kOverflow);
  FilterKeyCounter += step;
  return Decimal(FilterKeyCounter);
}

void frmSettings::AddFilterGroup(int32_t id, std::string_view text, std::string_view category_text,
                                 std::string_view weight_text) {
  const std::string n = Decimal(id);
  ui::TreeNode& filter = TreeView1->Add(nullptr, n + "a", text);
  try {
    TreeView1->Add(&filter, n + "b", category_text);
    TreeView1->Add(&filter, n + "c", weight_text);
  } catch (const Failure&) {
    // Never leave a filter without its category or weight behind.
    TreeView1->Remove(filter);
    throw;
  }
}

void frmSettings::LoadFilterTree() {
  try {
    CustomFilterFileReader file(DataFilePath(s_.DataFolder, kCustomFilterFileName));
    TreeView1->Clear();
    for (int32_t i = 0; i < file.count(); ++i) {
      s_.env.loop.DoEvents();
      const std::string n = NextFilterKey(1);
      // A filter whose lines the file does not hold in full is not added.
      const CustomFilterFileReader::Filter filter = file.ReadFilter();
      if (TreeView1->Count() > kMaxTreeNodes - 3) Raise(err::kOverflow);
      std::string category = ReplaceAll(filter.category, kCategoryPrefix, "");
      if (auto name = CategoryNameOfIdText(category)) {
        category = std::string(*name);
      } else {
        category = filter.category;
      }
      AddFilterGroup(FilterKeyCounter, filter.text, std::string(kCategoryPrefix) + category,
                     std::string(kWeightPrefix) + filter.weight);
    }
    if (file.LinesBeyondCount()) unread_files_.emplace(kCustomFilterFileName);
  } catch (const Failure&) {
    unread_files_.emplace(kCustomFilterFileName);
    throw;
  }
}

void frmSettings::SaveFilterTree() {
  // Only whole groups in their order can be written back as the three lines
  // per filter the file holds; anything else is refused before the file is
  // touched, so the file on disk stays as it was.
  const std::vector<ui::TreeNode*>& nodes = TreeView1->nodes();
  bool whole_groups = nodes.size() % 3 == 0;
  for (size_t i = 0; whole_groups && i < nodes.size(); i += 3) {
    const ui::TreeNode* filter = nodes[i];
    whole_groups = filter->parent() == nullptr && nodes[i + 1]->parent() == filter &&
                   nodes[i + 2]->parent() == filter;
  }
  if (!whole_groups) {
    Raise(err::kSubscriptOutOfRange,
          "A custom filter has lost its category or weight. Click it to remove it, then save "
          "again");
  }
  KeepUnreadFile(kCustomFilterFileName);
  std::vector<std::string> texts;
  texts.reserve(nodes.size());
  for (const ui::TreeNode* node : nodes) texts.push_back(node->text());
  WriteCustomFilterFile(DataFilePath(s_.DataFolder, kCustomFilterFileName), texts);
}

// Add.
void frmSettings::Command10_Click() {
  Steps steps(ReportAs(s_.env.ui, "AddButton_Click: ", Resume::kNext));
  steps(1, [&] { txtFilterText->set_text(TrimBlanks(txtFilterText->text())); });
  steps(2, [&] {
    if (!txtFilterText->text().empty()) return;
    s_.env.ui.MsgBox(kMustEnterText, MsgBoxButtons::kOkOnly, kNoticeTitle);
    steps.End();
  });
  steps(3, [&] {
    const std::string& text = txtFilterText->text();
    const auto& nodes = TreeView1->nodes();
    if (std::none_of(nodes.begin(), nodes.end(),
                     [&](const ui::TreeNode* n) { return n->text() == text; })) {
      return;
    }
    s_.env.ui.MsgBox("Filter for that criteria already exists", MsgBoxButtons::kOkOnly,
                     kNoticeTitle);
    steps.End();
  });
  steps(5, [&] {
    if (TreeView1->Count() > kMaxTreeNodes - 3) Raise(err::kOverflow);
    const std::string category = std::string(kCategoryPrefix) + Combo1->text();
    const std::string weight = std::string(kWeightPrefix) + Combo2->text();
    NextFilterKey(1);
    for (;;) {
      try {
        AddFilterGroup(FilterKeyCounter, txtFilterText->text(), category, weight);
        return;
      } catch (const Failure& f) {
        // A number taken by an import: jump ahead and try again.
        if (f.number() != err::kKeyNotUnique) throw;
        NextFilterKey(10);
      }
    }
  });
  steps(9, [&] { txtFilterText->set_text(""); });
}

// Modify.
void frmSettings::Command11_Click() {
  if (!FilterSelected || SelectedFilterNode == nullptr || !SelectedFilterNode->in_tree()) return;
  // The text is taken as it stands, blanks and all, but never empty: an
  // empty filter text occurs in every message, so every message would score
  // the filter's weight.
  if (TrimBlanks(txtFilterText->text()).empty()) {
    s_.env.ui.MsgBox(kMustEnterText, MsgBoxButtons::kOkOnly, kNoticeTitle);
    return;
  }
  ui::TreeNode& filter = *SelectedFilterNode;
  filter.set_text(txtFilterText->text());
  // A filter that lost a node keeps what it has.
  ui::TreeNode* category = filter.Child();
  if (category == nullptr) return;
  category->set_text(std::string(kCategoryPrefix) + Combo1->text());
  ui::TreeNode* weight = category->Next();
  if (weight == nullptr) return;
  weight->set_text(std::string(kWeightPrefix) + Combo2->text());
}

// Remove.
void frmSettings::Command12_Click() {
  if (!FilterSelected) return;
  if (SelectedFilterNode != nullptr && SelectedFilterNode->in_tree()) {
    TreeView1->Remove(*SelectedFilterNode);
  }
  SelectedFilterNode = nullptr;
  FilterSelected = false;
  txtFilterText->set_text("");
  Combo1->set_list_index(0);
  Combo2->set_list_index(0);
}

void frmSettings::TreeView1_NodeClick(ui::TreeNode& Node) {
  Steps steps(ReportAs(s_.env.ui, "TreeView_NodeClick: ", Resume::kEnd));
  steps(1, [&] {
    if (Node.parent() != nullptr) return;
    SelectedFilterNode = &Node;
    FilterSelected = true;
    txtFilterText->set_text(Node.text());
  });
  steps(2, [&] {
    if (Node.parent() != nullptr) return;
    ui::TreeNode* category = Node.Child();
    ui::TreeNode* weight = category != nullptr ? category->Next() : nullptr;
    if (weight == nullptr) {
      s_.env.ui.MsgBox(
          "There was an error with the filter that you selected.  It will be removed from the "
          "list.",
          MsgBoxButtons::kOkOnly, kNoticeTitle);
      if (Node.in_tree()) TreeView1->Remove(Node);
      SelectedFilterNode = nullptr;
      FilterSelected = false;
      steps.End();
      return;
    }
    const std::string name = ReplaceAll(category->text(), kCategoryPrefix, "");
    const auto& names = kCategoryNames;
    if (auto it = std::find(names.begin(), names.end(), name); it != names.end()) {
      Combo1->set_list_index(static_cast<int>(it - names.begin()));
    }
    // "Weight: 2" selects "2"; 0 or a non-number selects nothing; a weight
    // the list cannot show (above 3) fails here and ends the handler.
    const double value = Number(ReplaceAll(weight->text(), kWeightPrefix, ""));
    Combo2->set_list_index(ToInt32(value - 1));
  });
  steps(3, [&] {
    for (ui::TreeNode* node : TreeView1->nodes()) {
      if (!node->expanded) continue;
      node->expanded = false;
      TreeView1->NodeChanged(*node);
    }
    Node.expanded = true;
    TreeView1->NodeChanged(Node);
  });
}

}  // namespace qz
