// DeleteJunkMail in the progress window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/spamscan_scan.h"
#include "scan_fixture.h"
#include "store/settings_keys.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class EmptyJunkTest : public ScanFixture {
 protected:
  // Twelve items, the eleventh a meeting request, which goes like the rest.
  void FillJunk() {
    // Numbered gives j1 to j10, so with the two added below the subjects run from j1 to j12 in
    // order.
    Fill(junk_mail, Numbered(10, "j"), {});
    junk_mail->AddOtherItem(host::memory::kClassMeetingRequest, "j11");
    Fill(junk_mail, {"j12"}, {});
  }
};

TEST_F(EmptyJunkTest, EveryItemIsDeletedOrMovedToDeletedItems) {
  struct Case {
    const char* move_to_deleted_items;  // nullptr: absent
    bool moved;
  };
  // The absent case has to come first: the settings are shared by all four rounds, and a value
  // once saved is never removed. The "2" shows that the switch is not a comparison with "1".
  for (Case c : {Case{nullptr, false}, Case{"0", false}, Case{"1", true}, Case{"2", true}}) {
    SCOPED_TRACE(c.move_to_deleted_items ? c.move_to_deleted_items : "absent");
    // Clears out what the previous round moved here, so that each round compares only its own
    // items.
    for (const auto& item : deleted_items->items()) item->Move(sent_items);
    if (c.move_to_deleted_items) {
      SaveQzSetting(settings, keys::kMoveToDeletedItems, c.move_to_deleted_items);
    }
    FillJunk();
    Run(kDeletingJunkMail);
    EXPECT_EQ(junk_mail->item_count(), 0);
    if (c.moved) {
      EXPECT_THAT(Subjects(deleted_items), ElementsAreArray(Numbered(12, "j")));
    } else {
      EXPECT_THAT(Subjects(deleted_items), IsEmpty());
    }
    EXPECT_EQ(Progress(), "Progress: 12 of 12");
    EXPECT_EQ(form.Bar->max(), 12);
    EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  }
}

TEST_F(EmptyJunkTest, EmptyJunkFolderDoesNothing) {
  Run(kDeletingJunkMail);
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  // The caption gets no "0 of 0"; it keeps its bare form, and the window is closed all the same.
  EXPECT_EQ(Progress(), "Progress:");
  EXPECT_FALSE(form.loaded());
}

TEST_F(EmptyJunkTest, DeletedItemsUnderAnotherNameStopsAtTheFirstMove) {
  SaveQzSetting(settings, keys::kMoveToDeletedItems, "1");
  // The target folder is looked up by its name, so renaming it makes the first move fail. The
  // progress already reads 1 of 12 by then, as an item is counted before it is removed.
  deleted_items->Rename("Trash");
  FillJunk();
  Run(kDeletingJunkMail);
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("There was a DeleteJunkMail Error: The operation failed. An object "
                          "could not be found.\r\nNumber: -2147221233\r\nLine: 42"));
  EXPECT_EQ(ui.boxes[0].title, "Quenzil");
  EXPECT_EQ(junk_mail->item_count(), 12);
  EXPECT_EQ(Progress(), "Progress: 1 of 12");
}

TEST_F(EmptyJunkTest, RefusedRemovalKeepsTheRest) {
  FillJunk();
  // Items count from 1, so j4 is the one that refuses. The three before it have gone and 12 - 3 =
  // 9 stay, including those after j4 that would have moved.
  junk_mail->item(4)->faults().Fail(Op::kMove);
  SaveQzSetting(settings, keys::kMoveToDeletedItems, "1");
  Run(kDeletingJunkMail);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_THAT(Subjects(deleted_items), ElementsAre("j1", "j2", "j3"));
  EXPECT_EQ(junk_mail->item_count(), 9);
}

TEST_F(EmptyJunkTest, WithoutInboxRemovalStillWorks) {
  FillJunk();
  // The missing Inbox is reported but does not end the run. The move setting is absent here, so
  // the items are deleted outright.
  inbox->Rename("Post");
  Run(kDeletingJunkMail);
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("Inbox Cannot Be Found"));
  EXPECT_EQ(junk_mail->item_count(), 0);
}

TEST_F(EmptyJunkTest, NoJunkFolderIsReported) {
  // The null folder ends in a message box with error 91 instead of a failure that leaves Run.
  s.JunkMailFolder = nullptr;
  Run(kDeletingJunkMail);
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("There was a DeleteJunkMail Error: Object variable or "
                                         "With block variable not set\r\nNumber: 91\r\nLine: 2"));
}

}  // namespace
}  // namespace qz::test
