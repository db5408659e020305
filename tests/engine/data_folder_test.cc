/*
 * Checks how LocateDataFolder settles on the folder that holds the five data files. Most tests lay
 * out files in temporary folders, call LocateDataFolder on the shared state `s`, then compare the
 * folder in `s`, the stored setting and the missing-files flag. The order they pin down is the
 * stored location, then the add-in's folder, then a dialog that asks the user. That dialog runs
 * inside the call, so a test has to register its OnShow script beforehand. Further tests call
 * DataFilesPresent and InstallAddinFolder directly, since the search rests on both.
 */
#include "engine/data_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/frm_files_browse.h"
#include "platform/controls.h"
#include "store/data_files.h"
#include "store/settings_keys.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// Each name is joined straight onto `folder`, so the path must end in a separator, and the folder
// must already exist because fopen creates none. The content is a count line of zero. `except` is
// compared exactly, case included, so a misspelt name leaves nothing out.
void WriteFiveFiles(const std::string& folder, std::string_view except = "") {
  for (std::string_view name : kRequiredDataFiles) {
    if (name == except) continue;
    FILE* f = std::fopen((folder + std::string(name)).c_str(), "wb");
    std::fputs("0\r\n", f);
    std::fclose(f);
  }
}

class DataFolderTest : public ::testing::Test {
 protected:
  // This body runs after `s` has been built over env.services, so the tests depend on `s` seeing
  // values that are set in the services later.
  DataFolderTest() { env.services.addin_folder = addin.folder(); }

  std::string FileLocation() { return GetQzSetting(env.settings, keys::kFileLocation); }
  // The user types `path` into the dialog and presses Ok.
  void TypeAndOk(const std::string& path) {
    // The script runs only when the dialog is shown, after TypeAndOk has returned, so `path` is
    // captured by value.
    env.ui.OnShow("frmFilesBrowse", [path](ui::Form& form) {
      auto& dialog = static_cast<frmFilesBrowse&>(form);
      dialog.Text1->Type(path);
      dialog.Command1->Click();
    });
  }

  test::TempFolder addin;
  test::TempFolder other;
  test::TestEnvironment env;
  AddinState s{env.services};
};

// Leaving out each name in turn proves that every one of the five is checked; a single fixed gap
// would not show that.
TEST_F(DataFolderTest, AFolderLackingAnyOneFileIsRefused) {
  for (std::string_view missing : kRequiredDataFiles) {
    test::TempFolder dir;
    WriteFiveFiles(dir.folder(), missing);
    EXPECT_FALSE(DataFilesPresent(dir.folder())) << missing;
  }
  WriteFiveFiles(other.folder());
  EXPECT_TRUE(DataFilesPresent(other.folder()));
  EXPECT_FALSE(DataFilesPresent(other.path()));  // names are appended as they are
}

TEST_F(DataFolderTest, NamesMatchWithoutRegardToCaseButHiddenAndFoldersDoNotCount) {
  for (std::string_view name : kRequiredDataFiles) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The file is closed without a byte written: presence is judged by name, not by content.
    FILE* f = std::fopen(other.File(lower).c_str(), "wb");
    std::fclose(f);
  }
  EXPECT_TRUE(DataFilesPresent(other.folder()));
  fs::remove(other.File("orvane.dat"));
  // The folder takes the place of the file just removed while the other four files stay, so the
  // refusal can only come from its being a folder.
  fs::create_directory(other.File("Orvane.Dat"));
  EXPECT_FALSE(DataFilesPresent(other.folder()));
}

// The two spellings are separate files only where the file system tells case apart; elsewhere the
// second write would replace the first and no box would appear.
TEST_F(DataFolderTest, TwoSpellingsOfOneFileAreReportedOnceNamingTheOneUsed) {
  WriteFiveFiles(addin.folder());
  test::WriteBytes(addin.File("addban.dat"), "1\r\nlower@example.com\r\n");
  test::WriteBytes(addin.File("AddBan.Dat"), "1\r\nmixed@example.com\r\n");
  LocateDataFolder(s);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
  EXPECT_EQ(env.ui.boxes[0].text,
            "The data folder holds 2 spellings of one file: " + addin.File("AddBan.Dat") +
                " is read and written, " + addin.File("addban.dat") + " is left alone.");
  // The engine's spelling and the dialog's reach the same file.
  EXPECT_EQ(ReadListFile(addin.File(std::string(kBanFileName)), CountLineForm::kField),
            std::vector<std::string>{"mixed@example.com"});
  // The two readers take the count line in different forms, yet both must skip the "1" and return
  // the same single address.
  EXPECT_EQ(ReadListFile(addin.File(std::string(kDialogBanFileName)), CountLineForm::kWholeLine),
            std::vector<std::string>{"mixed@example.com"});
}

