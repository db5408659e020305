// Connection, start-up, the toolbar it builds and disconnection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect_fixture.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Starts, quits, unloads and reloads the add-in against a fake host and checks what it leaves in
// the settings, the folders, the toolbar and its own state. Start-up sets up the junk folder and
// the first-run settings, then the toolbar, then the phrase table, and last handles the folder
// shown. A failure on the way keeps what came before and skips what follows, so the tests plant a
// fault before Start and check both sides of it. The host keeps the toolbar and the mailbox across
// runs, and later starts must find them again without making duplicates.
class StartupTest : public ConnectFixture {};

TEST_F(StartupTest, FirstStartBuildsJunkFolderSettingsAndToolbar) {
  Start();

  ASSERT_FALSE(junk().IsNothing());
  EXPECT_EQ(Setting(keys::kFirstRun), "0");
  EXPECT_EQ(Setting(keys::kVersion), "1.5");
  EXPECT_EQ(Setting(keys::kJunkMailID), junk()->entry_id());
  EXPECT_EQ(Setting(keys::kJunkMailName), "Junk Mail");
  // The weights sit in a section of their own, so they are read with the full GetSetting call.
  for (std::string_view key : keys::kWeightKeys) {
    EXPECT_EQ(settings.GetSetting("Quenzil", "Weights", key), "5") << key;
  }
  EXPECT_EQ(state().JunkMailFolder->EntryID(), junk()->entry_id());
  EXPECT_EQ(state().CurrentFolderName, "Inbox");
  EXPECT_EQ(state().CurrentFolderID, inbox->entry_id());

  ASSERT_EQ(bars().size(), 1u);
  Ref<MemoryCommandBar> bar = bars()[0];
  EXPECT_TRUE(bar->visible());
  EXPECT_EQ(bar->position(), host::kBarTop);
  // A bar that is not temporary stays with the host after the add-in ends; later starts look for
  // it before building one.
  EXPECT_FALSE(bar->temporary());
  struct Expected {
    const char* caption;
    const char* tag;
    int32_t face_id;
  };
  const Expected expected[] = {{"Clean Folder", "Clean Folder", 721},
                               {"Ban Sender", "Add sender to ban list", 323},
                               {"Allow Sender", "Add sender to allow list", 322},
                               {"Settings", "View/Modify Settings", 548}};
  std::vector<Ref<MemoryCommandBarControl>> controls = bar->controls();
  // Must hold before the loop, which reads four controls by index.
  ASSERT_EQ(controls.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].caption);
    EXPECT_EQ(controls[i]->caption(), expected[i].caption);
    EXPECT_EQ(controls[i]->tag(), expected[i].tag);
    EXPECT_EQ(controls[i]->face_id(), expected[i].face_id);
    EXPECT_EQ(controls[i]->style(), host::kButtonIconAndCaption);
    // Names the add-in in the button itself, so the host can load it when the button is clicked
    // while it is not running.
    EXPECT_EQ(controls[i]->on_action(), "!<SpamFilter.Connect>");
    EXPECT_TRUE(controls[i]->visible());
    EXPECT_TRUE(controls[i]->enabled());
    EXPECT_FALSE(controls[i]->temporary());
  }
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_EQ(state().PhraseCount, 1);
}

