/*
 * Drives the import and export dialog through scripts that act as the user while it is shown, then
 * checks what it left in the add-in state. A script is queued first, ShowMe runs it, and the test
 * reads the direction, source, file name, duplicate mode and cancelled flag afterwards. Each
 * showing uses up one script, in the order they were queued.
 */
#include "ui/importexport/frm_import_export.h"

#include <gtest/gtest.h>

#include "import_export_fixture.h"

namespace qz::test {
namespace {

using DialogTest = ImportExportTest;

TEST_F(DialogTest, OpensOnTheImportPageWithFileAndSkipSelected) {
  // Both values differ from what the dialog should start with, so the checks inside the script
  // prove that opening it resets them.
  s.GblInExDupMode = "OD";
  s.GblInExCancelled = true;
  OnDialog([this](frmImportExport& d) {
    EXPECT_EQ(d.caption, "Quenzil 1.5");
    EXPECT_TRUE(d.fixed_dialog);
    EXPECT_EQ(d.TabStrip1->SelectedCaption(), "Import");
    EXPECT_TRUE(d.Frame1->IsShown());
    EXPECT_FALSE(d.Frame2->IsShown());
    EXPECT_TRUE(d.Option5->value());
    EXPECT_FALSE(d.Option4->value());
    EXPECT_TRUE(d.Option1->value());
    EXPECT_FALSE(d.Option2->value() || d.Option3->value());
    EXPECT_EQ(d.txtInFileName->text(), "");
    EXPECT_EQ(d.txtOutFileName->text(), "");
    EXPECT_EQ(s.GblInExDupMode, "SD");
    EXPECT_FALSE(s.GblInExCancelled);
    // Leaves a typed path and another option behind for the second showing to clear.
    d.txtInFileName->Type("typed.qzd");
    d.Option3->Select();
    d.Command1->Click();
  });
  OnDialog([](frmImportExport& d) {
    // A second showing starts afresh.
    EXPECT_EQ(d.txtInFileName->text(), "");
    EXPECT_TRUE(d.Option1->value());
    EXPECT_FALSE(d.Option3->value());
  });
  // One object shown twice, so the fresh start has to come from the showing and not from the
  // constructor.
  frmImportExport dialog(s);
  dialog.ShowMe();
  dialog.ShowMe();
  EXPECT_EQ(env.ui.shown_forms, (std::vector<std::string>{"frmImportExport", "frmImportExport"}));
}

TEST_F(DialogTest, GreysOutWhatTheListOrTheFiltersCannotUse) {
  for (bool filters : {false, true}) {
    SCOPED_TRACE(filters ? "filters" : "sender list");
    s.GblInExForFilters = filters;
    OnDialog([filters](frmImportExport& d) {
      EXPECT_EQ(d.Option2->enabled(), filters);   // Ask
      EXPECT_EQ(d.Option3->enabled(), filters);   // Overwrite Duplicates
      EXPECT_EQ(d.Option4->enabled(), !filters);  // Import From Address Book
      EXPECT_TRUE(d.Option1->enabled());
      EXPECT_TRUE(d.Option5->enabled());
    });
    frmImportExport(s).ShowMe();
  }
}

TEST_F(DialogTest, DuplicateOptionsSetTheModeAsTheyAreSelected) {
  // Ask and Overwrite Duplicates are enabled just for filters, and this test selects both.
  s.GblInExForFilters = true;
  OnDialog([this](frmImportExport& d) {
    d.Option2->Select();
    EXPECT_EQ(s.GblInExDupMode, "A");
    d.Option3->Select();
    EXPECT_EQ(s.GblInExDupMode, "OD");
    EXPECT_FALSE(d.Option2->value());
    d.Option2->Select();
    // Moves off Overwrite and Ask again, so the "SD" found after Ok comes from this selection and
    // not from the opening default.
    d.Option1->Select();
    d.txtInFileName->Type(" in.qzd ");
    d.Command2->Click();
  });
  frmImportExport(s).ShowMe();
  EXPECT_FALSE(s.GblInExCancelled);
  EXPECT_EQ(s.GblInExDupMode, "SD");
  // Direction 1 is import and 2 is export; source 1 is a file and 2 the address book.
  EXPECT_EQ(s.GblInExDirection, 1);
  EXPECT_EQ(s.GblInExSource, 1);
  EXPECT_EQ(s.GblInExFilename, " in.qzd ");  // as typed
}

TEST_F(DialogTest, AddressBookGreysOutThePathButOkStillTakesIt) {
  OnDialog([](frmImportExport& d) {
    d.txtInFileName->Type("kept.qzd");
    // Option4 and Option5 exclude each other. The path box and its Browse button follow them, but
    // the typed text is kept.
    d.Option4->Select();
    EXPECT_FALSE(d.Option5->value());
    EXPECT_FALSE(d.txtInFileName->enabled());
    EXPECT_FALSE(d.Command3->enabled());
    d.Option5->Select();
    EXPECT_TRUE(d.txtInFileName->enabled());
    EXPECT_TRUE(d.Command3->enabled());
    d.Option4->Select();
    d.Command2->Click();
  });
  frmImportExport(s).ShowMe();
  EXPECT_EQ(s.GblInExDirection, 1);
  EXPECT_EQ(s.GblInExSource, 2);
  // Greyed out or not, the path is passed on, so a reader of the state has to look at the source
  // before using it.
  EXPECT_EQ(s.GblInExFilename, "kept.qzd");
}

TEST_F(DialogTest, OkOnTheExportTabSendsItsPathEvenWhenEmpty) {
  // Neither 1 nor 2, so finding it again shows that Ok did not write the source.
  s.GblInExSource = 7;
  OnDialog([](frmImportExport& d) {
    // Must not leak into the result: Ok takes the path of the tab in front, here the empty one.
    d.txtInFileName->Type("ignored.qzd");
    d.TabStrip1->ClickTab(1);
    EXPECT_FALSE(d.Frame1->IsShown());
    EXPECT_TRUE(d.Frame2->IsShown());
    EXPECT_EQ(d.Label1->caption(), "File Name");
    d.Command2->Click();
  });
  frmImportExport(s).ShowMe();
  EXPECT_EQ(s.GblInExDirection, 2);
  EXPECT_EQ(s.GblInExFilename, "");
  EXPECT_EQ(s.GblInExSource, 7);  // written only on the Import tab
}

TEST_F(DialogTest, CancelAndTheCloseBoxBothGiveUp) {
  OnDialog([](frmImportExport& d) { d.Command1->Click(); });
  frmImportExport(s).ShowMe();
  EXPECT_TRUE(s.GblInExCancelled);
  // No script: the scripted Ui presses the close box.
  frmImportExport(s).ShowMe();
  // Not left over from the first showing, since opening the dialog sets the flag to false.
  EXPECT_TRUE(s.GblInExCancelled);
}

TEST_F(DialogTest, BrowseFillsThePathAndACancelledDialogKeepsIt) {
  // One answer for each Browse click, in order; nullopt stands for a file dialog the user
  // cancelled.
  env.ui.QueueFileName("/chosen/in.qzd");
  env.ui.QueueFileName(std::nullopt);
  env.ui.QueueFileName("/chosen/out.qzd");
  env.ui.QueueFileName(std::nullopt);
  OnDialog([](frmImportExport& d) {
    d.Command3->Click();
    EXPECT_EQ(d.txtInFileName->text(), "/chosen/in.qzd");
    d.Command3->Click();
    EXPECT_EQ(d.txtInFileName->text(), "/chosen/in.qzd");
    d.TabStrip1->ClickTab(1);
    d.Command5->Click();
    EXPECT_EQ(d.txtOutFileName->text(), "/chosen/out.qzd");
    d.Command5->Click();
    EXPECT_EQ(d.txtOutFileName->text(), "/chosen/out.qzd");
  });
  frmImportExport(s).ShowMe();
  // Stops the test here on a wrong count, since the lines below index into the list.
  ASSERT_EQ(env.ui.file_dialogs.size(), 4u);
  EXPECT_EQ(env.ui.file_dialogs[0].mode, FileDialogMode::kOpen);
  // Entries 0 and 1 come from the Import tab, 2 and 3 from the Export tab.
  EXPECT_EQ(env.ui.file_dialogs[2].mode, FileDialogMode::kSave);
  for (const auto& call : env.ui.file_dialogs) EXPECT_EQ(call.filter, "Quenzil Data (*.qzd)|*.qzd");
}

}  // namespace
}  // namespace qz::test
