/*
 * Checks the two steps that lead to the junk folder: FindInboxStore picks a mail store and returns
 * its index, and FindJunkMailFolder looks for a folder by its id. The second takes the chosen
 * store from s.InboxStoreIndex, which these tests set by hand, and needs it only when the id is
 * not found. An in-memory host stands in for the mail program, and faults planted on its folders
 * show which ones a search touches.
 */
#include "engine/folder_location.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "platform/failure.h"
#include "store/settings_keys.h"
#include "support/environment.h"

namespace qz {
namespace {

using host::memory::Op;

class FolderLocationTest : public ::testing::Test {
 protected:
  FolderLocationTest() {
    s.GblOutlook = env.host.application();
    // Top-level folders: "Archive" (no Inbox), "Personal Folders" (the
    // standard store, second), "Work" (with an Inbox).
    archive = env.host.AddStore("Archive");
    work = env.host.AddStore("Work");
    work->AddFolder("Inbox");
  }
  // Indexes count from 1: "Personal Folders" is 1, "Archive" 2 and "Work" 3. The count is taken
  // anew on each call.
  int16_t Find() { return FindInboxStore(s, s.GblOutlook->Session()->Folders()->Count()); }
  std::string Setting() { return GetQzSetting(env.settings, keys::kDefaultFolderName); }

  test::TestEnvironment env{{.junk_mail_folder = true}};
  AddinState s{env.services};
  test::Ref<test::MemoryFolder> archive;
  test::Ref<test::MemoryFolder> work;
};

TEST_F(FolderLocationTest, TheStoredChoiceWinsWhenSuchAFolderExistsInboxOrNot) {
  // "Archive" has no Inbox, yet it is accepted: a stored choice is checked for existence only.
  SaveQzSetting(env.settings, keys::kDefaultFolderName, "Archive");
  EXPECT_EQ(Find(), 2);
  SaveQzSetting(env.settings, keys::kDefaultFolderName, "Work");
  EXPECT_EQ(Find(), 3);
  EXPECT_TRUE(env.ui.boxes.empty());
}

TEST_F(FolderLocationTest, WithoutAUsableChoiceTheFirstStoreWithAnInboxIsTakenAndRemembered) {
  // All three values end at store 1, and each time the setting is overwritten with the name of the
  // store taken.
  for (const char* stored : {"", "Gone Away", "archive"}) {  // names compare exactly
    SaveQzSetting(env.settings, keys::kDefaultFolderName, stored);
    EXPECT_EQ(Find(), 1) << stored;
    EXPECT_EQ(Setting(), "Personal Folders");
  }
}

TEST_F(FolderLocationTest, StoresTheHostRefusesAreSkipped) {
  // Store 1 cannot list its folders and "Archive" has no Inbox, so the search gets to "Work" at 3.
  // The refusal is passed over without reaching the caller.
  env.store->faults().Fail(Op::kFolders);  // the first store's subfolders
  SaveQzSetting(env.settings, keys::kDefaultFolderName, "");
  EXPECT_EQ(Find(), 3);
  EXPECT_EQ(Setting(), "Work");
}

TEST_F(FolderLocationTest, NoInboxAnywhereTellsTheUserAndGivesMinusOne) {
  env.inbox->Delete();
  work->Folder("Inbox")->Delete();
  EXPECT_EQ(Find(), -1);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].text, "Inbox Cannot Be Found");
  EXPECT_EQ(env.ui.boxes[0].title, "ERROR");
  EXPECT_EQ(env.ui.boxes[0].buttons, MsgBoxButtons::kOkOnly);
  EXPECT_THAT(env.ui.boxes[0].details,
              ::testing::MatchesRegex(
                  "none of the mail stores .*\"Work\".* holds a folder named \"Inbox\""));
}