TEST_F(StartupTest, SecondStartFindsBarAndButtonsAgain) {
  Start();
  explorer->ShowFolder(junk());
  EXPECT_EQ(first_button()->caption(), "Empty Junk");
  // The host keeps the bar as the last run left it: first button "Empty
  // Junk", one button deleted, one hidden.
  button("Ban Sender")->Delete();
  // A hidden button still exists, so the next start shows it again in its place, while the deleted
  // one is built anew behind the others.
  button("Settings")->SetVisible(false);
  host.Quit();
  Start();

  ASSERT_EQ(bars().size(), 1u);
  std::vector<std::string> captions;
  for (const auto& c : bars()[0]->controls()) captions.push_back(c->caption());
  // The deleted button comes back at the end; nothing is duplicated; the
  // junk folder is still shown, so the first button reads "Empty Junk".
  EXPECT_THAT(captions, ElementsAre("Empty Junk", "Allow Sender", "Settings", "Ban Sender"));
  EXPECT_TRUE(button("Settings")->visible());
  EXPECT_TRUE(bars()[0]->visible());
  EXPECT_EQ(inbox->subfolders().size(), 1u) << "no second Junk Mail folder";
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

TEST_F(StartupTest, StartInAnotherFolderResetsFirstButtonToCleanFolder) {
  Start();
  explorer->ShowFolder(junk());
  host.Quit();
  // The folder changes while the add-in is not running, so nothing updates the button. It still
  // reads "Empty Junk" until start-up sets it.
  explorer->ShowFolder(inbox);
  Start();
  EXPECT_EQ(first_button()->caption(), "Clean Folder");
}

TEST_F(StartupTest, FirstRunHappensOnceWhateverFirstRunHolds) {
  struct Case {
    const char* first_run;
    bool weights_written;
  };
  for (Case c : {Case{"", true}, Case{"0", false}, Case{"1", false}, Case{"no", false}}) {
    SCOPED_TRACE(c.first_run);
    MemorySettingsStore fresh;
    // Replaces the settings of the round before; the mailbox and the toolbar carry on.
    settings = fresh;
    // An empty string in the table means that the setting is not written at all.
    if (*c.first_run) SetSetting(keys::kFirstRun, c.first_run);
    Start();
    EXPECT_EQ(settings.GetSetting("Quenzil", "Weights", "General"), c.weights_written ? "5" : "");
    // Any text but an empty one counts as a run already made and is left as it stands, "no"
    // included. Just the absent case gets the weights and a "0".
    EXPECT_EQ(Setting(keys::kFirstRun), *c.first_run ? c.first_run : "0");
    host.Quit();
  }
}

TEST_F(StartupTest, HostWithoutExplorerLeavesAddinInactive) {
  explorer->CloseWindow();
  Start();
  EXPECT_TRUE(connect().disable_plugin());
  EXPECT_TRUE(junk().IsNothing());
  EXPECT_THAT(bars(), IsEmpty());
  // Only the data folder location writes its setting.
  std::vector<std::string> written;
  for (const auto& w : settings.writes()) written.push_back(w.key);
  // The exact list shows that an inactive add-in wrote neither the first-run mark nor a version or
  // junk folder setting.
  EXPECT_THAT(written, ElementsAre("FileLocation"));
  // New mail is not judged.
  inbox->Deliver(JunkMessage());
  host.RaiseNewMail();
  EXPECT_EQ(inbox->item_count(), 1);
}

TEST_F(StartupTest, MissingDataFilesAndNoFolderGivenLeaveAddinInactive) {
  data.Remove(kContactFileName);
  Start();  // the data folder dialog is shown and closed without a path
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmFilesBrowse"));
  EXPECT_TRUE(connect().disable_plugin());
  EXPECT_TRUE(junk().IsNothing());
  EXPECT_THAT(bars(), IsEmpty());
}

TEST_F(StartupTest, LoadedLaterRunsStartupItselfAndWatchesTheInbox) {
  // This replaces Start: the host is already running, so the add-in has to do its start-up work
  // while it is being connected.
  host.LoadAddIn(kConnectProgId, host::kConnectAfterStartup);
  ASSERT_FALSE(junk().IsNothing());
  EXPECT_EQ(bars().size(), 1u);
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage());
  EXPECT_EQ(inbox->item_count(), 0);
  EXPECT_EQ(junk()->item_count(), 1);
}

TEST_F(StartupTest, StoredJunkMailIdIsUsedUnchanged) {
  // Placed beside the Inbox and not below it, and with another name, so it can be found just by
  // the stored id.
  Ref<MemoryFolder> elsewhere = store->AddFolder("Spam Bin");
  SetSetting(keys::kJunkMailID, elsewhere->entry_id());
  SetSetting(keys::kJunkMailName, "Spam Bin");
  Start();
  EXPECT_EQ(state().JunkMailFolder->EntryID(), elsewhere->entry_id());
  EXPECT_EQ(state().JunkMailName, "Spam Bin");
  EXPECT_EQ(Setting(keys::kJunkMailID), elsewhere->entry_id());
  // The button follows the folder that the stored id names, not the usual junk folder name.
  explorer->ShowFolder(elsewhere);
  EXPECT_EQ(first_button()->caption(), "Empty Junk");
}

TEST_F(StartupTest, JunkFolderThatCannotBeMadeEndsStartupWithItsMessage) {
  inbox->faults().Fail(Op::kFoldersAdd);
  Start();
  EXPECT_TRUE(junk().IsNothing());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text,
            "IDTExtensibility2_OnStartupComplete: The operation failed. An object could not be "
            "found.\r\nNumber: -2147221233\r\nLine: 7");
  EXPECT_EQ(ui.boxes[0].title, "Quenzil");
  EXPECT_THAT(bars(), IsEmpty()) << "the toolbar waits for the next start";
  // The next start, with the folder creatable again, builds it all.
  inbox->faults().HealAll();
  Restart();
  EXPECT_FALSE(junk().IsNothing());
  EXPECT_EQ(bars().size(), 1u);
}

