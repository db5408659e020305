// CheckEMailForSpam in the progress window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/spamscan_scan.h"
#include "scan_fixture.h"
#include "store/settings_keys.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class ScanTest : public ScanFixture {};

TEST_F(ScanTest, TenItemsWithTheSecondAndThirdJunk) {
  Fill(inbox, Numbered(10), {2, 3});
  Run(kFilteringOutSpam);

  EXPECT_THAT(Subjects(junk_mail), ElementsAre("m2", "m3"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("m1", "m4", "m5", "m6", "m7", "m8", "m9", "m10"));
  EXPECT_EQ(Progress(), "Progress: 10 of 10");
  EXPECT_EQ(form.Bar->max(), 10);
  EXPECT_EQ(form.Bar->value(), 10);
  // "MarkUnread" absent: moved junk is marked read; the rest is untouched.
  for (const auto& item : junk_mail->items()) EXPECT_FALSE(item->message().unread);
  for (const auto& item : inbox->items()) EXPECT_TRUE(item->message().unread);
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmProgress"));
  EXPECT_FALSE(form.loaded()) << "the window closed itself";
  EXPECT_EQ(form.caption, "Quenzil 1.5");
}

TEST_F(ScanTest, FolderOfOnlyJunkEndsEmpty) {
  SaveQzSetting(settings, keys::kMarkUnread, "1");
  Fill(inbox, Numbered(6), {1, 2, 3, 4, 5, 6});
  Run(kFilteringOutSpam);
  EXPECT_EQ(inbox->item_count(), 0);
  EXPECT_THAT(Subjects(junk_mail), ElementsAreArray(Numbered(6)));
  for (const auto& item : junk_mail->items()) EXPECT_TRUE(item->message().unread);
  EXPECT_EQ(Progress(), "Progress: 6 of 6");
}

TEST_F(ScanTest, ItemsThatCannotBeJudgedStayWhereTheyAre) {
  Fill(inbox, {"junk 1"}, {1});
  inbox->AddOtherItem(host::memory::kClassMeetingRequest, "Cheap pills meeting");
  Fill(inbox, {"junk 2", "refused junk"}, {1, 2});
  inbox->item(4)->faults().RefuseReads();
  inbox->AddOtherItem(host::memory::kClassReport, "Undeliverable: cheap pills");
  Fill(inbox, {"junk 3"}, {1});
  Run(kFilteringOutSpam);
  EXPECT_THAT(Subjects(junk_mail), ElementsAre("junk 1", "junk 2", "junk 3"));
  EXPECT_THAT(Subjects(inbox),
              ElementsAre("Cheap pills meeting", "refused junk", "Undeliverable: cheap pills"));
  EXPECT_EQ(Progress(), "Progress: 6 of 6");
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

TEST_F(ScanTest, OtherFailureEndsTheScanWithItsMessage) {
  Fill(inbox, Numbered(5), {1, 3, 5});
  inbox->item(3)->faults().Fail(Op::kMove);
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("There was a CheckEMailForSpam Error: The operation "
                                         "failed.\r\nNumber: -2147352567\r\nLine: 942"));
  EXPECT_EQ(ui.boxes[0].title, "Quenzil");
  // Moved before the failure stays moved; the failing item and the rest stay.
  EXPECT_THAT(Subjects(junk_mail), ElementsAre("m1"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("m2", "m3", "m4", "m5"));
  EXPECT_EQ(Progress(), "Progress: 3 of 5");
  EXPECT_FALSE(form.loaded());
}

TEST_F(ScanTest, CancelAskedAfterTheItemAndAnsweredYesOrNo) {
  struct Case {
    MsgBoxResult answer;
    const char* progress;
    std::vector<std::string> moved;
  };
  const Case cases[] = {{MsgBoxResult::kYes, "Progress: 4 of 8", {}},
                        {MsgBoxResult::kNo, "Progress: 8 of 8", {"m6", "m8"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    ui.boxes.clear();
    for (const auto& item : junk_mail->items()) item->Move(deleted_items);
    for (const auto& item : inbox->items()) item->Move(deleted_items);
    Fill(inbox, Numbered(8), {6, 8});
    // The user presses Cancel while item 3 shows; the click is handled at
    // the scan's next yield, and the question comes after the item then
    // being judged.
    ui.OnShow("frmProgress", [&](ui::Form&) {
      form.lblProgress->AddListener([&](ui::Control&) {
        if (form.lblProgress->caption() == "Progress: 3 of 8") {
          loop.Post([&] { form.Command1->Click(); });
        }
      });
    });
    ui.QueueAnswer(c.answer);
    Run(kFilteringOutSpam);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Are You Sure You Want To Cancel Filtering?");
    EXPECT_EQ(ui.boxes[0].title, "Warning");
    EXPECT_EQ(ui.boxes[0].buttons, MsgBoxButtons::kYesNo);
    EXPECT_EQ(Progress(), c.progress);
    EXPECT_EQ(Subjects(junk_mail), c.moved);
    // Declining clears the request; a scan that was cancelled leaves it for
    // the next scan to clear when it starts.
    EXPECT_EQ(s.CancelRequested, c.answer == MsgBoxResult::kYes);
  }
}

TEST_F(ScanTest, StaleCancelIsClearedWhenTheScanStarts) {
  s.CancelRequested = true;  // left over from a Cancel pressed outside a scan
  Fill(inbox, Numbered(2), {});
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.boxes, IsEmpty()) << "no question";
  EXPECT_EQ(Progress(), "Progress: 2 of 2");
}

TEST_F(ScanTest, UnreadableListFileEndsTheScanBeforeAnyItem) {
  Fill(inbox, Numbered(3), {1, 2, 3});
  data.Write(kAllowFileName, "70000\r\nfriend@example.com\r\n");  // count beyond 16 bits
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("There was a CheckEMailForSpam Error: Overflow\r\nNumber: 6\r\nLine: 1"));
  EXPECT_EQ(inbox->item_count(), 3);
  EXPECT_EQ(Progress(), "Progress:");
  EXPECT_FALSE(form.loaded());
}

TEST_F(ScanTest, NoInboxAnywhereScansNothing) {
  Fill(inbox, Numbered(2), {1});
  inbox->Rename("Post");
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("Inbox Cannot Be Found",
                                         "Cannot find Inbox folder.  Please add new Inbox, and "
                                         "restart."));
  EXPECT_EQ(ui.boxes[1].title, "ERROR");
  EXPECT_EQ(inbox->item_count(), 2);
  EXPECT_EQ(Progress(), "Progress:");
}

TEST_F(ScanTest, EmptyFolderClosesTheWindowAtOnce) {
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_EQ(Progress(), "Progress:");
  EXPECT_FALSE(form.loaded());
}

TEST_F(ScanTest, AnyOtherCaptionRunsNothing) {
  Fill(inbox, Numbered(1), {1});
  Run("Something else");
  EXPECT_EQ(inbox->item_count(), 1);
  EXPECT_FALSE(form.loaded());
}

// At a yield of the scan (while `caption` shows), `change` runs as a nested
// event: another program at work on the folder being cleaned.
void AtProgress(frmProgress& form, TestMessageLoop& loop, std::string caption,
                std::function<void()> change) {
  form.lblProgress->AddListener([&form, &loop, caption, change](ui::Control&) {
    if (form.lblProgress->caption() == caption) loop.Post(change);
  });
}

TEST_F(ScanTest, TheFolderChangingUnderTheScanShiftsNothing) {
  // m1..m8, the even ones junk. While item 4 is judged, m1 and m2 (behind
  // the cursor; m2 already in the junk folder) are gone, a new junk message
  // lands first and m7, ahead of the cursor, is moved away by someone else.
  Fill(inbox, Numbered(8), {2, 4, 6, 8});
  ui.OnShow("frmProgress", [&](ui::Form&) {
    AtProgress(form, loop, "Progress: 4 of 8", [&] {
      inbox->Items()->Remove(1);
      inbox->DeliverFirst({.subject = "new junk", .body = "Buy cheap pills"});
      inbox->item(inbox->item_count() - 1)->Move(deleted_items);  // m7
    });
  });
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_EQ(Progress(), "Progress: 8 of 8");
  // Every junk message present at the start and still there was judged once
  // and moved; the newcomer is the new-mail handler's, not this scan's.
  EXPECT_THAT(Subjects(junk_mail), ElementsAre("m2", "m4", "m6", "m8"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("new junk", "m3", "m5"));
  EXPECT_THAT(Subjects(deleted_items), ElementsAre("m7"));
}

TEST_F(ScanTest, ASecondCleanOfTheFolderWhileOneRunsIsRefused) {
  Fill(inbox, Numbered(4), {1, 3});
  frmProgress second{s};
  ui.OnShow("frmProgress", [&](ui::Form&) {
    AtProgress(form, loop, "Progress: 2 of 4", [&] {
      second.set_process(std::string(kFilteringOutSpam));
      ui.ShowModal(second);
    });
  });
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("There was a CheckEMailForSpam Error: The folder Inbox "
                                         "is being cleaned already.\r\nNumber: "
                                         "-2147352567\r\nLine: 5"));
  EXPECT_EQ(second.lblProgress->caption(), "Progress:") << "the second judged nothing";
  EXPECT_EQ(Progress(), "Progress: 4 of 4");
  EXPECT_THAT(Subjects(junk_mail), ElementsAre("m1", "m3"));
  // Once the first has ended, the folder can be cleaned again.
  Fill(inbox, {"late junk"}, {1});
  Run(kFilteringOutSpam);
  EXPECT_THAT(Subjects(junk_mail), ElementsAre("m1", "m3", "late junk"));
}

TEST_F(ScanTest, FolderLargerThanSixteenBitsIsScannedWhole) {
  constexpr int kItems = 33000;
  for (int i = 1; i <= kItems; ++i) {
    inbox->Deliver({.subject = "m" + std::to_string(i),
                    .body = i > 32767 && i % 2 == 0 ? "cheap pills" : "hello"});
  }
  Run(kFilteringOutSpam);
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_EQ(Progress(), "Progress: 33000 of 33000");
  EXPECT_EQ(junk_mail->item_count(), (kItems - 32768) / 2 + 1);
  EXPECT_EQ(inbox->item_count() + junk_mail->item_count(), kItems);
}

}  // namespace
}  // namespace qz::test
