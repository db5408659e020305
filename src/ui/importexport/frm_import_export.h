#ifndef QUENZIL_UI_IMPORTEXPORT_FRM_IMPORT_EXPORT_H_
#define QUENZIL_UI_IMPORTEXPORT_FRM_IMPORT_EXPORT_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/form.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "store/state.h"

namespace qz {

// The one file type the import/export file dialogs offer: list and filter
// export files alike.
inline constexpr std::string_view kImportExportFileType = "Quenzil Data (*.qzd)|*.qzd";

// The caption of the import/export dialog and the title of the notices the
// import and export operations show.
inline constexpr std::string_view kImportExportTitle = kDialogTitle;

// The import/export dialog. It only collects the user's choices and leaves
// them in the shared AddinState::GblInEx... variables; the Settings dialog
// button that opened it then runs the import or export.
//
// Before ShowMe the caller sets GblInExForFilters: true greys out "Import
// From Address Book", false greys out "Ask" and "Overwrite Duplicates".
// Loading sets GblInExDupMode to "SD" and GblInExCancelled to false; the
// duplicate options change GblInExDupMode as they are selected. "Ok" writes
// GblInExDirection (1 import, 2 export) and GblInExFilename (the path box of
// the tab shown, as typed), and on the "Import" tab GblInExSource (1 file,
// 2 address book); it checks nothing. "Cancel" and the close box set
// GblInExCancelled. Every ShowMe starts afresh on the "Import" tab with
// "Import From File" and "Skip Duplicates" selected and both paths empty.
//
// Control pointers are valid from Load until the next Load.
class frmImportExport : public ui::Form {
 public:
  explicit frmImportExport(AddinState& s);

  // Shows the dialog modally; returns once it has closed.
  void ShowMe();

  // The file open/save dialog behind the two "Browse" buttons: no control
  // on the form, only its file type list.
  struct CommonDialog {
    std::string Filter{kImportExportFileType};
    // The full path the user chose; nothing when the dialog was cancelled.
    std::optional<std::string> ShowOpen(Ui& ui) const;
    std::optional<std::string> ShowSave(Ui& ui) const;
  };
  CommonDialog CommonDialog1;

  ui::TabStrip* TabStrip1 = nullptr;  // "Import", "Export"
  // Import page.
  ui::Frame* Frame1 = nullptr;
  ui::Frame* Frame3 = nullptr;          // the source options
  ui::OptionButton* Option5 = nullptr;  // Import From File
  ui::OptionButton* Option4 = nullptr;  // Import From Address Book
  ui::OptionButton* Option1 = nullptr;  // Skip Duplicates
  ui::OptionButton* Option2 = nullptr;  // Ask
  ui::OptionButton* Option3 = nullptr;  // Overwrite Duplicates
  ui::TextBox* txtInFileName = nullptr;
  ui::Button* Command3 = nullptr;  // Browse (import)
  // Export page.
  ui::Frame* Frame2 = nullptr;
  ui::Label* Label1 = nullptr;  // File Name
  ui::TextBox* txtOutFileName = nullptr;
  ui::Button* Command5 = nullptr;  // Browse (export)
  ui::Button* Command2 = nullptr;  // Ok
  ui::Button* Command1 = nullptr;  // Cancel

  // Handlers, run by the controls.
  void TabStrip1_Click();
  void Option5_Click();
  void Option4_Click();
  void Option1_Click();
  void Option2_Click();
  void Option3_Click();
  void Command3_Click();
  void Command5_Click();
  void Command2_Click();
  void Command1_Click();

 protected:
  void BuildControls() override;
  void Form_Load() override;
  void OnCloseBox() override { Command1_Click(); }

 private:
  void BuildImportPage();
  void BuildExportPage();

  AddinState& s_;
};

}  // namespace qz

#endif  // QUENZIL_UI_IMPORTEXPORT_FRM_IMPORT_EXPORT_H_