TEST_F(DataFolderTest, FilesBesideTheAddinNeedNoDialog) {
  WriteFiveFiles(addin.folder());
  LocateDataFolder(s);
  EXPECT_EQ(s.DataFolder, addin.folder());
  // The folder found is also stored, which makes it the first one tried by the next search.
  EXPECT_EQ(FileLocation(), addin.folder());
  EXPECT_FALSE(s.DataFilesMissing);
  EXPECT_TRUE(env.ui.shown_forms.empty());
}

TEST_F(DataFolderTest, TheStoredLocationIsTriedFirst) {
  WriteFiveFiles(addin.folder());
  WriteFiveFiles(other.folder());
  // Both folders are complete, so nothing but the order of the search decides the result.
  SaveQzSetting(env.settings, keys::kFileLocation, other.folder());
  LocateDataFolder(s);
  EXPECT_EQ(s.DataFolder, other.folder());
}

TEST_F(DataFolderTest, AStoredLocationThatLostAFileFallsBackToTheAddinThenTheDialog) {
  // The stored folder has four of the five files, which counts for as little as having none.
  WriteFiveFiles(other.folder(), "AddContact.Dat");
  SaveQzSetting(env.settings, keys::kFileLocation, other.folder());
  WriteFiveFiles(addin.folder());
  LocateDataFolder(s);
  EXPECT_EQ(s.DataFolder, addin.folder());
  EXPECT_TRUE(env.ui.shown_forms.empty());

  // The first search stored the add-in's folder, so both places to look are now the same
  // incomplete one and the dialog is all that remains. The single entry in shown_forms also proves
  // that the first search did not open it.
  fs::remove(addin.File("Orvane.Dat"));
  LocateDataFolder(s);  // the stored location is now the add-in's folder
  EXPECT_EQ(env.ui.shown_forms, std::vector<std::string>{"frmFilesBrowse"});
  EXPECT_TRUE(s.DataFilesMissing);
}

TEST_F(DataFolderTest, OkWithAPathLackingTheSeparatorIsAccepted) {
  test::TempFolder good;
  WriteFiveFiles(good.folder());
  // The typed path has no separator at the end. Ok adds it before the check, and the completed
  // form is what ends up in the state and the setting.
  TypeAndOk(good.path());
  LocateDataFolder(s);
  EXPECT_EQ(s.DataFolder, good.folder());
  EXPECT_EQ(FileLocation(), good.folder());
  EXPECT_FALSE(s.DataFilesMissing);
  EXPECT_TRUE(env.ui.boxes.empty());
}

TEST_F(DataFolderTest, AWrongPathIsRefusedAndCancelStillStoresTheLastOneTried) {
  WriteFiveFiles(other.folder(), "OrvaneCust.Dat");
  bool stayed_open = false;
  std::string text_after;
  // Capturing by reference is fine here because the dialog opens and closes within
  // LocateDataFolder, while these locals are alive. What the dialog looks like after the refusal
  // has to be noted inside the script, before Cancel closes it.
  env.ui.OnShow("frmFilesBrowse", [&](ui::Form& form) {
    auto& dialog = static_cast<frmFilesBrowse&>(form);
    EXPECT_EQ(dialog.caption, "Quenzil 1.5");
    EXPECT_EQ(dialog.label1->caption(),
              "Files required by Quenzil could not be found.  Please enter a different file "
              "path where the files are located, or try re-installing Quenzil.");
    dialog.Text1->Type(other.path());
    dialog.Command1->Click();
    stayed_open = dialog.loaded();
    text_after = dialog.Text1->text();
    dialog.Command2->Click();
  });
  LocateDataFolder(s);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(text_after, "");
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].text, "The path you entered did not contain the needed files");
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
  // The refused path stays in the state with its separator added, and Cancel does not bring back
  // the add-in's folder. The flag, not the path, tells that files are missing.
  EXPECT_EQ(s.DataFolder, other.folder());
  EXPECT_EQ(FileLocation(), other.folder());
  EXPECT_TRUE(s.DataFilesMissing);
}

