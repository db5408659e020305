// The Settings dialog's three "Import / Export" buttons, as the user meets
// them: the dialog loaded from its data files, the buttons clicked on their
// pages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "import_export_fixture.h"
#include "ui/settings/frm_settings.h"

namespace qz::test {
namespace {

using Texts = std::vector<std::string>;

class SettingsButtonsTest : public ImportExportTest {
 protected:
  // The dialog member is built before this body runs. That is early enough only because the data
  // files are read when the dialog is shown, not when it is constructed.
  SettingsButtonsTest() {
    s.DataFolder = tmp.folder();
    // The first line of a data file is the number of entries that follow. Exported files have no
    // such line for addresses.
    WriteBytes("addban.dat", CrLf({"1", "spam@example.com"}));
    WriteBytes("addallow.dat", CrLf({"0"}));
    // Two filters: the first opening numbers them 1 and 2.
    WriteBytes("OrvaneCust.Dat", CrLf({"2", "one", "1", "1", "two", "2", "2"}));
  }

  // Opens the Settings dialog and runs `script` in it as the user.
  void Open(const std::function<void(frmSettings&)>& script) {
    // The script is captured by value because it is called later, from inside ShowModal(). The
    // cast holds since the hook is registered for this form's name only.
    env.ui.OnShow("frmSettings",
                  [script](ui::Form& form) { script(static_cast<frmSettings&>(form)); });
    dialog.ShowModal();
  }

  static void AddFilterByHand(frmSettings& d, const std::string& text) {
    d.txtFilterText->Type(text);
    d.Command10->Click();
  }

  // Only nodes without a parent are filters. Their category and weight nodes hang below them with
  // keys ending in "b" and "c".
  static std::vector<std::string> FilterKeys(const frmSettings& d) {
    std::vector<std::string> keys;
    for (const ui::TreeNode* node : d.TreeView1->nodes()) {
      if (node->parent() == nullptr) keys.push_back(node->key());
    }
    return keys;
  }

  frmSettings dialog{s};
};

TEST_F(SettingsButtonsTest, BannedPageExportsItsOwnList) {
  // Queued before the Settings dialog opens, because the button inside it opens the second dialog
  // at once.
  ChooseExport(Path("banned.qzd"));
  Open([](frmSettings& d) { d.Command13->Click(); });
  EXPECT_EQ(ReadBytes("banned.qzd"), CrLf({"spam@example.com"}));
  EXPECT_EQ(Boxes(), Texts{"Done Exporting File"});
}

TEST_F(SettingsButtonsTest, AllowedPageImportsTheAddressBookIntoItsOwnList) {
  env.contacts->AddContact({"Ann", "ann@example.com"});
  ChooseAddressBook();
  Open([](frmSettings& d) {
    d.Command14->Click();
    EXPECT_EQ(d.lstAllowed->items(), Texts{"ann@example.com"});
    EXPECT_EQ(d.lstBanned->items(), Texts{"spam@example.com"});
  });
  EXPECT_EQ(Boxes(), Texts{"Done Importing From Address Book"});
}

TEST_F(SettingsButtonsTest, ImportedFiltersAreNumberedApartFromTheAddButton) {
  WriteBytes("new.qzd", CrLf({"1", "imported", "3", "2"}));
  ChooseImportFile(Path("new.qzd"));
  Open([](frmSettings& d) {
    d.Command16->Click();
    // The import numbers from the node count: two filters make six nodes, so the new one gets 7.
    EXPECT_EQ(FilterKeys(d), (Texts{"1a", "2a", "7a"}));
    EXPECT_EQ(d.TreeView1->Find("7b")->text(), "Category: Adult Content");
    // The counter stands at 2 after loading, so p to s take 3 to 6. For t the number 7 is taken,
    // and it jumps by ten to 17.
    for (const char* text : {"p", "q", "r", "s", "t"}) AddFilterByHand(d, text);
    EXPECT_EQ(FilterKeys(d), (Texts{"1a", "2a", "7a", "3a", "4a", "5a", "6a", "17a"}));
    EXPECT_EQ(d.FilterKeyCounter, 17);
  });
  // Unlike a list import, a filter import that works shows no message.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsButtonsTest, ExportOfNoFiltersSaysSoAfterTheDialogCloses) {
  // Replaces the constructor's two filters, which works because the dialog has not been opened
  // yet.
  WriteBytes("OrvaneCust.Dat", CrLf({"0"}));
  ChooseExport(Path("filters.qzd"));
  Open([this](frmSettings& d) {
    d.Command16->Click();
    EXPECT_EQ(env.ui.shown_forms.back(), "frmImportExport");
  });
  EXPECT_EQ(Boxes(), Texts{"There Are No Filters To Export"});
  EXPECT_FALSE(Exists("filters.qzd"));
}

}  // namespace
}  // namespace qz::test
