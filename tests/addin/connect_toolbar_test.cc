// The explorer's events and the buttons' state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect_fixture.h"

namespace qz::test {
namespace {

using ::testing::IsEmpty;

class ToolbarTest : public ConnectFixture {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(ToolbarTest, FolderSwitchesSetFirstButtonAndEnabledState) {
  struct Case {
    const char* name;
    Ref<MemoryFolder> folder;
    const char* caption;
    bool enabled;
  };
  // Each switch follows the one before, so every transition of interest
  // (mail, junk, non-mail and back) happens once.
  const Case cases[] = {
      {"junk", junk(), "Empty Junk", true},
      {"calendar", calendar, "Clean Folder", false},
      {"junk again", junk(), "Empty Junk", true},
      {"contacts", contacts, "Clean Folder", false},
      {"mail folder", sent_items, "Clean Folder", true},
      {"inbox", inbox, "Clean Folder", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    explorer->ShowFolder(c.folder);
    EXPECT_EQ(first_button()->caption(), c.caption);
    EXPECT_EQ(first_button()->enabled(), c.enabled);
    EXPECT_EQ(button("Ban Sender")->enabled(), c.enabled);
    EXPECT_EQ(button("Allow Sender")->enabled(), c.enabled);
    EXPECT_TRUE(button("Settings")->enabled()) << "never disabled";
    EXPECT_EQ(state().CurrentFolderName, c.folder->name());
    EXPECT_EQ(state().CurrentFolderID, c.folder->entry_id());
  }
}

TEST_F(ToolbarTest, JunkFolderFoundByIdAfterItMoved) {
  Ref<MemoryFolder> archive = store->AddFolder("Archive");
  junk()->MoveTo(archive);
  Restart();
  Ref<MemoryFolder> moved = archive->Folder("Junk Mail");
  explorer->ShowFolder(moved);
  EXPECT_EQ(first_button()->caption(), "Empty Junk");
}

TEST_F(ToolbarTest, WithoutJunkFolderTheSwitchOnlyRecordsTheFolder) {
  state().JunkMailFolder = nullptr;
  explorer->ShowFolder(calendar);
  EXPECT_EQ(state().CurrentFolderName, "Calendar");
  // Stopped before the buttons: still as the Inbox left them.
  EXPECT_TRUE(first_button()->enabled());
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

TEST_F(ToolbarTest, ClosingTheExplorerHidesTheBarUntilTheNextStart) {
  Ref<MemoryExplorer> second = host.OpenExplorer(inbox);
  explorer->Activate();
  explorer->CloseWindow();
  EXPECT_FALSE(bars()[0]->visible());
  // No more folder-switch events: another explorer's switch changes nothing.
  second->ShowFolder(junk());
  EXPECT_EQ(first_button()->caption(), "Clean Folder");
  // New mail is still judged.
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage());
  EXPECT_EQ(junk()->item_count(), 1);

  Restart();
  EXPECT_TRUE(bars()[0]->visible());
  EXPECT_EQ(first_button()->caption(), "Empty Junk");
}

}  // namespace
}  // namespace qz::test
