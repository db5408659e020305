#ifndef QUENZIL_UI_IMPORTEXPORT_SETTINGS_BUTTONS_H_
#define QUENZIL_UI_IMPORTEXPORT_SETTINGS_BUTTONS_H_

#include "platform/controls.h"
#include "store/state.h"

// The bodies of the Settings dialog's three "Import / Export" buttons. The
// dialog (ui/settings) owns the buttons and calls these from their click
// handlers; the import/export dialog and its operations live here.
//
// Each call runs on the user-interface thread while the Settings dialog is
// shown modally, with that dialog's controls valid for the whole call. It
// may show frmImportExport and message boxes, yield to the message loop
// (host events then run nested), and change only the control it is given
// (and, for the address book, InboxStoreIndex). Nothing is written to the
// data files: the dialog's "Ok" saves what the control then holds. A
// failure is reported by the operation itself and never reaches the caller.
namespace qz {

// Command13 ("Banned" page, `TheList` is lstBanned) and Command14
// ("Allowed" page, lstAllowed). `TheList` shows the single entry
// "No Addresses" when it holds no sender. Shows frmImportExport for a sender
// list, then runs ExportListToFile, LoadListFromABook or LoadListFromFile
// (list_transfer.h) as chosen; nothing after Cancel.
void ImportExportSenderList(AddinState& s, ui::ListBox& TheList);

// Command16 ("Custom Filters" page). `TreeView1` holds one FilterGroup of
// three consecutive nodes per filter (keys N + "a", "b", "c"); the import
// numbers its groups from the node count, not from the dialog's
// FilterKeyCounter. Shows frmImportExport for the filters, then runs
// ExportFiltersToFile or ImportFilters (filter_transfer.h) as chosen; an
// export of an empty tree shows "There Are No Filters To Export" (title
// "Quenzil 1.5") instead. Nothing after Cancel.
void ImportExportCustomFilters(AddinState& s, ui::TreeView& TreeView1);

}  // namespace qz

#endif  // QUENZIL_UI_IMPORTEXPORT_SETTINGS_BUTTONS_H_
