/*
 * Edits one address list in place, with the list box's items as the only record of the entries.
 * Adding and modifying trim the text and refuse a duplicate before anything is inserted, and a
 * completed change ends by selecting the first entry, so the text box then follows that entry
 * rather than the one just typed.
 */
#include "ui/settings/sender_list_editor.h"

#include <algorithm>
#include <string>

#include "platform/text.h"
#include "store/data_files.h"

namespace qz::settings {
namespace {

constexpr std::string_view kDuplicateText = "Address already added";
constexpr std::string_view kDuplicateTitle = "Error";

// The count is tested first, so List(0) is not asked of a list without items.
bool ShowsPlaceholder(const ui::ListBox& list) {
  return list.ListCount() > 0 && list.List(0) == kNoAddresses;
}

// Refuses `entry` when the list holds it already; true when refused.
bool RefuseDuplicate(Ui& ui, const ui::ListBox& list, std::string_view entry) {
  const auto& items = list.items();
  if (std::find(items.begin(), items.end(), entry) == items.end()) return false;
  ui.MsgBox(kDuplicateText, MsgBoxButtons::kOkOnly, kDuplicateTitle);
  return true;
}

// Selecting by code runs the list's click handler, which fills the text box.
void SelectFirst(ui::ListBox& list) {
  if (list.ListCount() > 0) list.set_list_index(0);
}

}  // namespace

void AddSender(Ui& ui, ui::ListBox& list, ui::TextBox& text) {
  const std::string entry(TrimBlanks(text.text()));
  if (entry.empty()) return;
  // A list just cleared has nothing to match, so the refusal below cannot leave it with neither
  // placeholder nor entry.
  if (ShowsPlaceholder(list)) list.Clear();
  if (RefuseDuplicate(ui, list, entry)) return;
  list.AddItem(entry);
  SelectFirst(list);
}

void ModifySender(Ui& ui, ui::ListBox& list, ui::TextBox& text) {
  const std::string entry(TrimBlanks(text.text()));
  if (entry.empty()) return;
  if (list.ListCount() == 0 || ShowsPlaceholder(list)) return;
  const int selected = list.list_index();
  if (selected < 0) return;
  // Checked before RemoveItem, so a refusal keeps the old entry: with "a" selected in {"a", "b"},
  // typing "b" changes nothing.
  if (RefuseDuplicate(ui, list, entry)) return;
  list.RemoveItem(selected);
  list.AddItem(entry);
  SelectFirst(list);
}

void RemoveSender(ui::ListBox& list) {
  const int selected = list.list_index();
  if (selected < 0 || list.List(selected) == kNoAddresses) return;
  list.RemoveItem(selected);
  if (list.ListCount() == 0) list.AddItem(kNoAddresses);
  SelectFirst(list);
}

void SenderListClick(ui::ListBox& list, ui::TextBox& text) {
  const int selected = list.list_index();
  if (selected < 0) return;
  const std::string& entry = list.List(selected);
  text.set_text(entry == kNoAddresses ? std::string_view() : std::string_view(entry));
}

}  // namespace qz::settings
