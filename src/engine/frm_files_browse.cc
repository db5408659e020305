/*
 * Asks the user for the folder that holds the data files, and stays open until the files are found
 * there or the dialog is closed. Ok writes the entry to the shared DataFolder before testing it,
 * so a rejected path remains there until another Ok replaces it, even when Cancel follows.
 */
#include "engine/frm_files_browse.h"

#include "engine/data_folder.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"

namespace qz {

frmFilesBrowse::frmFilesBrowse(AddinState& s) : ui::Form("frmFilesBrowse"), s_(s) {
  caption = kDialogTitle;
  width = 420;
  height = 170;
}

void frmFilesBrowse::BuildControls() {
  label1 = &Add<ui::Label>("label1", {12, 10, 390, 45});
  label1->set_caption(
      "Files required by Quenzil could not be found.  Please enter a different file path "
      "where the files are located, or try re-installing Quenzil.");
  Label2 = &Add<ui::Label>("Label2", {12, 66, 40, 20});
  Label2->set_caption("Path:");
  Text1 = &Add<ui::TextBox>("Text1", {56, 62, 346, 24});
  Command1 = &Add<ui::Button>("Command1", {226, 100, 84, 28});
  Command1->set_caption("Ok");
  Command1->on_click = [this] { Command1_Click(); };
  Command2 = &Add<ui::Button>("Command2", {318, 100, 84, 28});
  Command2->set_caption("Cancel");
  Command2->on_click = [this] { Command2_Click(); };
}

void frmFilesBrowse::Command1_Click() {
  s_.DataFolder = Text1->text();
  // The empty test comes first because back() on an empty string is undefined. An empty entry
  // becomes a lone separator, and that is what gets tested.
  if (s_.DataFolder.empty() || s_.DataFolder.back() != kPathSeparator) {
    s_.DataFolder += kPathSeparator;
  }
  if (DataFilesPresent(s_.DataFolder)) {
    Unload();
    return;
  }
  s_.env.ui.MsgBox("The path you entered did not contain the needed files", MsgBoxButtons::kOkOnly,
                   kDialogTitle);
  Text1->set_text("");
}

void frmFilesBrowse::Command2_Click() { Unload(); }

}  // namespace qz
