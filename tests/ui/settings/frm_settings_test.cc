// The dialog as a whole: opening, pages, help, Cancel, Ok, and the failures
// of loading and saving.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/verdict.h"
#include "platform/text.h"
#include "settings_fixture.h"

namespace qz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Ten zeros, 26 letters and 6 digits make 42 characters. The label shows the last 32, which start
// exactly at "A", so a cut at the wrong place is easy to see.
const std::string kLongId = "0000000000ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

TEST_F(SettingsDialogTest, OpensOnGeneralWithEveryPageFilledFromStoreAndFiles) {
  // Seven different values, so a slider that was filled from another category's key would show.
  const std::vector<std::string> weights = {"1", "2", "3", "4", "6", "7", "8"};
  for (size_t i = 0; i < weights.size(); ++i) {
    Set("Weights",
        std::vector<std::string>{"General", "Casino", "Adult", "Money", "Free", "Debt",
                                 "Personal"}[i],
        weights[i]);
  }
  // Four of the six options are stored. MoveToDeletedItems and MoveBanned stay absent and must
  // read as 0.
  Set("Settings", "MarkUnread", "1");
  Set("Settings", "ShowDialog", "1");
  Set("Settings", "ScanOnOpen", "1");
  Set("Settings", "MoveAllowed", "1");
  WriteDataFile("AddBan.Dat", {"2", "spam@example.com", "  *@junk.example  "});
  // The blanks around the count do no harm: it still reads as 1.
  WriteDataFile("AddAllow.Dat", {" 1 ", "friend@example.org"});
  WriteFilters({{"cheap pills", "7", "3"}, {"casino bonus", "2", "1"}});
  s.JunkMailID = kLongId;

  Open([&](frmSettings& d) {
    EXPECT_EQ(d.caption, "Quenzil 1.5");
    ASSERT_EQ(d.TabStrip1->TabCount(), 6);
    EXPECT_EQ(d.TabStrip1->TabCaption(5), "Help");
    EXPECT_TRUE(d.Frame6->IsShown());
    // The pages lie exactly on top of one another, so the visible one is decided by showing and
    // hiding, never by position.
    for (ui::Frame* page : {d.Frame3, d.Frame7, d.Frame4, d.Frame5, d.Frame16}) {
      EXPECT_FALSE(page->IsShown()) << page->name();
      EXPECT_EQ(page->geometry().top, d.Frame6->geometry().top) << page->name();
      EXPECT_EQ(page->geometry().left, d.Frame6->geometry().left) << page->name();
      EXPECT_EQ(page->geometry().width, d.Frame6->geometry().width) << page->name();
      EXPECT_EQ(page->geometry().height, d.Frame6->geometry().height) << page->name();
    }
    EXPECT_EQ(d.Command1->caption(), "Ok");
    EXPECT_EQ(d.Command2->caption(), "Cancel");

    EXPECT_EQ(d.Label41->caption(), "Current Folder Name: Junk Mail");
    // Expects the tail of the ID, from character 11 on.
    EXPECT_EQ(d.Label42->caption(), "Current Folder ID: " + kLongId.substr(kLongId.size() - 32));
    EXPECT_EQ(d.Label36->caption(), "Version: 1.5.358");

    EXPECT_EQ(d.Check1->value(), 1);
    EXPECT_EQ(d.Check2->value(), 0);
    EXPECT_EQ(d.Check3->value(), 1);
    EXPECT_EQ(d.Check4->value(), 1);
    // Hidden from the user, yet it is loaded with the stored ScanOnOpen value like the visible
    // options.
    EXPECT_FALSE(d.Check4->visible());
    EXPECT_EQ(d.Check5->value(), 0);
    EXPECT_EQ(d.Check6->value(), 1);
    EXPECT_THAT(d.lstFolders->items(), ElementsAre("Personal Folders", "Archive"));
    // No default folder is stored, so the first store is selected.
    EXPECT_EQ(d.lstFolders->list_index(), 0);

    std::vector<std::string> shown;
    // Listed in the same order as the keys were set above, so the collected values can be compared
    // with the weights as a whole.
    for (ui::Slider* slider : {d.sldrGeneral, d.sldrCasino, d.sldrAdult, d.sldrMoney, d.sldrFree,
                               d.sldrDebt, d.sldrPersonal}) {
      EXPECT_EQ(slider->min, 0);
      EXPECT_EQ(slider->max, 10);
      shown.push_back(Decimal(slider->value()));
    }
    EXPECT_EQ(shown, weights);
    auto* debt_label = static_cast<ui::Label*>(d.Find("lblDebt"));
    // Stops before a null pointer is used. Inside this lambda a failed ASSERT leaves only the
    // lambda, and the checks after Open() still run.
    ASSERT_NE(debt_label, nullptr);
    EXPECT_EQ(debt_label->caption(), "Debt / Finance");

    EXPECT_EQ(d.Combo1->text(), "General Junkmail");
    EXPECT_EQ(d.Combo1->ListCount(), 7);
    EXPECT_EQ(d.Combo2->text(), "1");
    EXPECT_EQ(d.txtFilterText->max_length, 45);
    EXPECT_THAT(Keys(d), ElementsAre("1a", "1b", "1c", "2a", "2b", "2c"));
    // Category "7" of the file is the seventh name and "2" the second. Each filter is followed
    // directly by its category and weight.
    EXPECT_THAT(Texts(d), ElementsAre("cheap pills", "Category: Personal / Health", "Weight: 3",
                                      "casino bonus", "Category: Casino Ads", "Weight: 1"));
    EXPECT_EQ(d.TreeView1->Node(2).parent(), &d.TreeView1->Node(1));

    // List lines are taken exactly as read; no entry is selected.
    EXPECT_THAT(d.lstBanned->items(), ElementsAre("spam@example.com", "  *@junk.example  "));
    EXPECT_THAT(d.lstAllowed->items(), ElementsAre("friend@example.org"));
    EXPECT_EQ(d.lstBanned->list_index(), -1);
    EXPECT_EQ(d.txtBanned->text(), "");
    d.Command2->Click();
  });
  EXPECT_THAT(ui.boxes, IsEmpty());
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmSettings"));
}