TEST_F(StartupTest, DamagedPhraseFileEndsStartupAfterTheToolbar) {
  data.Write(kPhraseFileName, EncodePhraseLine("5") + "\r\n");  // five records promised, none there
  Start();
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("IDTExtensibility2_OnStartupComplete: Input past end of file\r\n"
                          "Number: 62\r\nLine: 11"));
  EXPECT_EQ(bars().size(), 1u) << "set up before the failure, so it stays";
  EXPECT_EQ(state().CurrentFolderID, "") << "the folder-switch call came after it";
  // The add-in still runs: the table holds what was read (nothing that
  // scores), so new mail is judged by its sender alone and stays.
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage());
  EXPECT_EQ(inbox->item_count(), 1);
  EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(StartupTest, NoActiveExplorerEndsStartupSilently) {
  // This error number ends start-up without a box, unlike the folder failure above, which is
  // reported.
  host.memory_application()->faults().Fail(Op::kActiveExplorer, err::kObjectRequired);
  Start();
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_FALSE(junk().IsNothing()) << "what came before stays";
  EXPECT_EQ(Setting(keys::kFirstRun), "0");
  // The toolbar needs the active explorer, so the break falls after the first-run settings and
  // before the bar.
  EXPECT_THAT(bars(), IsEmpty());
}

TEST_F(StartupTest, NoInboxAnywhereFailsConnectionAtItsStep) {
  // Renamed before Start, so the search by name already fails while the add-in connects.
  inbox->Rename("Post");
  Start();
  std::vector<std::string> texts = ui.BoxTexts();
  // Connection: the store search tells the user, then step 8 fails and the
  // box shows the number and the step; start-up then fails deriving the
  // junk folder.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Inbox Cannot Be Found");
  EXPECT_EQ(ui.boxes[0].title, "ERROR");
  // First the error number, 9 for a subscript out of range, then the step that failed.
  EXPECT_EQ(texts[1], "9\r\n8");
  EXPECT_EQ(ui.boxes[1].title, "Quenzil");
  // The version is not written when the connection breaks off at this step.
  EXPECT_EQ(Setting(keys::kVersion), "");
  EXPECT_THAT(bars(), IsEmpty());
}

TEST_F(StartupTest, ClickOnTheBarOfAnUnloadedAddinLoadsItToHandleTheClick) {
  Start();
  // No new-mail event is raised, so the message stays in the Inbox and gives the later clean-up
  // something to find.
  inbox->Deliver(JunkMessage("waiting"));
  host.UnloadAddIn(kConnectProgId);
  // The bar stays with the host; its buttons name the add-in by OnAction.
  ASSERT_TRUE(Click("Clean Folder"));
  EXPECT_TRUE(host.loaded(kConnectProgId));
  // The click was not just spent on loading the add-in: the folder was cleaned in the same go.
  EXPECT_THAT(Subjects(junk()), ElementsAre("waiting"));
  EXPECT_EQ(bars()[0]->controls().size(), 4u);
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmProgress"));
}

TEST_F(StartupTest, UnloadAndLoadAgainOverTheSameMailbox) {
  Start();
  host.UnloadAddIn(kConnectProgId);
  EXPECT_FALSE(host.loaded(kConnectProgId));
  // Nothing of the unloaded add-in still listens.
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage());
  EXPECT_EQ(inbox->item_count(), 1);
  explorer->ShowFolder(junk());
  // The junk folder is shown but the button keeps its old caption, which proves that the folder
  // switch reached no handler.
  EXPECT_EQ(first_button()->caption(), "Clean Folder");

  host.LoadAddIn(kConnectProgId, host::kConnectAfterStartup);
  EXPECT_EQ(bars().size(), 1u);
  EXPECT_EQ(bars()[0]->controls().size(), 4u);
  // Start-up looks at the folder already shown, so the caption is right without another folder
  // switch.
  EXPECT_EQ(first_button()->caption(), "Empty Junk");
  explorer->ShowFolder(inbox);
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage("More cheap pills"));
  // The junk message that came while the add-in was unloaded is not in the list: loading again
  // does not judge mail already in the Inbox.
  EXPECT_THAT(Subjects(junk()), ElementsAre("More cheap pills"));
}

}  // namespace
}  // namespace qz::test
