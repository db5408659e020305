#ifndef QUENZIL_UI_SETTINGS_SENDER_LIST_EDITOR_H_
#define QUENZIL_UI_SETTINGS_SENDER_LIST_EDITOR_H_

#include "platform/controls.h"
#include "platform/ui.h"

// The editor behind the "Banned" and "Allowed" pages of the Settings dialog.
// Each call works on one page's list box and text box only. A list whose
// first item is "No Addresses" (kNoAddresses) counts as empty; entries are
// compared exactly, letter case included; a text is taken without leading
// and trailing blanks, and a text that is then empty changes nothing.
namespace qz::settings {

// Adds the text as a new entry (replacing the placeholder), then selects the
// first entry. A text already listed is refused with "Address already added"
// (title "Error").
void AddSender(Ui& ui, ui::ListBox& list, ui::TextBox& text);

// Replaces the selected entry by the text, then selects the first entry.
// Does nothing on the placeholder or without a selection; a text already
// listed, the selected entry's own included, is refused as by AddSender.
void ModifySender(Ui& ui, ui::ListBox& list, ui::TextBox& text);

// Removes the selected entry (never the placeholder), puts the placeholder
// back when the list is left empty, then selects the first entry.
void RemoveSender(ui::ListBox& list);

// The list was clicked: the text box shows the selected entry, or nothing
// for the placeholder.
void SenderListClick(ui::ListBox& list, ui::TextBox& text);

}  // namespace qz::settings

#endif  // QUENZIL_UI_SETTINGS_SENDER_LIST_EDITOR_H_