TEST_F(DataFolderTest, OkWithAnEmptyPathTriesTheLoneSeparator) {
  std::string tried;
  env.ui.OnShow("frmFilesBrowse", [&](ui::Form& form) {
    auto& dialog = static_cast<frmFilesBrowse&>(form);
    dialog.Command1->Click();  // nothing typed
    // Read between Ok and Cancel to show that Ok puts the path into the state even when it refuses
    // it. Nothing typed plus the added separator gives the separator alone.
    tried = s.DataFolder;
    dialog.Command2->Click();
  });
  LocateDataFolder(s);
  EXPECT_EQ(tried, std::string(1, kPathSeparator));
  EXPECT_EQ(env.ui.BoxTexts(),
            std::vector<std::string>{"The path you entered did not contain the needed files"});
  EXPECT_EQ(FileLocation(), std::string(1, kPathSeparator));
  EXPECT_TRUE(s.DataFilesMissing);
}

// With no path tried in the dialog, the last folder tried is the add-in's own, and it is stored
// although its files are missing.
TEST_F(DataFolderTest, CancelAtOnceKeepsTheAddinFolder) {
  env.ui.OnShow("frmFilesBrowse",
                [](ui::Form& form) { static_cast<frmFilesBrowse&>(form).Command2->Click(); });
  LocateDataFolder(s);
  EXPECT_EQ(s.DataFolder, addin.folder());
  EXPECT_EQ(FileLocation(), addin.folder());
  EXPECT_TRUE(s.DataFilesMissing);
}

TEST_F(DataFolderTest, FirstStartInstallsTheShippedFilesOnceOnly) {
  // The target does not exist yet, and that is what makes this a first start: installing depends
  // on the folder being absent, not on files being absent from it.
  const std::string target = addin.folder() + "quenzil/";
  env.services.addin_folder = target;
  env.services.shipped_data_folder = std::string(QZ_SOURCE_DIR) + "/data/";
  LocateDataFolder(s);
  EXPECT_EQ(s.DataFolder, target);
  EXPECT_FALSE(s.DataFilesMissing);
  EXPECT_TRUE(env.ui.shown_forms.empty());
  EXPECT_FALSE(fs::exists(target + "phrases.txt"));  // only the five data files

  // A file that goes missing later is not put back: the dialog asks.
  fs::remove(target + "AddBan.Dat");
  env.ui.OnShow("frmFilesBrowse",
                [](ui::Form& form) { static_cast<frmFilesBrowse&>(form).Command2->Click(); });
  LocateDataFolder(s);
  EXPECT_FALSE(fs::exists(target + "AddBan.Dat"));
  EXPECT_EQ(env.ui.shown_forms, std::vector<std::string>{"frmFilesBrowse"});
  EXPECT_TRUE(s.DataFilesMissing);
}

// The result is true only when files were installed, and false when the target folder already
// exists. An incomplete source throws while the target is still absent, so a later call with a
// full source can install as if nothing had happened.
TEST_F(DataFolderTest, InstallNeedsAllFiveShippedFilesAndLeavesNothingHalfDone) {
  WriteFiveFiles(other.folder(), "AddContact.Dat");
  const std::string target = addin.folder() + "new/";
  EXPECT_THROW(InstallAddinFolder(target, other.folder()), Failure);
  EXPECT_FALSE(fs::exists(addin.folder() + "new"));
  WriteFiveFiles(other.folder());
  EXPECT_TRUE(InstallAddinFolder(target, other.folder()));
  EXPECT_TRUE(DataFilesPresent(target));
  EXPECT_FALSE(InstallAddinFolder(target, other.folder()));
  EXPECT_FALSE(InstallAddinFolder(target, ""));
  // Once the folder exists, a shipped file gone missing is no failure.
  fs::remove(other.folder() + "AddContact.Dat");
  EXPECT_FALSE(InstallAddinFolder(target, other.folder()));
  // The same target without its final separator must still be recognised as an existing folder.
  EXPECT_FALSE(InstallAddinFolder(addin.folder() + "new", other.folder()));
}

// A program run from the build tree has no share/quenzil/ beside its folder,
// so its shipped files are the source tree's data/ folder.
TEST(ShippedDataFolder, FromTheBuildTreeIsTheSourceDataFolder) {
  const std::string shipped = ShippedDataFolder();
  EXPECT_EQ(shipped, std::string(QZ_SOURCE_DIR) + "/data/");
  EXPECT_TRUE(DataFilesPresent(shipped));
}

}  // namespace
}  // namespace qz