TEST_F(SettingsDialogTest, EachTabShowsItsOwnPageAndReopeningStartsOnGeneral) {
  Open([&](frmSettings& d) {
    const std::vector<ui::Frame*> pages = {d.Frame6, d.Frame3, d.Frame7,
                                           d.Frame4, d.Frame5, d.Frame16};
    // Jumps forward and back, and ends on a page other than General so that the second opening has
    // something to reset.
    for (int tab : {3, 5, 1, 2, 4, 0, 2}) {
      d.TabStrip1->ClickTab(tab);
      for (int page = 0; page < 6; ++page) {
        // Checks all six pages after each click, so a page that was left visible below the new one
        // is found as well.
        EXPECT_EQ(pages[page]->IsShown(), page == tab) << "tab " << tab << " page " << page;
      }
    }
    EXPECT_TRUE(d.Frame7->IsShown());
    d.Command2->Click();
  });
  Open([&](frmSettings& d) {
    EXPECT_TRUE(d.Frame6->IsShown());
    EXPECT_FALSE(d.Frame7->IsShown());
  });
}

TEST_F(SettingsDialogTest, HelpLinksOpenPagesBelowTheConfiguredWebAddress) {
  struct Case {
    const char* stored;  // nullptr: absent
    std::string base;
  };
  // A web address loses its outer blanks and gains a closing slash if it has none. Any other kind
  // of value, or none, gives the built-in address.
  const Case cases[] = {
      {nullptr, "https://help.quenzil.invalid/"},
      {"https://docs.example.org/quenzil/", "https://docs.example.org/quenzil/"},
      {"  http://intranet.example/help  ", "http://intranet.example/help/"},
      {"file:///etc/passwd", "https://help.quenzil.invalid/"},
      {"--help", "https://help.quenzil.invalid/"},
  };
  for (const Case& c : cases) {
    // The absent case has to be first, because a value set by one case stays stored for the next.
    if (c.stored != nullptr) Set("Settings", "HelpBaseAddress", c.stored);
    shell.opened.clear();
    Open([&](frmSettings& d) {
      d.TabStrip1->ClickTab(5);
      EXPECT_EQ(d.Label34->caption(),
                "Click on one of the below categories of help (Note: You must be connected to "
                "the internet)");
      d.Label31->Click();
      d.Label32->Click();
    });
    // The links must open in the order in which they were clicked, both below the same base
    // address.
    EXPECT_THAT(shell.opened,
                ElementsAre(c.base + "support.html#support", c.base + "support.html#faq"))
        << (c.stored ? c.stored : "(absent)");
  }
  EXPECT_THAT(ui.boxes, IsEmpty());
}

// Edits every page the way a user would: a weight, an option, both lists, a
// filter, the inbox and the junk folder.
void EditEverything(frmSettings& d) {
  // Moved away from the stored 0, so a save that was not wanted would show.
  d.sldrGeneral->set_value(9);
  d.Check1->Toggle();
  d.txtBanned->Type("bad@example.com");
  d.Command3->Click();
  d.txtAllowed->Type("good@example.com");
  d.Command5->Click();
  // Position 6 is Personal / Health and position 2 is weight 3, which the file will hold as "7"
  // and "3".
  AddFilter(d, "cheap pills", 6, 2);
  // The second row is the Archive store. The row selected here is what Ok saves as the default
  // folder.
  d.lstFolders->ClickItem(1);
  // Takes the session's current folder as the new junk folder, so the caller has to set
  // CurrentFolderName and CurrentFolderID first.
  d.Command15->Click();
}

