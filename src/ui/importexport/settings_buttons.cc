// The buttons' bodies until the import/export dialog and its operations are
// built in this folder: for now a click changes nothing. This file is theirs
// to replace.

#include "ui/importexport/settings_buttons.h"

namespace qz {

void ImportExportSenderList(AddinState&, ui::ListBox&) {}

void ImportExportCustomFilters(AddinState&, ui::TreeView&) {}

}  // namespace qz
