/*
 * Builds the modal import/export dialog and turns its controls into the shared choices that the
 * caller reads once ShowMe returns. BuildControls creates both pages up front, and a tab click
 * only swaps which one is visible, so text typed on one page survives a visit to the other.
 * Form_Load then resets the duplicate mode and the cancel flag and greys out what the caller's
 * GblInExForFilters rules out. The duplicate options write shared state as they are clicked,
 * whereas direction, source and path are written only on "Ok".
 */
#include "ui/importexport/frm_import_export.h"

namespace qz {
namespace {

constexpr std::string_view kImportTab = "Import";
constexpr std::string_view kExportTab = "Export";

// Geometry in pixels; the two pages lie on top of each other under the tabs,
// their controls relative to their page.
constexpr int kFormWidth = 360;
constexpr int kFormHeight = 256;
constexpr ui::Rect kTabStripRect{8, 8, 344, 200};
// Lies inside the tab strip: the strip spans y 8 to 208 and the page y 36 to 200, which leaves 28
// pixels above it for the tabs. Keep the two rectangles in step.
constexpr ui::Rect kPageRect{16, 36, 328, 164};

}  // namespace

std::optional<std::string> frmImportExport::CommonDialog::ShowOpen(Ui& ui) const {
  return ui.FileDialog(FileDialogMode::kOpen, Filter);
}

std::optional<std::string> frmImportExport::CommonDialog::ShowSave(Ui& ui) const {
  return ui.FileDialog(FileDialogMode::kSave, Filter);
}

frmImportExport::frmImportExport(AddinState& s) : ui::Form("frmImportExport"), s_(s) {
  caption = std::string(kImportExportTitle);
  width = kFormWidth;
  height = kFormHeight;
  fixed_dialog = true;
}

void frmImportExport::ShowMe() { s_.env.ui.ShowModal(*this); }

void frmImportExport::BuildControls() {
  TabStrip1 = &Add<ui::TabStrip>("TabStrip1", kTabStripRect);
  TabStrip1->AddTab(kImportTab);
  TabStrip1->AddTab(kExportTab);
  TabStrip1->on_click = [this] { TabStrip1_Click(); };
  BuildImportPage();
  BuildExportPage();
  // "Ok" and "Cancel" get no parent frame, unlike the page controls, so they stay visible
  // whichever page is hidden.
  Command2 = &Add<ui::Button>("Command2", {196, 218, 76, 28});
  Command2->set_caption("Ok");
  Command2->on_click = [this] { Command2_Click(); };
  Command1 = &Add<ui::Button>("Command1", {276, 218, 76, 28});
  Command1->set_caption("Cancel");
  Command1->on_click = [this] { Command1_Click(); };
}

void frmImportExport::BuildImportPage() {
  Frame1 = &Add<ui::Frame>("Frame1", kPageRect);
  Frame1->border = false;
  Frame3 = &Add<ui::Frame>("Frame3", {8, 4, 312, 48}, Frame1);
  Frame3->border = false;
  // The group name keeps the source and duplicate choices apart, so that one option of each can be
  // selected at the same time.
  auto option = [this](const char* name, std::string_view text, ui::Rect r, ui::Frame* frame,
                       const char* group) {
    auto& o = Add<ui::OptionButton>(name, r, frame);
    o.set_caption(text);
    o.group = group;
    return &o;
  };
  Option5 = option("Option5", "Import From File", {0, 0, 240, 20}, Frame3, "source");
  Option4 = option("Option4", "Import From Address Book", {0, 24, 240, 20}, Frame3, "source");
  // Selected before the handlers are wired: the opening state is not a
  // user's choice.
  Option5->set_value(true);
  Option5->on_click = [this] { Option5_Click(); };
  Option4->on_click = [this] { Option4_Click(); };

  txtInFileName = &Add<ui::TextBox>("txtInFileName", {8, 58, 232, 22}, Frame1);
  Command3 = &Add<ui::Button>("Command3", {248, 56, 72, 26}, Frame1);
  Command3->set_caption("Browse");
  Command3->on_click = [this] { Command3_Click(); };

  Option1 = option("Option1", "Skip Duplicates", {8, 90, 240, 20}, Frame1, "duplicates");
  Option2 = option("Option2", "Ask", {8, 112, 240, 20}, Frame1, "duplicates");
  Option3 = option("Option3", "Overwrite Duplicates", {8, 134, 240, 20}, Frame1, "duplicates");
  Option1->set_value(true);
  Option1->on_click = [this] { Option1_Click(); };
  Option2->on_click = [this] { Option2_Click(); };
  Option3->on_click = [this] { Option3_Click(); };
}

void frmImportExport::BuildExportPage() {
  Frame2 = &Add<ui::Frame>("Frame2", kPageRect);
  Frame2->border = false;
  // Starts hidden to match the opening "Import" tab, since both pages fill the same rectangle.
  Frame2->set_visible(false);
  Label1 = &Add<ui::Label>("Label1", {8, 8, 232, 16}, Frame2);
  Label1->set_caption("File Name");
  txtOutFileName = &Add<ui::TextBox>("txtOutFileName", {8, 28, 232, 22}, Frame2);
  Command5 = &Add<ui::Button>("Command5", {248, 26, 72, 26}, Frame2);
  Command5->set_caption("Browse");
  Command5->on_click = [this] { Command5_Click(); };
}

// Direction, source and file name are not reset here and keep the values of an earlier run until
// "Ok", so a caller has to test GblInExCancelled before using them.
void frmImportExport::Form_Load() {
  s_.GblInExDupMode = "SD";
  s_.GblInExCancelled = false;
  // Sender lists are never overwritten, and filters come only from a file.
  const bool filters = s_.GblInExForFilters;
  Option2->set_enabled(filters);
  Option3->set_enabled(filters);
  Option4->set_enabled(!filters);
  Option1->set_enabled(true);
  Option5->set_enabled(true);
}

void frmImportExport::TabStrip1_Click() {
  const bool import = TabStrip1->SelectedCaption() == kImportTab;
  Frame1->set_visible(import);
  Frame2->set_visible(!import);
}

void frmImportExport::Option5_Click() {
  txtInFileName->set_enabled(true);
  Command3->set_enabled(true);
}

// Only disables the path box; text already in it stays, and "Ok" still stores it in
// GblInExFilename with source 2.
void frmImportExport::Option4_Click() {
  txtInFileName->set_enabled(false);
  Command3->set_enabled(false);
}

// These codes must match the ones ImportFilters compares: "OD" overwrites, "A" asks, and any other
// text silently skips the duplicate.
void frmImportExport::Option1_Click() { s_.GblInExDupMode = "SD"; }
void frmImportExport::Option2_Click() { s_.GblInExDupMode = "A"; }
void frmImportExport::Option3_Click() { s_.GblInExDupMode = "OD"; }

void frmImportExport::Command3_Click() {
  // A cancelled file dialog leaves the box as it was.
  if (auto path = CommonDialog1.ShowOpen(s_.env.ui)) txtInFileName->set_text(*path);
}

void frmImportExport::Command5_Click() {
  if (auto path = CommonDialog1.ShowSave(s_.env.ui)) txtOutFileName->set_text(*path);
}

void frmImportExport::Command2_Click() {
  if (TabStrip1->SelectedCaption() == kImportTab) {
    s_.GblInExDirection = 1;
    s_.GblInExSource = Option5->value() ? 1 : 2;
    s_.GblInExFilename = txtInFileName->text();
  } else {
    // GblInExSource is left untouched for an export, so it means something only when the direction
    // is 1.
    s_.GblInExDirection = 2;
    s_.GblInExFilename = txtOutFileName->text();
  }
  Unload();
}

void frmImportExport::Command1_Click() {
  s_.GblInExCancelled = true;
  Unload();
}

}  // namespace qz