TEST_F(SettingsDialogTest, CancelAndTheCloseBoxWriteNothing) {
  // The folder that EditEverything() will pick for junk. It differs from the present one, so the
  // pick counts as a change.
  s.CurrentFolderName = deleted->name();
  s.CurrentFolderID = deleted->entry_id();
  const std::string files_before =
      DataFileBytes("OrvaneCust.Dat") + DataFileBytes("AddBan.Dat") + DataFileBytes("AddAllow.Dat");
  // The same dialog is opened twice, and nothing from the first round may have been written by the
  // time the second begins.
  for (bool use_close_box : {false, true}) {
    Open([&](frmSettings& d) {
      EditEverything(d);
      // Makes sure that there really was an edit to throw away.
      EXPECT_TRUE(d.JunkFolderChanged);
      if (use_close_box) {
        d.CloseBox();
      } else {
        d.Command2->Click();
      }
      EXPECT_FALSE(d.loaded());
    });
  }
  EXPECT_THAT(Writes(), IsEmpty());
  EXPECT_EQ(
      DataFileBytes("OrvaneCust.Dat") + DataFileBytes("AddBan.Dat") + DataFileBytes("AddAllow.Dat"),
      files_before);
  // The choice of junk folder lives in the dialog until Ok. The session must still have the old ID
  // and the old folder object.
  EXPECT_EQ(s.JunkMailID, junk->entry_id());
  EXPECT_EQ(s.JunkMailFolder, host::Ref<host::MAPIFolder>(junk));
  EXPECT_THAT(ui.boxes, IsEmpty());
}

TEST_F(SettingsDialogTest, OkAnsweredNoWritesNothingAndKeepsTheDialogOpenWithItsEdits) {
  s.CurrentFolderName = deleted->name();
  s.CurrentFolderID = deleted->entry_id();
  Open([&](frmSettings& d) {
    EditEverything(d);
    // Queued before the click, because the question is asked and answered inside it.
    ui.QueueAnswer(MsgBoxResult::kNo);
    d.Command1->Click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Are you sure you want to save your settings?");
    EXPECT_EQ(ui.boxes[0].title, "Warning");
    EXPECT_EQ(ui.boxes[0].buttons, MsgBoxButtons::kYesNo);
    EXPECT_TRUE(d.loaded());
    // The pending edits survive the "No", so the user can go on editing or press Ok again.
    EXPECT_TRUE(d.JunkFolderChanged);
    EXPECT_EQ(d.sldrGeneral->value(), 9);
    EXPECT_EQ(d.TreeView1->Count(), 3);
    // Leaves by Cancel, so the checks below cover both the refused Ok and the closing after it.
    d.Command2->Click();
  });
  EXPECT_THAT(Writes(), IsEmpty());
  EXPECT_THAT(ReadDataFile("OrvaneCust.Dat"), ElementsAre("0"));
  EXPECT_EQ(s.JunkMailName, "Junk Mail");
}

TEST_F(SettingsDialogTest, OkAnsweredYesWritesEveryKeyAndFileInOrderAndReopensWithTheEdits) {
  s.CurrentFolderName = deleted->name();
  s.CurrentFolderID = deleted->entry_id();
  // At each settings write: the first lines of the three files the dialog
  // rewrites, so the order of keys and files shows together.
  settings.note = [&] {
    // The first line of each file is its count. "000" means that none was saved yet, "100" that
    // the filters were, and "111" that both lists were too.
    return ReadDataFile("OrvaneCust.Dat")[0] + ReadDataFile("AddBan.Dat")[0] +
           ReadDataFile("AddAllow.Dat")[0];
  };
  Open([&](frmSettings& d) {
    EditEverything(d);
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
    // After a "Yes" without errors the dialog closes by itself.
    EXPECT_FALSE(d.loaded());
  });
  const std::string deleted_id = deleted->entry_id();
  EXPECT_THAT(
      Writes(),
      ElementsAre("Settings/JunkMailID=" + deleted_id, "Settings/JunkMailName=Deleted Items",
                  "Weights/General=9", "Weights/Casino=0", "Weights/Adult=0", "Weights/Money=0",
                  "Weights/Free=0", "Weights/Debt=0", "Weights/Personal=0", "Settings/MarkUnread=1",
                  "Settings/MoveToDeletedItems=0", "Settings/ShowDialog=0", "Settings/ScanOnOpen=0",
                  "Settings/MoveBanned=0", "Settings/MoveAllowed=0",
                  "Settings/DefaultFolderName=Archive"));
  // Sixteen writes in all. The two junk folder keys come before any file, then the filters are
  // saved, then seven weights and six options are written, then both lists, and the default folder
  // comes last.
  std::vector<std::string> expected_notes = {"000", "000"};
  expected_notes.insert(expected_notes.end(), 13, "100");
  expected_notes.push_back("111");
  EXPECT_THAT(settings.notes, ElementsAreArray(expected_notes));
  // The category position 6 is saved as number 7, and the count line says one filter.
  EXPECT_THAT(ReadDataFile("OrvaneCust.Dat"), ElementsAre("1", "cheap pills", "7", "3"));
  EXPECT_THAT(ReadDataFile("AddBan.Dat"), ElementsAre("1", "bad@example.com"));
  EXPECT_THAT(ReadDataFile("AddAllow.Dat"), ElementsAre("1", "good@example.com"));
  // The engine state that depends on the settings.
  EXPECT_EQ(s.JunkMailName, "Deleted Items");
  EXPECT_EQ(s.JunkMailID, deleted_id);
  EXPECT_EQ(s.JunkMailFolder->EntryID(), deleted_id);
  // Archive, the new default, is the second store, and stores are counted from 1.
  EXPECT_EQ(s.InboxStoreIndex, 2);
  // Two phrases are there without any custom filter, so the new one is the third, at index 2. Its
  // text is held in capitals.
  ASSERT_EQ(s.PhraseCount, 3);
  EXPECT_EQ(s.PhraseTable[2].Phrase, "CHEAP PILLS");
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("Are you sure you want to save your settings?"));

  settings.note = nullptr;
  Open([&](frmSettings& d) {
    // A saved change is no longer pending, so the next opening starts with the flag cleared.
    EXPECT_FALSE(d.JunkFolderChanged);
    EXPECT_EQ(d.Label41->caption(), "Current Folder Name: Deleted Items");
    EXPECT_EQ(d.sldrGeneral->value(), 9);
    EXPECT_EQ(d.Check1->value(), 1);
    EXPECT_THAT(d.lstBanned->items(), ElementsAre("bad@example.com"));
    EXPECT_THAT(d.lstAllowed->items(), ElementsAre("good@example.com"));
    EXPECT_EQ(d.lstFolders->list_index(), 1);
    // Number 1 went to the filter added by hand in the first opening. The counter goes on, so the
    // same filter is loaded as 2.
    EXPECT_THAT(Keys(d), ElementsAre("2a", "2b", "2c"));
    EXPECT_THAT(Texts(d), ElementsAre("cheap pills", "Category: Personal / Health", "Weight: 3"));
  });
}

