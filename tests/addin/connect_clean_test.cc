// The first button: Clean Folder and Empty Junk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect_fixture.h"
#include "engine/frm_progress.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class CleanTest : public ConnectFixture {
 protected:
  void SetUp() override { Start(); }
};

// The junk message sits between two good ones, so the check on the remaining subjects also shows
// that removing it neither skips the next item nor changes the order.
TEST_F(CleanTest, CleanFolderScansTheFolderShown) {
  sent_items->Deliver(GoodMessage("one"));
  sent_items->Deliver(JunkMessage("two"));
  sent_items->Deliver(GoodMessage("three"));
  explorer->ShowFolder(sent_items);
  ASSERT_TRUE(Click("Clean Folder"));
  EXPECT_THAT(Subjects(sent_items), ElementsAre("one", "three"));
  EXPECT_THAT(Subjects(junk()), ElementsAre("two"));
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmProgress"));
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_EQ(state().GblOutlook, state().OlApp);
}

TEST_F(CleanTest, CleanFolderInAnEmptyFolderDoesNothing) {
  // With the folder gone beforehand, a junk folder check that created it again would show up in
  // the last expectation.
  junk()->Delete();
  ASSERT_TRUE(Click("Clean Folder"));
  EXPECT_THAT(ui.shown_forms, IsEmpty());
  EXPECT_TRUE(junk().IsNothing()) << "not even the junk folder check";
}

TEST_F(CleanTest, EmptyJunkAsksFirst) {
  struct Case {
    const char* name;
    int items;
    MsgBoxResult answer;
    std::vector<std::string> boxes;
    int left;
  };
  const Case cases[] = {
      {"empty junk folder", 0, MsgBoxResult::kYes, {}, 0},
      {"answered No", 3, MsgBoxResult::kNo, {"Are You Sure?"}, 3},
      {"answered Yes", 3, MsgBoxResult::kYes, {"Are You Sure?"}, 0},
  };
  // Click finds a button by its caption and throws when there is none, so the junk folder has to
  // be on show before "Empty Junk" is looked up.
  explorer->ShowFolder(junk());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.boxes.clear();
    ui.shown_forms.clear();
    for (int i = 0; i < c.items; ++i) junk()->Deliver(JunkMessage());
    // The empty case expects no question, so it queues no answer that would be left unused.
    if (!c.boxes.empty()) ui.QueueAnswer(c.answer);
    ASSERT_TRUE(Click("Empty Junk"));
    EXPECT_EQ(ui.BoxTexts(), c.boxes);
    if (!c.boxes.empty()) {
      EXPECT_EQ(ui.boxes[0].title, "Warning");
      EXPECT_EQ(ui.boxes[0].buttons, MsgBoxButtons::kYesNo);
    }
    EXPECT_EQ(junk()->item_count(), c.left);
    // Progress shows only for a Yes with something to delete, so the three cases expect 0, 0 and 1
    // forms.
    EXPECT_EQ(ui.shown_forms.size(), c.answer == MsgBoxResult::kYes && c.items > 0 ? 1u : 0u);
    // Clears what a case leaves behind: without this, the three messages kept by "answered No"
    // would make "answered Yes" start with six.
    for (const auto& item : junk()->items()) item->Move(deleted_items);
  }
}

// The one fault surfaces twice, first in the click handler and then in the scan, which still runs
// after the first report. Both boxes carry error 91, and the junk message stays in the Inbox
// because no folder was scanned.
TEST_F(CleanTest, NoActiveExplorerIsReportedAndTheScanFindsNoFolder) {
  inbox->Deliver(JunkMessage());
  host.memory_application()->faults().Fail(Op::kActiveExplorer, err::kObjectRequired);
  ASSERT_TRUE(Click("Clean Folder"));
  const std::string not_set = "Object variable or With block variable not set";
  EXPECT_THAT(
      ui.BoxTexts(),
      ElementsAre("There was a btnFilterClick Error: " + not_set + "\r\nNumber: 91\r\nLine: 2",
                  "There was a CheckEMailForSpam Error: " + not_set + "\r\nNumber: 91\r\nLine: 5"));
  EXPECT_EQ(inbox->item_count(), 1);
}

TEST_F(CleanTest, NewMailArrivingDuringTheScanIsJudgedByTheNewMailHandler) {
  // Items 3 and 6 are junk, so one is the item on show when the new mail comes and the other is
  // still ahead of the scan.
  for (int i = 1; i <= 6; ++i) {
    inbox->Deliver(i % 3 == 0 ? JunkMessage("old junk " + std::to_string(i))
                              : GoodMessage("old " + std::to_string(i)));
  }
  // Mail arrives while the third item is shown: one junk, one good.
  ui.OnShow("frmProgress", [&](ui::Form& form) {
    auto& progress = static_cast<frmProgress&>(form);
    // The listener outlives this callback, so it holds the form's address by value.
    progress.lblProgress->AddListener([&, p = &progress](ui::Control&) {
      if (p->lblProgress->caption() != "Progress: 3 of 6") return;
      // Posting puts the delivery off until the message loop next runs, so the mail arrives while
      // the scan yields and not inside the caption change itself.
      loop.Post([&] {
        host.RaiseNewMail();
        inbox->Deliver(JunkMessage("new junk"));
        host.RaiseNewMail();
        inbox->Deliver(GoodMessage("new good"));
      });
    });
  });
  ASSERT_TRUE(Click("Clean Folder"));
  // The new junk may land while the scan's own verdict yields.
  EXPECT_THAT(Subjects(junk()), UnorderedElementsAre("old junk 3", "new junk", "old junk 6"));
  // Six old and two new messages make eight: three end in the junk folder and these five stay, in
  // their order of arrival.
  EXPECT_THAT(Subjects(inbox), ElementsAre("old 1", "old 2", "old 4", "old 5", "new good"));
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

}  // namespace
}  // namespace qz::test
