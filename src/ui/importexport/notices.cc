/*
 * Shows the OK boxes of import and export, either at once or from a failure policy that owns its
 * texts but borrows `ui`, which must outlive it.
 */
#include "ui/importexport/notices.h"

#include <utility>

#include "ui/importexport/frm_import_export.h"

namespace qz::importexport {

void Notice(Ui& ui, std::string_view text) {
  ui.MsgBox(text, MsgBoxButtons::kOkOnly, kImportExportTitle);
}

Steps::Policy ShowAndEnd(Ui& ui, std::string text, std::string_view title) {
  return [&ui, text = std::move(text), title = std::string(title)](const Failure&, int) {
    ui.MsgBox(text, MsgBoxButtons::kOkOnly, title);
    return Resume::kEnd;
  };
}

}  // namespace qz::importexport