TEST_F(FolderLocationTest, JunkFolderIsFoundByItsIdWhereverItWasMoved) {
  const std::string id = env.junk_mail->entry_id();
  // The folder goes three levels deep into store 3 while the chosen store is 1, so the search by
  // id has to cover every store, not just the chosen one.
  test::Ref<test::MemoryFolder> deep = work->Folder("Inbox")->AddFolder("Lists")->AddFolder("Old");
  env.junk_mail->MoveTo(deep);
  env.junk_mail->Rename("Spam Bin");
  s.InboxStoreIndex = 1;
  host::Ref<host::MAPIFolder> found = FindJunkMailFolder(s, id);
  EXPECT_TRUE(s.FolderFound);
  EXPECT_EQ(found->EntryID(), id);
  EXPECT_EQ(found->Name(), "Spam Bin");
  EXPECT_TRUE(s.JunkMailName.empty());  // only the fallback sets these
}

TEST_F(FolderLocationTest, SearchComparesEachFolderBeforeItsSubtreeAndStopsWhenFound) {
  // Inbox/A/A1, Inbox/B; the folders the search must not reach fail when
  // asked for their id.
  test::Ref<test::MemoryFolder> a = env.inbox->AddFolder("A");
  test::Ref<test::MemoryFolder> a1 = a->AddFolder("A1");
  test::Ref<test::MemoryFolder> b = env.inbox->AddFolder("B");
  b->faults().Fail(Op::kEntryID);
  archive->faults().Fail(Op::kFolders);  // a later store
  s.InboxStoreIndex = 1;
  // With A1 failing too, finding A proves that a folder's own id is compared before its subfolders
  // are asked for theirs.
  a1->faults().Fail(Op::kEntryID);
  EXPECT_EQ(FindJunkMailFolder(s, a->entry_id())->EntryID(), a->entry_id());
  a1->faults().HealAll();
  EXPECT_EQ(FindJunkMailFolder(s, a1->entry_id())->EntryID(), a1->entry_id());
  EXPECT_TRUE(s.FolderFound);
  // Past the match the failures are real.
  EXPECT_EQ(test::FailureNumber([&] { FindJunkMailFolder(s, "elsewhere"); }), err::kHostException);
}

TEST_F(FolderLocationTest, ADeletedJunkFolderFallsBackToInboxJunkMailOfTheChosenStore) {
  test::Ref<test::MemoryFolder> other_junk = work->Folder("Inbox")->AddFolder("Junk Mail");
  const std::string old_id = "no such id";
  SaveQzSetting(env.settings, keys::kJunkMailID, old_id);
  // The same unknown id gives a different folder for each index: store 1 leads to the standard
  // junk folder, store 3 to the one made under "Work".
  for (int16_t index : {int16_t{1}, int16_t{3}}) {
    s.InboxStoreIndex = index;
    host::Ref<host::MAPIFolder> found = FindJunkMailFolder(s, old_id);
    const auto& expected = index == 1 ? env.junk_mail : other_junk;
    EXPECT_FALSE(s.FolderFound);
    EXPECT_EQ(found->EntryID(), expected->entry_id());
    EXPECT_EQ(s.JunkMailID, expected->entry_id());
    EXPECT_EQ(s.JunkMailName, "Junk Mail");
  }
  // The fallback puts the new id and name into the state only; saving them is left to the caller.
  EXPECT_EQ(GetQzSetting(env.settings, keys::kJunkMailID), old_id);  // settings untouched
}

TEST_F(FolderLocationTest, ATopLevelFolderIsNeverFoundByItsOwnId) {
  // The id belongs to an existing folder, but the search begins below the top level, so it ends in
  // the fallback of store 1.
  s.InboxStoreIndex = 1;
  host::Ref<host::MAPIFolder> found = FindJunkMailFolder(s, work->entry_id());
  EXPECT_FALSE(s.FolderFound);
  EXPECT_EQ(found->EntryID(), env.junk_mail->entry_id());
}

TEST_F(FolderLocationTest, AMissingFallbackReachesTheCaller) {
  env.junk_mail->Delete();
  s.InboxStoreIndex = 1;
  EXPECT_NE(test::FailureNumber([&] { FindJunkMailFolder(s, "none"); }), 0);
  // -1 is what FindInboxStore returns when no store has an Inbox. Used as the chosen store, it
  // must end in a failure and not in some folder.
  s.InboxStoreIndex = -1;
  EXPECT_NE(test::FailureNumber([&] { FindJunkMailFolder(s, "none"); }), 0);
}

}  // namespace
}  // namespace qz