TEST_F(SettingsDialogTest, SavingAnUntouchedDialogRewritesAllButTheJunkFolderKeys) {
  Open([&](frmSettings& d) {
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  // The junk folder keys are written only after a new folder was picked. All other keys are
  // written even when their value is unchanged.
  EXPECT_THAT(
      Writes(),
      ElementsAre("Weights/General=0", "Weights/Casino=0", "Weights/Adult=0", "Weights/Money=0",
                  "Weights/Free=0", "Weights/Debt=0", "Weights/Personal=0", "Settings/MarkUnread=0",
                  "Settings/MoveToDeletedItems=0", "Settings/ShowDialog=0", "Settings/ScanOnOpen=0",
                  "Settings/MoveBanned=0", "Settings/MoveAllowed=0",
                  "Settings/DefaultFolderName=Personal Folders"));
  // An empty tree and lists showing only "No Addresses" are written as "0".
  for (const char* name : {"OrvaneCust.Dat", "AddBan.Dat", "AddAllow.Dat"}) {
    EXPECT_THAT(ReadDataFile(name), ElementsAre("0")) << name;
  }
  // With no folder picked, the session keeps the folder object it had.
  EXPECT_EQ(s.JunkMailFolder, host::Ref<host::MAPIFolder>(junk));
  EXPECT_EQ(s.InboxStoreIndex, 1);
  // The dialog's lower-case names are the same files, not new ones.
  std::vector<std::string> names;
  // On a file system that tells upper from lower case, saving under another spelling would leave a
  // second file here.
  for (const auto& entry : std::filesystem::directory_iterator(data_folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("AddAllow.Dat", "AddBan.Dat", "AddContact.Dat", "Orvane.Dat",
                                 "OrvaneCust.Dat"));
}

// Files the dialog could not read are saved over only after their old
// content has been kept beside them, so entries it never showed survive.
TEST_F(SettingsDialogTest, SavingOverAFileThatFailedToLoadKeepsItsOldContent) {
  WriteDataFile("AddBan.Dat", {"40000", "kept@example.com"});       // count out of range
  WriteDataFile("OrvaneCust.Dat", {"2", "cheap pills", "3", "2"});  // one filter short
  // The raw bytes are kept for comparison, since the copy must match the old file exactly and not
  // just in its entries.
  const std::string ban_before = DataFileBytes("AddBan.Dat");
  const std::string filters_before = DataFileBytes("OrvaneCust.Dat");
  Open([&](frmSettings& d) {
    EXPECT_EQ(BoxTextsFrom(ui).size(), 2u);  // one load failure per file
    // The count was refused before any entry was read, so the list shows its placeholder and gives
    // no sign of the address in the file.
    EXPECT_THAT(d.lstBanned->items(), ElementsAre("No Addresses"));
    d.txtBanned->Type("new@example.com");
    d.Command3->Click();
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  EXPECT_THAT(ReadDataFile("AddBan.Dat"), ElementsAre("1", "new@example.com"));
  EXPECT_EQ(DataFileBytes("AddBan.Dat.bak"), ban_before);
  // The one complete filter was loaded before the file ran out, so it is saved again, now with the
  // count 1.
  EXPECT_THAT(ReadDataFile("OrvaneCust.Dat"), ElementsAre("1", "cheap pills", "3", "2"));
  EXPECT_EQ(DataFileBytes("OrvaneCust.Dat.bak"), filters_before);
  // Files that loaded are replaced without a copy.
  EXPECT_FALSE(std::filesystem::exists(data_folder + "AddAllow.Dat.bak"));
}

TEST_F(SettingsDialogTest, SavingAFileWhoseCountLeavesLinesOutKeepsACopyAndSaysSo) {
  // The count says one, but two addresses follow. The second is never shown and would be lost by a
  // plain overwrite.
  WriteDataFile("AddBan.Dat", {"1", "shown@example.com", "by-hand@example.com"});
  WriteDataFile("AddAllow.Dat", {"none", "friend@example.com"});  // the count reads as 0
  WriteDataFile("OrvaneCust.Dat", {"1", "cheap pills", "3", "2", "by hand", "1", "1"});
  const std::string ban_before = DataFileBytes("AddBan.Dat");
  const std::string allow_before = DataFileBytes("AddAllow.Dat");
  const std::string filters_before = DataFileBytes("OrvaneCust.Dat");
  Open([&](frmSettings& d) {
    EXPECT_THAT(d.lstBanned->items(), ElementsAre("shown@example.com"));  // the count governs
    EXPECT_THAT(d.lstAllowed->items(), ElementsAre("No Addresses"));
    // Drops whatever was shown while loading, so that box 0 below is the question asked by Ok.
    ui.boxes.clear();
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  EXPECT_EQ(DataFileBytes("OrvaneCust.Dat.bak"), filters_before);
  EXPECT_EQ(DataFileBytes("AddBan.Dat.bak"), ban_before);
  EXPECT_EQ(DataFileBytes("AddAllow.Dat.bak"), allow_before);
  std::vector<std::string> notices;
  // In the order in which the files are saved, which is also the order of the notices.
  for (const char* name : {"OrvaneCust.Dat", "AddBan.Dat", "AddAllow.Dat"}) {
    notices.push_back("A copy of " + data_folder + name + " was kept as " + data_folder + name +
                      ".bak before it was written again: not all of its lines were read.");
  }
  // Starts at box 1 to leave out the question.
  EXPECT_EQ(BoxTextsFrom(ui, 1), notices);
}

// When the old content cannot be kept, the file is not replaced either.
TEST_F(SettingsDialogTest, AFileThatCannotBeKeptIsNotSavedOver) {
  WriteDataFile("AddBan.Dat", {"40000", "kept@example.com"});
  const std::string ban_before = DataFileBytes("AddBan.Dat");
  std::filesystem::create_directory(data_folder + "AddBan.Dat.bak");  // blocks the copy
  Open([&](frmSettings& d) {
    // Loading has already shown its own error for the bad count. These boxes and the question
    // after them are skipped below.
    const size_t shown = ui.boxes.size();
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
    const std::vector<std::string> texts = BoxTextsFrom(ui, shown + 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_THAT(texts[0], ::testing::StartsWith("There was a SaveSettings Error: "));
    // Step 6 of the save is the banned list. The steps are numbered in the code and reported as
    // "Line".
    EXPECT_THAT(texts[0], ::testing::EndsWith("Line: 6"));
    // A save with an error keeps the dialog open, so the entries on screen are not lost.
    EXPECT_TRUE(d.IsOpen());
  });
  EXPECT_EQ(DataFileBytes("AddBan.Dat"), ban_before);
}

TEST_F(SettingsDialogTest, AFilterAddedInTheDialogScoresInTheVeryNextVerdict) {
  // Gives the filter's category a weight. A match has to count for something before it can turn a
  // mail into junk.
  Set("Weights", "Personal", "5");
  auto mail = inbox->Deliver({.subject = "Cheap pills for you", .sender_address = "x@y.example"});
  // The same mail is judged before and after, so the new filter alone makes the difference.
  EXPECT_FALSE(IsJunkMail(s, mail));
  Open([&](frmSettings& d) {
    AddFilter(d, "cheap pills", 6, 2);
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  // Nothing between the closing and this call reloads the phrase table. Ok must have done it.
  EXPECT_TRUE(IsJunkMail(s, mail));
}

TEST_F(SettingsDialogTest, LoadingYieldsOncePerFilterAndIgnoresANestedOpening) {
  WriteFilters({{"one", "1", "1"}, {"two", "2", "2"}, {"three", "3", "3"}});
  // Would remain -1 if the posted action never ran.
  int nodes_at_second_yield = -1;
  loop.PostAtYield(2, [&] {
    nodes_at_second_yield = dialog.TreeView1->Count();
    // A nested opening has to return at once. If it loaded as well, the tree would get the filters
    // twice and the form would be shown a second time.
    dialog.ShowModal();  // the toolbar's Settings button, pressed while loading
  });
  // Yields from the fixture's own setup may already be counted, so only the difference is checked.
  const int yields_before = loop.yields();
  Open([&](frmSettings& d) { EXPECT_EQ(d.TreeView1->Count(), 9); });
  EXPECT_EQ(loop.yields() - yields_before, 3);
  // The yield comes before a filter's nodes are added: at the second one, only the first filter is
  // in the tree.
  EXPECT_EQ(nodes_at_second_yield, 3);
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmSettings"));
  EXPECT_THAT(ui.boxes, IsEmpty());
}

TEST_F(SettingsDialogTest, ASecondOkWhileThePhraseTableReloadsIsIgnored) {
  Open([&](frmSettings& d) {
    // Waits in the loop until something yields. That happens inside the first Ok, while it reloads
    // the phrases and the dialog has not closed yet.
    loop.Post([&] { d.Command1->Click(); });
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
    EXPECT_FALSE(d.loaded());
  });
  // A second Ok that was carried out would have asked the question again.
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("Are you sure you want to save your settings?"));
  // The number of phrases without any custom filter. A reload within the reload could have left
  // some of them twice.
  EXPECT_EQ(s.PhraseCount, 2);
}

// Builds the text of an error while loading. The last number is the loading step: 8 for the banned
// list, 9 for the allowed list and 12 for the filters.
std::string SettingsError(const std::string& description, int number, int line) {
  return "There was a Settings Error: " + description + "\r\nNumber: " + std::to_string(number) +
         "\r\nLine: " + std::to_string(line);
}

TEST_F(SettingsDialogTest, ABadDataFileIsReportedAndTheRestOfTheDialogStillLoads) {
  struct Case {
    const char* what;
    // Runs after three good files have been written, so each case spoils one file and leaves the
    // other two readable.
    std::function<void()> damage;
    std::vector<std::string> boxes;
    std::vector<std::string> banned;
    std::vector<std::string> allowed;
    std::vector<std::string> tree;
  };
  const std::vector<std::string> none = {"No Addresses"};
  // What was read before an error stays: a list keeps the entries so far, the tree keeps its
  // complete filters. The other files load normally in every case.
  const Case cases[] = {
      {"ban file missing",
       [&] { RemoveDataFile("AddBan.Dat"); },
       {SettingsError("File not found", 53, 8)},
       none,
       {"ok@x"},
       {"1a", "1b", "1c"}},
      {"allow file missing",
       [&] { RemoveDataFile("AddAllow.Dat"); },
       {SettingsError("File not found", 53, 9)},
       {"bad@x"},
       none,
       {"1a", "1b", "1c"}},
      {"ban file shorter than its count",
       [&] {
         // Promises three entries and holds two. Both are shown, and the error comes with the
         // attempt to read the third.
         WriteDataFile("AddBan.Dat", {"3", "a@x", "b@x"});
       },
       {SettingsError("Input past end of file", 62, 8)},
       {"a@x", "b@x"},
       {"ok@x"},
       {"1a", "1b", "1c"}},
      {"ban count not a number",
       [&] {
         // Text as a count reads as 0. That is no error, so there is no box and the address after
         // it is not shown.
         WriteDataFile("AddBan.Dat", {"many", "a@x"});
       },
       {},
       none,
       {"ok@x"},
       {"1a", "1b", "1c"}},
      {"ban count beyond 16 bits",
       [&] {
         // 40000 is above 32767, the largest signed 16-bit number, so reading stops at the count.
         WriteDataFile("AddBan.Dat", {"40000", "a@x"});
       },
       {SettingsError("Overflow", 6, 8)},
       none,
       {"ok@x"},
       {"1a", "1b", "1c"}},
      {"empty ban file",
       [&] { WriteDataFile("AddBan.Dat", {}); },
       {SettingsError("Input past end of file", 62, 8)},
       none,
       {"ok@x"},
       {"1a", "1b", "1c"}},
      {"filter file missing",
       [&] { RemoveDataFile("OrvaneCust.Dat"); },
       {SettingsError("File not found", 53, 12)},
       {"bad@x"},
       {"ok@x"},
       {}},
      {"filter file shorter than its count",
       [&] {
         // The second filter has no weight line. It is left out as a whole, so the tree never
         // holds part of a filter.
         WriteDataFile("OrvaneCust.Dat", {"3", "one", "1", "1", "two", "2"});
       },
       {SettingsError("Input past end of file", 62, 12)},
       {"bad@x"},
       {"ok@x"},
       {"1a", "1b", "1c"}},
      {"filter count beyond 32 bits",
       [&] {
         // The filter count may be larger than a list's, up to 2,147,483,647, and this number is
         // beyond even that.
         WriteDataFile("OrvaneCust.Dat", {"99999999999", "one", "1", "1"});
       },
       {SettingsError("Overflow", 6, 12)},
       {"bad@x"},
       {"ok@x"},
       {}},
  };
  for (const Case& c : cases) {
    // Written again in each round, because the case before has spoiled or removed one of them.
    WriteDataFile("AddBan.Dat", {"1", "bad@x"});
    WriteDataFile("AddAllow.Dat", {"1", "ok@x"});
    WriteFilters({{"one", "1", "1"}});
    c.damage();
    ui.boxes.clear();
    Open([&](frmSettings& d) {
      EXPECT_THAT(d.lstBanned->items(), ElementsAreArray(c.banned)) << c.what;
      EXPECT_THAT(d.lstAllowed->items(), ElementsAreArray(c.allowed)) << c.what;
      std::vector<std::string> tree = Keys(d);
      // Keeps just the last letter of each key, so "4b" becomes "b".
      for (std::string& key : tree) key.erase(0, key.size() - 1);  // numbering goes on
      std::vector<std::string> expected_tree = c.tree;
      for (std::string& key : expected_tree) key.erase(0, key.size() - 1);
      EXPECT_EQ(tree, expected_tree) << c.what;
      // The stores are listed even after a failed file, which shows that the loading went on.
      EXPECT_THAT(d.lstFolders->items(), ElementsAre("Personal Folders", "Archive")) << c.what;
      EXPECT_TRUE(d.Frame6->IsShown()) << c.what;
    });
    EXPECT_THAT(ui.BoxTexts(), ElementsAreArray(c.boxes)) << c.what;
    for (const auto& box : ui.boxes) EXPECT_EQ(box.title, "Quenzil") << c.what;
  }
}

TEST_F(SettingsDialogTest, SavingAShortListFileKeepsTheEntriesItHeld) {
  WriteDataFile("AddBan.Dat", {"3", "a@x", "b@x"});
  Open([&](frmSettings& d) {
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  // The count is taken from the entries in the list, so the wrong 3 becomes 2.
  EXPECT_THAT(ReadDataFile("AddBan.Dat"), ElementsAre("2", "a@x", "b@x"));
}

TEST_F(SettingsDialogTest, CategoryAndWeightLinesSurviveALoadAndASave) {
  // Filter text, category line, weight line as the file holds them; the
  // category node's text; the category line saved back.
  struct Case {
    const char* text;
    const char* category;
    const char* weight;
    const char* node;
    const char* saved;
  };
  // The numbers 1 to 7 turn into names and back. Any other line is kept as text: "9", "0",
  // "casino", and " 3", whose leading blank stops it from being read as a number. A line that
  // already has the prefix or a full name is shown under that name and saved as its number.
  const Case cases[] = {
      {"a", "1", "1", "Category: General Junkmail", "1"},
      {"b", "7", "2", "Category: Personal / Health", "7"},
      {"c", "9", "3", "Category: 9", "9"},
      {"d", "0", "1", "Category: 0", "0"},
      {"e", "Category: 3", "2", "Category: Adult Content", "3"},
      {"f", " 3", "1", "Category:  3", " 3"},
      {"g", "casino", "heavy", "Category: casino", "casino"},
      {"h", "Casino Ads", "1", "Category: Casino Ads", "2"},
      {"big Weight: loss", "4", "2", "Category: Make Money", "4"},
  };
  std::vector<std::vector<std::string>> filters;
  std::vector<std::string> nodes;
  // The saved file begins with the count, here 9.
  std::vector<std::string> saved = {std::to_string(std::size(cases))};
  for (const Case& c : cases) {
    filters.push_back({c.text, c.category, c.weight});
    // One filter gives three nodes in this order. The weight line is shown as it stands, even when
    // it is no number.
    nodes.insert(nodes.end(), {c.text, c.node, std::string("Weight: ") + c.weight});
    // Saving takes "Weight: " out of the filter's text too, so "big Weight: loss" is written as
    // "big loss".
    saved.insert(saved.end(), {ReplaceAll(c.text, "Weight: ", ""), c.saved, c.weight});
  }
  WriteFilters(filters);
  Open([&](frmSettings& d) {
    EXPECT_THAT(Texts(d), ElementsAreArray(nodes));
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  EXPECT_THAT(ReadDataFile("OrvaneCust.Dat"), ElementsAreArray(saved));
  // Only the question appears: neither the odd categories nor the weight "heavy" count as errors.
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("Are you sure you want to save your settings?"));
}

// The counterpart for errors while saving. Here 3 stands for the filters, 6 for the banned list
// and 7 for the allowed list.
std::string SaveError(const std::string& description, int number, int line) {
  return "There was a SaveSettings Error: " + description +
         "\r\nNumber: " + std::to_string(number) + "\r\nLine: " + std::to_string(line);
}

TEST_F(SettingsDialogTest, ATreeThatIsNotInGroupsOfThreeIsNotSavedAndTheDialogStaysOpen) {
  // Reported by step 3, before the filter file is touched, so the old file survives.
  const std::string kBroken = SaveError(
      "A custom filter has lost its category or weight. Click it to remove it, then "
      "save again",
      9, 3);
  struct Case {
    const char* what;
    std::function<void(ui::TreeView&)> damage;
  };
  // What an import that went wrong could leave behind.
  const Case cases[] = {
      {"a filter without children", [](ui::TreeView& t) { t.Add(nullptr, "90a", "lonely"); }},
      {"a filter with one child and a lonely one",
       [](ui::TreeView& t) {
         // Adds three nodes, two for this filter and one for the lonely one. With the good filter
         // that makes six, a multiple of three, so counting the nodes alone would not find the
         // damage.
         ui::TreeNode& half = t.Add(nullptr, "91a", "half");
         t.Add(&half, "91b", "Category: Casino Ads");
         t.Add(nullptr, "92a", "lonely");
       }},
  };
  for (const Case& c : cases) {
    WriteFilters({{"keep me", "2", "1"}});
    const std::string before = DataFileBytes("OrvaneCust.Dat");
    ui.boxes.clear();
    // The writes of the case before would otherwise still be on record.
    ForgetWrites();
    Open([&](frmSettings& d) {
      c.damage(*d.TreeView1);
      // A change outside the filters, to see whether the later steps still run after the filters
      // were refused.
      d.sldrCasino->set_value(4);
      ui.QueueAnswer(MsgBoxResult::kYes);
      d.Command1->Click();
      EXPECT_TRUE(d.loaded()) << c.what;
      EXPECT_THAT(ui.BoxTexts(),
                  ElementsAre("Are you sure you want to save your settings?", kBroken))
          << c.what;
      EXPECT_EQ(DataFileBytes("OrvaneCust.Dat"), before) << c.what;
      // The other steps were saved all the same.
      EXPECT_EQ(Get("Weights", "Casino"), "4") << c.what;
      // Clicking the broken filters removes them; then Ok saves and closes.
      for (ui::TreeNode* node : std::vector<ui::TreeNode*>(d.TreeView1->nodes())) {
        // Picks filters with fewer than two children. The good filter is "1a" only in the first
        // round and has a later number in the second, where its two children keep it from being
        // clicked.
        if (node->in_tree() && node->parent() == nullptr && node->key() != "1a" &&
            node->key().back() == 'a' && node->Children() < 2) {
          d.TreeView1->ClickNode(*node);
        }
      }
      // The first answer was used up by the first Ok, so the second needs one of its own.
      ui.QueueAnswer(MsgBoxResult::kYes);
      d.Command1->Click();
      EXPECT_FALSE(d.loaded()) << c.what;
    });
    // Only the good filter is left, and the count line agrees with it.
    EXPECT_THAT(ReadDataFile("OrvaneCust.Dat"), ElementsAre("1", "keep me", "2", "1")) << c.what;
  }
}

TEST_F(SettingsDialogTest, ADataFolderGoneWhileTheDialogIsOpenLosesNoFile) {
  // The folder name ends in a separator, which has to go before the suffix can be added.
  const std::string moved = data_folder.substr(0, data_folder.size() - 1) + "_moved";
  WriteDataFile("AddBan.Dat", {"1", "bad@x"});
  const std::string ban_before = DataFileBytes("AddBan.Dat");
  Open([&](frmSettings& d) {
    // Loading has finished by now, so only the saving meets the missing folder.
    std::filesystem::rename(data_folder, moved);
    d.txtBanned->Type("new@x");
    d.Command3->Click();
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
    EXPECT_TRUE(d.loaded());
    // Moved back while the script still runs, so the checks below find the files in their usual
    // place.
    std::filesystem::rename(moved, data_folder);
  });
  // Each failing step reports on its own and the next one still runs, so one Ok gives four errors
  // after the question.
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("Are you sure you want to save your settings?",
                          SaveError("Path not found", 76, 3), SaveError("Path not found", 76, 6),
                          SaveError("Path not found", 76, 7), SaveError("Path not found", 76, 10)));
  EXPECT_EQ(DataFileBytes("AddBan.Dat"), ban_before);
  // Settings are not kept in the data folder, so this key is written even though the files around
  // it failed.
  EXPECT_EQ(Get("Settings", "DefaultFolderName"), "Personal Folders");
}

}  // namespace
}  // namespace qz::testing

namespace qz::testing {
namespace {

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  // The comparisons are strict, so rectangles that only touch do not overlap. With a from 0 to 10
  // and b starting at 10, 10 < 10 is false.
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST_F(SettingsDialogTest, EveryPageKeepsItsControlsApartAndInsideIt) {
  Open([&](frmSettings& d) {
    // Starts at 0, 0 because a page's position is measured from the form's own corner.
    const ui::Rect form{0, 0, d.width, d.height};
    for (ui::Frame* page : {d.Frame6, d.Frame3, d.Frame7, d.Frame4, d.Frame5, d.Frame16}) {
      const ui::Rect& p = page->geometry();
      EXPECT_TRUE(p.left >= 0 && p.top >= 0 && p.left + p.width <= form.width &&
                  p.top + p.height <= form.height)
          << page->name();
      std::vector<const ui::Control*> shown;
      for (const auto& control : d.controls()) {
        // Takes only what sits directly on this page and is visible. A hidden control may share
        // its place with another one.
        if (control->container() == page && control->visible()) shown.push_back(control.get());
      }
      // Makes sure that there is something to compare. With an empty list the loops below would
      // pass without checking anything.
      EXPECT_GT(shown.size(), 3u) << page->name();
      for (size_t i = 0; i < shown.size(); ++i) {
        const ui::Rect& r = shown[i]->geometry();
        // A control's position is measured from its page, so it is held against the page's width
        // and height and not against its left and top.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left + r.width <= p.width &&
                    r.top + r.height <= p.height)
            << page->name() << ": " << shown[i]->name() << " leaves its page";
        // Running only up to i compares each pair once and never a control with itself.
        for (size_t j = 0; j < i; ++j) {
          EXPECT_FALSE(Overlap(r, shown[j]->geometry()))
              << page->name() << ": " << shown[i]->name() << " covers " << shown[j]->name();
        }
      }
    }
    // Ok and Cancel lie below the pages, side by side.
    for (ui::Button* button : {d.Command1, d.Command2}) {
      // The tab strip stands in for the whole page area here.
      EXPECT_FALSE(Overlap(button->geometry(), d.TabStrip1->geometry())) << button->name();
    }
    EXPECT_FALSE(Overlap(d.Command1->geometry(), d.Command2->geometry()));
  });
}

}  // namespace
}  // namespace qz::testing
