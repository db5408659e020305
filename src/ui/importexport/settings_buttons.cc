#include "ui/importexport/settings_buttons.h"

#include "ui/importexport/filter_transfer.h"
#include "ui/importexport/frm_import_export.h"
#include "ui/importexport/list_transfer.h"
#include "ui/importexport/notices.h"

namespace qz {
namespace {

// Shows frmImportExport for the filters or for a sender list; false when
// the user cancelled it.
bool ShowImportExport(AddinState& s, bool for_filters) {
  s.GblInExForFilters = for_filters;
  frmImportExport dialog(s);
  dialog.ShowMe();
  return !s.GblInExCancelled;
}

}  // namespace

void ImportExportSenderList(AddinState& s, ui::ListBox& TheList) {
  if (!ShowImportExport(s, false)) return;
  if (s.GblInExDirection != 1) {
    ExportListToFile(s, s.GblInExFilename, TheList);
  } else if (s.GblInExSource != 1) {
    LoadListFromABook(s, s.GblInExFilename, TheList);
  } else {
    LoadListFromFile(s, s.GblInExFilename, TheList);
  }
}

void ImportExportCustomFilters(AddinState& s, ui::TreeView& TreeView1) {
  if (!ShowImportExport(s, true)) return;
  if (s.GblInExDirection != 1) {
    if (TreeView1.Count() == 0) {
      importexport::Notice(s.env.ui, "There Are No Filters To Export");
    } else {
      ExportFiltersToFile(s, s.GblInExFilename, TreeView1);
    }
  } else if (s.GblInExSource == 1) {
    // A filter import from the address book cannot be chosen; it would do
    // nothing.
    ImportFilters(s, s.GblInExFilename, TreeView1);
  }
}

}  // namespace qz
