// New mail: ItemAdd, NewMail and the one-second wait between them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect_fixture.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the add-in through a fake host and an event loop to show how a new-mail event and an item
// landing in the Inbox pair up before the item is judged. NewMailTest starts the add-in up front,
// so its tests raise the event, deliver or move an item, then look at the folders, the message
// boxes and the pending and signal flags. The event may come before the item or, queued for a
// later yield, while the item handler waits. Loop ticks tell whether that wait ended early or ran
// its full second. The damaged-file test calls Start itself, because the file has to be spoilt
// first.
class NewMailTest : public ConnectFixture {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(NewMailTest, JunkIsMovedWhicheverEventComesFirst) {
  struct Case {
    const char* name;
    bool new_mail_first;
    const char* mark_unread;
    bool unread;
  };
  const Case cases[] = {
      {"new mail first, MarkUnread absent", true, nullptr, false},
      {"item first, MarkUnread 0", false, "0", false},
      {"new mail first, MarkUnread 1", true, "1", true},
      {"item first, MarkUnread 2", false, "2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A setting stays in place for the later cases and nothing removes it, so the case with
    // MarkUnread absent has to come first.
    if (c.mark_unread) SetSetting(keys::kMarkUnread, c.mark_unread);
    uint32_t start = loop.TickCount();
    if (c.new_mail_first) {
      host.RaiseNewMail();
    } else {
      // The server's NewMail comes while the handler waits.
      loop.PostAtYield(3, [&] { host.RaiseNewMail(); });
    }
    inbox->Deliver(JunkMessage(c.name));
    EXPECT_EQ(inbox->item_count(), 0);
    ASSERT_EQ(junk()->item_count(), 1);
    EXPECT_EQ(junk()->item(1)->message().subject, c.name);
    EXPECT_EQ(junk()->item(1)->message().unread, c.unread);
    EXPECT_LT(loop.TickCount() - start, 1000u) << "the wait ended with the event";
    EXPECT_FALSE(connect().new_mail_pending());
    EXPECT_FALSE(connect().new_mail_signal());
    // Empties the junk folder, so that in the next case a count of 1 and item(1) can mean that
    // case's own message.
    junk()->item(1)->Move(deleted_items);
  }
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

// Start-up with a damaged phrase file says so once; new mail then stays in
// the Inbox unjudged, without a box each, until the table loads.
class DamagedPhraseFileTest : public ConnectFixture {};

TEST_F(DamagedPhraseFileTest, NewMailStaysUnjudgedAndStartUpNamesTheFile) {
  // Written before Start because start-up reads the phrase file; "lots" stands where the first
  // line should give a number.
  data.Write(kPhraseFileName, EncodePhraseLine("lots") + "\r\n");
  Start();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text,
            "IDTExtensibility2_OnStartupComplete: Invalid file format\r\nNumber: 321\r\nLine: 11");
  EXPECT_THAT(ui.boxes[0].details, ::testing::HasSubstr(data.File(kPhraseFileName)));
  EXPECT_THAT(ui.boxes[0].details, ::testing::HasSubstr("No mail is judged"));
  for (int i = 0; i < 2; ++i) {
    host.RaiseNewMail();
    inbox->Deliver(JunkMessage("offer"));
  }
  EXPECT_EQ(inbox->item_count(), 2);
  EXPECT_EQ(junk()->item_count(), 0);
  EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(NewMailTest, GoodMailStaysUntouched) {
  host.RaiseNewMail();
  inbox->Deliver(GoodMessage());
  ASSERT_EQ(inbox->item_count(), 1);
  EXPECT_TRUE(inbox->item(1)->message().unread);
  EXPECT_EQ(junk()->item_count(), 0);
}

TEST_F(NewMailTest, ItemWithoutNewMailWaitsASecondAndIsNotJudged) {
  // Delivered to another folder first, so the later Move puts an item in the Inbox with no
  // new-mail event behind it.
  Ref<MemoryItem> copy = deleted_items->Deliver(JunkMessage("Moved by the user"));
  uint32_t start = loop.TickCount();
  copy->Move(inbox);
  EXPECT_GT(loop.TickCount() - start, 1000u);
  // The two bounds leave 100 ticks of slack: the handler gave up just after its full second and
  // did not wait a second time.
  EXPECT_LT(loop.TickCount() - start, 1100u);
  EXPECT_THAT(Subjects(inbox), ElementsAre("Moved by the user"));
}

TEST_F(NewMailTest, NewMailWithoutItemJudgesTheNextItemWithoutWaiting) {
  // With no item to go with it, the event leaves the pending flag set, and the next item to land
  // takes it whatever its origin.
  host.RaiseNewMail();
  EXPECT_TRUE(connect().new_mail_pending());
  Ref<MemoryItem> copy = deleted_items->Deliver(JunkMessage("Moved later"));
  uint32_t start = loop.TickCount();
  copy->Move(inbox);
  EXPECT_LT(loop.TickCount() - start, 100u);
  EXPECT_THAT(Subjects(junk()), ElementsAre("Moved later"));
}

TEST_F(NewMailTest, TwoItemsAfterOneNewMailOnlyTheFirstHandlingJudges) {
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage("first"));
  inbox->Deliver(JunkMessage("second"));
  // "first" uses up the one event; "second" finds none, waits its second out and stays unjudged.
  EXPECT_THAT(Subjects(junk()), ElementsAre("first"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("second"));
}

TEST_F(NewMailTest, ItemArrivingInsideTheWaitTakesTheNewMailOfItsOwnWait) {
  // "second" lands while "first" waits; NewMail arrives inside the nested
  // wait, which takes the signal and judges its item. The outer handling
  // then finds nothing pending and leaves "first" unjudged.
  loop.PostAtYield(1, [&] { inbox->Deliver(JunkMessage("second")); });
  loop.PostAtYield(3, [&] { host.RaiseNewMail(); });
  inbox->Deliver(JunkMessage("first"));
  EXPECT_THAT(Subjects(junk()), ElementsAre("second"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("first"));
  EXPECT_FALSE(connect().new_mail_pending());
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

TEST_F(NewMailTest, OtherKindsOfItemArriveUnjudgedAndSilently) {
  host.RaiseNewMail();
  inbox->AddOtherItem(host::memory::kClassMeetingRequest, "Cheap pills meeting");
  // Raised again so that the report, too, arrives with an event waiting and its handler takes the
  // judging path instead of the wait.
  host.RaiseNewMail();
  inbox->AddOtherItem(host::memory::kClassReport, "Undeliverable: cheap pills");
  EXPECT_EQ(inbox->item_count(), 2);
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  EXPECT_FALSE(connect().new_mail_pending());
}

TEST_F(NewMailTest, FailuresWhileJudgingKeepTheItem) {
  struct Case {
    const char* name;
    int32_t number;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"host exception", err::kHostException, {}},
      {"refused read",
       err::kRefused,
       {"There was an error in OlItems_ItemAdd\r\n287\r\n" +
        std::string(DescriptionOf(err::kRefused))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.boxes.clear();
    Ref<MemoryItem> item = deleted_items->Deliver(JunkMessage(c.name));
    // The fault sits on the item before it moves, so reading its sender fails in the middle of
    // judging.
    item->faults().Fail(Op::kSenderProperty, c.number);
    host.RaiseNewMail();
    item->Move(inbox);
    // Items of earlier cases stay in the Inbox, so the check asks this item for its parent instead
    // of counting the folder.
    EXPECT_EQ(item->Parent()->name(), "Inbox");
    EXPECT_EQ(ui.BoxTexts(), c.boxes);
    // A failed judgement still uses up the event; a flag left set would make the next unrelated
    // item be judged.
    EXPECT_FALSE(connect().new_mail_pending());
  }
}

TEST_F(NewMailTest, MissingListFileIsReportedAndTheItemStillJudged) {
  // Removed after start-up, so the error arises when the lists are read for the arriving item. The
  // handler reports it and goes on to judge by the phrases.
  data.Remove(kBanFileName);
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage());
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("There was an error in OlItems_ItemAdd\r\n53\r\nFile not found"));
  EXPECT_EQ(junk()->item_count(), 1);
}

TEST_F(NewMailTest, JunkFolderGoneLeavesTheItemInTheInbox) {
  state().JunkMailFolder = nullptr;
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage());
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("There was an error in OlItems_ItemAdd\r\n91\r\nObject variable or "
                          "With block variable not set"));
  EXPECT_EQ(inbox->item_count(), 1);
}

TEST_F(NewMailTest, NewJunkRecreatesAMissingJunkMailFolder) {
  // The user deleted the folder; the junk folder setting points elsewhere.
  Ref<MemoryFolder> bin = store->AddFolder("Spam Bin");
  // Set before the deletion, so the add-in holds a live folder that is not the deleted one. The
  // message then goes to the bin, while a new, separate junk mail folder appears.
  state().JunkMailFolder = bin;
  junk()->Delete();
  host.RaiseNewMail();
  inbox->Deliver(JunkMessage());
  EXPECT_FALSE(junk().IsNothing());
  EXPECT_EQ(bin->item_count(), 1);
}

}  // namespace
}  // namespace qz::test
