#ifndef QUENZIL_ENGINE_FRM_FILES_BROWSE_H_
#define QUENZIL_ENGINE_FRM_FILES_BROWSE_H_

#include "platform/controls.h"
#include "platform/form.h"
#include "store/state.h"

namespace qz {

// The data folder dialog, shown modally by LocateDataFolder when the data
// files cannot be found. It writes s.DataFolder directly.
class frmFilesBrowse : public ui::Form {
 public:
  explicit frmFilesBrowse(AddinState& s);

  // Ok: s.DataFolder := Text1's text, with kPathSeparator appended when it
  // does not end in one. When the five data files are there the dialog
  // closes; otherwise it shows "The path you entered did not contain the
  // needed files" (title "Quenzil 1.5", OK), empties Text1 and stays open.
  void Command1_Click();
  // Cancel: closes the dialog; s.DataFolder keeps its value.
  void Command2_Click();

  // The controls, valid after Load().
  ui::Label* label1 = nullptr;
  ui::Label* Label2 = nullptr;
  ui::TextBox* Text1 = nullptr;
  ui::Button* Command1 = nullptr;
  ui::Button* Command2 = nullptr;

 protected:
  void BuildControls() override;

 private:
  AddinState& s_;
};

}  // namespace qz

#endif  // QUENZIL_ENGINE_FRM_FILES_BROWSE_H_
