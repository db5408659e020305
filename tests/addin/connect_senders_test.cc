// Ban Sender and Allow Sender.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "connect_fixture.h"
#include "support/file_bytes.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Clicks the two sender buttons over a selection of messages and checks the list file written, the
// boxes shown, what the learner took in and where the messages end up. Messages are mostly
// delivered before Start, so they are not judged on arrival. A click may ask for confirmation,
// reads the list file, appends the senders it lacks, writes the file again and, if a setting says
// so, moves the messages to or from the junk folder. Settings, files and mailbox persist between
// the cases of one test, so the order of the cases often matters.
class SendersTest : public ConnectFixture {
 protected:
  // `count` messages in the Inbox from sender1@example.com, ... delivered
  // before the add-in starts, so none of them is judged.
  void StartWith(int count) {
    for (int i = 1; i <= count; ++i) {
      inbox->Deliver(
          GoodMessage("m" + std::to_string(i), "sender" + std::to_string(i) + "@example.com"));
    }
    Start();
  }
  // The list file as the commands write it.
  static std::string ListFile(const std::vector<std::string>& entries) {
    // The count has a blank on both sides and lines end in CR LF, so two entries begin with " 2
    // \r\n". Tests compare whole files, so these blanks count.
    std::string out = " " + std::to_string(entries.size()) + " \r\n";
    for (const std::string& e : entries) out += e + "\r\n";
    return out;
  }
};

// What differs between the two commands, so that one test body can run for both. The refusal is
// the text shown when the selection is over the limit of 20.
struct CommandCase {
  const char* button;
  std::string_view file;
  const char* question;
  const char* refusal;
};
const CommandCase kCommands[] = {
    {"Ban Sender", kBanFileName, "Are you sure you want to ban this sender?",
     "Sorry, you cannot ban more than 20 addresses at once."},
    {"Allow Sender", kAllowFileName, "Are you sure you want to allow this sender?",
     "Sorry, you cannot allow more than 20 addresses at once."},
};

TEST_F(SendersTest, SelectionOfNoneTwentyAndTwentyOne) {
  StartWith(21);
  for (const CommandCase& command : kCommands) {
    SCOPED_TRACE(command.button);
    // Read afresh for the command at hand; the empty and the oversized selection must both leave
    // exactly these bytes.
    const std::string before = data.Read(command.file);

    ui.boxes.clear();
    explorer->Select({});
    ASSERT_TRUE(Click(command.button));  // nothing selected
    EXPECT_THAT(ui.BoxTexts(), IsEmpty());
    EXPECT_EQ(data.Read(command.file), before);

    explorer->SelectAll();
    ASSERT_TRUE(Click(command.button));
    // With 21 messages the refusal is the sole box: the command stops before asking its question,
    // so no answer is queued here.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, command.refusal);
    EXPECT_EQ(ui.boxes[0].title, "Quenzil 1.5");
    EXPECT_EQ(ui.boxes[0].buttons, MsgBoxButtons::kOkOnly);
    EXPECT_EQ(data.Read(command.file), before);

    ui.boxes.clear();
    std::vector<int32_t> twenty;
    // Positions count from 1, so 1 to 20 leaves out the last of the 21 messages and makes the
    // largest selection that is accepted.
    for (int32_t i = 1; i <= 20; ++i) twenty.push_back(i);
    explorer->SelectPositions(twenty);
    ui.QueueAnswer(MsgBoxResult::kYes);
    ASSERT_TRUE(Click(command.button));
    EXPECT_THAT(ui.BoxTexts(), ElementsAre(command.question));
    std::vector<std::string> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back("sender" + std::to_string(i) + "@example.com");
    // The list had no entries before, so the file holds just the twenty senders, in the order of
    // the selection.
    EXPECT_EQ(data.Read(command.file), ListFile(expected));
  }
  EXPECT_EQ(inbox->item_count(), 21) << "nothing moved without MoveBanned";
}

TEST_F(SendersTest, ConfirmationUnlessShowDialogIsOne) {
  StartWith(1);
  explorer->SelectAll();
  struct Case {
    const char* show_dialog;  // nullptr: absent
    bool asked;
  };
  // Just the exact text "1" turns the question off; "2" and "yes" do not. The absent case comes
  // first because no case removes the setting. The "1" case comes last because its queued answer
  // is not used and would otherwise wait for a later question.
  for (Case c : {Case{nullptr, true}, Case{"0", true}, Case{"2", true}, Case{"yes", true},
                 Case{"1", false}}) {
    SCOPED_TRACE(c.show_dialog ? c.show_dialog : "absent");
    if (c.show_dialog) SetSetting(keys::kShowDialog, c.show_dialog);
    ui.boxes.clear();
    // Resets the list for each case. The commands would write an empty list as " 0 \r\n", so
    // finding "0\r\n" afterwards shows that the file was not rewritten at all.
    data.Write(kBanFileName, "0\r\n");
    ui.QueueAnswer(MsgBoxResult::kNo);
    ASSERT_TRUE(Click("Ban Sender"));
    EXPECT_EQ(ui.boxes.size(), c.asked ? 1u : 0u);
    // No leaves the file alone; without a question the sender is listed.
    EXPECT_EQ(data.Read(kBanFileName), c.asked ? "0\r\n" : ListFile({"sender1@example.com"}));
  }
}

TEST_F(SendersTest, SendersAlreadyListedAreNotAddedAgain) {
  inbox->Deliver(GoodMessage("a", "ann@friends.example"));
  inbox->Deliver(GoodMessage("b", "carl@example.com"));
  inbox->Deliver(GoodMessage("c", "carl@example.com"));
  inbox->Deliver(GoodMessage("d", ""));
  inbox->Deliver(GoodMessage("e", "  "));
  inbox->Deliver(GoodMessage("f", "Dora@Example.com"));
  Start();
  SetSetting(keys::kShowDialog, "1");
  data.Write(kAllowFileName, "2,old count form\r\n  ANN@Friends.Example \r\nbob@example.com\r\n");
  explorer->SelectAll();
  ASSERT_TRUE(Click("Allow Sender"));
  // Old entries are kept letter for letter, blanks included, though the comparison ignores case
  // and outer blanks. Of the six messages, ann is already listed, carl counts once, the empty and
  // the blank sender add nothing, and Dora keeps her capitals: 2 old and 2 new entries make 4.
  EXPECT_EQ(data.Read(kAllowFileName), ListFile({"  ANN@Friends.Example ", "bob@example.com",
                                                 "carl@example.com", "Dora@Example.com"}));
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

// The categories of the learned records at the end of the table.
std::set<int16_t> LearnedCategories(const AddinState& s) {
  std::set<int16_t> out;
  // The learned records fill the last LearnedCount places of the table. With PhraseCount 5 and
  // LearnedCount 2 the loop visits indexes 3 and 4; with nothing learned it visits none and the
  // set stays empty.
  for (int i = s.PhraseCount - s.LearnedCount; i < s.PhraseCount; ++i) {
    out.insert(s.PhraseTable[i].Category);
  }
  return out;
}

TEST_F(SendersTest, BanTeachesJunkAndAllowNormalMailTheListsAsBefore) {
  // A normal message banned, and a message the table takes for junk allowed:
  // each a correction the learner takes the command's way.
  inbox->Deliver(GoodMessage("minutes of the meeting", "sender1@example.com"));
  inbox->Deliver(JunkMessage("newsletter", "friend@example.com"));
  Start();
  SetSetting(keys::kShowDialog, "1");
  explorer->Select({inbox->item(1)});
  ASSERT_TRUE(Click("Ban Sender"));
  EXPECT_EQ(data.Read(kBanFileName), ListFile({"sender1@example.com"}));
  EXPECT_GT(state().LearnedCount, 0);
  // Comparing the whole set shows that the ban taught category 8 and nothing else.
  EXPECT_EQ(LearnedCategories(state()), std::set<int16_t>{8});
  // MoveBanned is not set, so the banned message is still in the Inbox and the second message
  // keeps position 2.
  explorer->Select({inbox->item(2)});
  ASSERT_TRUE(Click("Allow Sender"));
  EXPECT_EQ(data.Read(kAllowFileName), ListFile({"friend@example.com"}));
  // Looks for category 0 alone, because records from the ban before may still stand beside the new
  // ones.
  EXPECT_TRUE(LearnedCategories(state()).count(0));
}

TEST_F(SendersTest, WithLearningOffBanAndAllowTeachNothing) {
  StartWith(2);
  SetSetting(keys::kShowDialog, "1");
  // Turns off the learning but not the lists: both files below still receive their sender.
  SetSetting(keys::kLearning, "0");
  explorer->Select({inbox->item(1)});
  ASSERT_TRUE(Click("Ban Sender"));
  explorer->Select({inbox->item(2)});
  ASSERT_TRUE(Click("Allow Sender"));
  EXPECT_EQ(state().LearnedCount, 0);
  EXPECT_EQ(data.Read(kBanFileName), ListFile({"sender1@example.com"}));
  EXPECT_EQ(data.Read(kAllowFileName), ListFile({"sender2@example.com"}));
}

TEST_F(SendersTest, BanMovesSelectedMessagesIntoTheJunkFolder) {
  struct Case {
    const char* mark_unread;
    bool unread;
  };
  StartWith(6);
  SetSetting(keys::kShowDialog, "1");
  SetSetting(keys::kMoveBanned, "1");
  // Holds the messages themselves and not their positions, since positions shift as messages leave
  // the folder. The same three are selected again in the second round.
  const std::vector<Ref<MemoryItem>> picked = {inbox->item(2), inbox->item(4), inbox->item(5)};
  for (Case c : {Case{"", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.mark_unread);
    SetSetting(keys::kMarkUnread, c.mark_unread);
    // Puts back what the round before moved; in the first round the junk folder is empty. No
    // new-mail event is raised, so the returning messages are not judged.
    for (const auto& item : junk()->items()) item->Move(inbox);
    explorer->Select(picked);
    ASSERT_TRUE(Click("Ban Sender"));
    EXPECT_THAT(Subjects(junk()), ElementsAre("m2", "m4", "m5"));
    for (const auto& item : junk()->items()) EXPECT_EQ(item->message().unread, c.unread);
    // The second round finds its senders already listed, so the file stays the same while the
    // messages are still moved: moving does not depend on a sender being new.
    EXPECT_EQ(data.Read(kBanFileName),
              ListFile({"sender2@example.com", "sender4@example.com", "sender5@example.com"}));
    EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  }
}

TEST_F(SendersTest, BanMovesNothingWhenNotAskedToOrInTheJunkFolder) {
  StartWith(2);
  SetSetting(keys::kShowDialog, "1");
  struct Case {
    const char* name;
    const char* move_banned;
    bool in_junk;
  };
  // The order matters: the absent case needs MoveBanned not yet set, and the last case moves a
  // message out of the Inbox for good.
  for (Case c : {Case{"MoveBanned absent", nullptr, false}, Case{"MoveBanned 2", "2", false},
                 Case{"junk folder shown", "1", true}}) {
    SCOPED_TRACE(c.name);
    if (c.move_banned) SetSetting(keys::kMoveBanned, c.move_banned);
    if (c.in_junk) {
      inbox->item(1)->Move(junk());
      explorer->ShowFolder(junk());
    }
    explorer->SelectAll();
    ASSERT_TRUE(Click("Ban Sender"));
    EXPECT_EQ(inbox->item_count() + junk()->item_count(), 2);
    // In the last case MoveBanned is "1", but the selected message is in the junk folder already
    // and has to stay there, neither lost nor doubled.
    EXPECT_EQ(junk()->item_count(), c.in_junk ? 1 : 0);
  }
  // Three clicks leave two entries, since the later ones meet senders that are already listed.
  EXPECT_EQ(data.Read(kBanFileName), ListFile({"sender1@example.com", "sender2@example.com"}));
}

TEST_F(SendersTest, AllowMovesBackFromTheJunkFolderUnjudged) {
  // Junk by its words; the allow list is what makes it welcome.
  inbox->AddFolder("Junk Mail");
  // Made and filled before Start, so start-up takes this folder as the junk folder and the three
  // messages are in it unjudged.
  Ref<MemoryFolder> junk_folder = inbox->Folder("Junk Mail");
  junk_folder->Deliver(JunkMessage("j1", "friend@example.com"));
  junk_folder->Deliver(JunkMessage("j2", "friend@example.com"));
  junk_folder->Deliver(JunkMessage("j3", "other@example.com"));
  Start();
  SetSetting(keys::kShowDialog, "1");
  SetSetting(keys::kMoveAllowed, "1");
  explorer->ShowFolder(junk_folder);
  explorer->Select({junk_folder->item(1), junk_folder->item(2)});
  // A new-mail event no item followed yet: the moved items must not take it.
  host.RaiseNewMail();
  ASSERT_TRUE(Click("Allow Sender"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("j1", "j2"));
  // "j3" lies in the same folder but was not selected, and its sender is not the one allowed.
  EXPECT_THAT(Subjects(junk_folder), ElementsAre("j3"));
  EXPECT_TRUE(connect().new_mail_pending()) << "flags left as they were";
  EXPECT_TRUE(connect().new_mail_signal());
  EXPECT_FALSE(state().MoveInProgress);
  // Two messages from one sender make a single entry.
  EXPECT_EQ(data.Read(kAllowFileName), ListFile({"friend@example.com"}));
}

TEST_F(SendersTest, MailDeliveredBetweenTheAllowMovesIsNotJudgedEither) {
  inbox->AddFolder("Junk Mail");
  Ref<MemoryFolder> junk_folder = inbox->Folder("Junk Mail");
  junk_folder->Deliver(JunkMessage("j1", "friend@example.com"));
  junk_folder->Deliver(JunkMessage("j2", "friend@example.com"));
  Start();
  SetSetting(keys::kShowDialog, "1");
  SetSetting(keys::kMoveAllowed, "1");
  // Allowing would teach the learner that such mail is normal (and judging
  // it to learn yields too); this is about the moves alone.
  SetSetting(keys::kLearning, "0");
  explorer->ShowFolder(junk_folder);
  explorer->SelectAll();
  // The mail server delivers while the command yields after its first move:
  // the Inbox's ItemAdd runs nested inside the command, with MoveInProgress
  // still set.
  const int yields = loop.yields();
  // The first yield falls after the first of the two moves, which puts this delivery between them.
  loop.PostAtYield(1, [&] {
    host.RaiseNewMail();
    inbox->Deliver(JunkMessage("arrived meanwhile"));
  });
  ASSERT_TRUE(Click("Allow Sender"));
  EXPECT_EQ(loop.yields() - yields, 2) << "one yield per move";
  // The order of arrival proves the nesting: the new message landed after "j1" and before "j2".
  // Had it been judged, its junk words would have sent it to the junk folder.
  EXPECT_THAT(Subjects(inbox), ElementsAre("j1", "arrived meanwhile", "j2"));
  EXPECT_EQ(junk_folder->item_count(), 0);
  // Its NewMail is still pending, so the next item to land is judged.
  EXPECT_TRUE(connect().new_mail_pending());
  // Delivered with no event of its own; it is judged on the one left pending by the nested
  // delivery.
  inbox->Deliver(JunkMessage("next"));
  EXPECT_THAT(Subjects(junk_folder), ElementsAre("next"));
}

TEST_F(SendersTest, AllowMovesNothingOutsideTheJunkFolderOrWithoutMoveAllowed) {
  StartWith(2);
  SetSetting(keys::kShowDialog, "1");
  // Moving is allowed here but the Inbox is shown, so the folder is what prevents it. The second
  // half reverses this: junk folder shown, setting "0".
  SetSetting(keys::kMoveAllowed, "1");
  explorer->SelectAll();
  ASSERT_TRUE(Click("Allow Sender"));
  EXPECT_EQ(inbox->item_count(), 2);

  SetSetting(keys::kMoveAllowed, "0");
  inbox->item(1)->Move(junk());
  explorer->ShowFolder(junk());
  explorer->SelectAll();
  ASSERT_TRUE(Click("Allow Sender"));
  EXPECT_EQ(junk()->item_count(), 1);
  // Both senders were listed by the first click; the second click adds nothing for the one message
  // it selects.
  EXPECT_EQ(data.Read(kAllowFileName), ListFile({"sender1@example.com", "sender2@example.com"}));
}

TEST_F(SendersTest, UnreadableSendersBecomeThePlaceholderOnce) {
  inbox->Deliver(GoodMessage("readable", "ann@example.com"));
  inbox->AddOtherItem(host::memory::kClassMeetingRequest, "Meeting");
  inbox->Deliver(GoodMessage("refused", "hidden@example.com"));
  inbox->AddOtherItem(host::memory::kClassReport, "Report");
  // Position 3 is the message "refused": an ordinary mail whose properties cannot be read, as
  // against the two items of other kinds around it.
  inbox->item(3)->faults().RefuseReads();
  Start();
  SetSetting(keys::kShowDialog, "1");
  SetSetting(keys::kMoveBanned, "1");
  explorer->SelectAll();
  ASSERT_TRUE(Click("Ban Sender"));
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
  // The meeting, the refused message and the report share one placeholder entry, because the
  // placeholder is checked for duplicates like a real sender. Four selected items therefore give
  // two entries.
  EXPECT_EQ(data.Read(kBanFileName),
            ListFile({"ann@example.com", std::string(kPlaceholderSender)}));
  // Every selected item went where the banned messages go: none is lost,
  // none is left behind to stall the moves.
  EXPECT_THAT(Subjects(junk()), ElementsAre("readable", "Meeting", "refused", "Report"));
  EXPECT_EQ(inbox->item_count(), 0);
}

TEST_F(SendersTest, ListFileProblems) {
  StartWith(1);
  SetSetting(keys::kShowDialog, "1");
  explorer->SelectAll();
  const std::string file = data.File(kBanFileName);
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    std::vector<std::string> boxes;
    std::string details;  // of the first box
    std::string after;
  };
  // The first two problems are reported and then passed over: the command keeps what it could
  // read, adds the sender and writes the list. For a missing file that means two boxes, one for
  // opening and one for reading. A count over 32767, the largest a signed 16-bit number holds,
  // ends the command with the file untouched.
  const Case cases[] = {
      {"missing",
       nullptr,
       {"There was a BanClick Error: File not found\r\nNumber: 53\r\nLine: 5",
        "There was a BanClick Error: Bad file name or number\r\nNumber: 52\r\nLine: 6"},
       file + " does not exist",
       ListFile({"sender1@example.com"})},
      {"shorter than its count",
       "3\r\nkept@example.com\r\n",
       {"There was a BanClick Error: Input past end of file\r\nNumber: 62\r\nLine: 6"},
       file + " holds 1 of the 3 entries its first line announces",
       ListFile({"kept@example.com", "sender1@example.com"})},
      {"count beyond 16 bits left as it is",
       "99999\r\nkept@example.com\r\n",
       {"There was a BanClick Error: Overflow\r\nNumber: 6\r\nLine: 5"},
       file + ": the count on its first line, \"99999\", is beyond the 32767 entries a list can "
              "hold",
       "99999\r\nkept@example.com\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.boxes.clear();
    if (c.content) {
      data.Write(kBanFileName, c.content);
    } else {
      data.Remove(kBanFileName);
    }
    ASSERT_TRUE(Click("Ban Sender"));
    EXPECT_EQ(ui.BoxTexts(), c.boxes);
    // Stops here if no box came up, since the next line reads the first one.
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes[0].details, c.details);
    EXPECT_EQ(data.Read(kBanFileName), c.after);
  }
}

TEST_F(SendersTest, AListWhoseCountLeavesLinesOutIsCopiedBeforeItIsRewritten) {
  StartWith(1);
  SetSetting(keys::kShowDialog, "1");
  explorer->SelectAll();
  // Announces 5 entries with 50 lines below it, so 45 lines are left unread and would be lost in a
  // plain rewrite.
  std::string fifty = " 5 \r\n";
  // A first line that is no number governs no entries, so none of the ten lines below it is
  // carried over to the new list.
  std::string ten = "lots\r\n";
  for (int i = 1; i <= 50; ++i) fifty += "hand" + std::to_string(i) + "@example.com\r\n";
  for (int i = 1; i <= 10; ++i) ten += "hand" + std::to_string(i) + "@example.com\r\n";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> kept;  // the entries the count governs
  };
  const Case cases[] = {
      {"count smaller than the lines",
       fifty,
       {"hand1@example.com", "hand2@example.com", "hand3@example.com", "hand4@example.com",
        "hand5@example.com"}},
      {"count not a number", ten, {}},
  };
  for (const CommandCase& command : kCommands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command.button) + ": " + c.name);
      data.Write(command.file, c.content);
      for (const char* old : {".bak", ".bak2"}) {
        // Removes the copies of the case before, so that a ".bak" found below was made by this
        // click and a ".bak2" by the second one.
        std::filesystem::remove(data.File(command.file) + old);
      }
      ui.boxes.clear();
      ASSERT_TRUE(Click(command.button));
      std::vector<std::string> expected = c.kept;
      expected.push_back("sender1@example.com");
      // For the count of 5 the new list has six entries, the five governed ones and the sender;
      // for "lots" it has the sender alone.
      EXPECT_EQ(data.Read(command.file), ListFile(expected));
      const std::string copy = data.File(command.file) + ".bak";
      EXPECT_EQ(ReadBytes(copy), c.content);  // every hand-written line kept
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].title, "Quenzil 1.5");
      EXPECT_EQ(ui.boxes[0].text, "A copy of " + data.File(command.file) + " was kept as " + copy +
                                      " before it was written again: not all of its lines were "
                                      "read.");
      // A second rewrite of a list that agrees with its count keeps no copy.
      ui.boxes.clear();
      ASSERT_TRUE(Click(command.button));
      EXPECT_TRUE(ui.boxes.empty());
      // A second copy would be named ".bak2". The first click left a list whose count matches its
      // lines, so nothing goes unread this time.
      EXPECT_FALSE(std::filesystem::exists(copy + "2"));
    }
  }
}

TEST_F(SendersTest, NoJunkFolderOrNoInboxMovesNothing) {
  StartWith(2);
  SetSetting(keys::kShowDialog, "1");
  SetSetting(keys::kMoveBanned, "1");
  // Cleared after start-up, which had set it, so the failure shows up at the moves and not
  // earlier.
  state().JunkMailFolder = nullptr;
  explorer->SelectAll();
  ASSERT_TRUE(Click("Ban Sender"));
  // Each pass asks whether to move, and each finds no junk folder.
  const std::string no_junk_folder =
      "There was a BanClick Error: Object variable or With block variable not set\r\nNumber: "
      "91\r\nLine: 80";
  EXPECT_THAT(ui.BoxTexts(), ElementsAre(no_junk_folder, no_junk_folder));
  EXPECT_EQ(inbox->item_count(), 2);
  // The list is complete although both moves failed: banning the senders does not hang on the
  // moving.
  EXPECT_EQ(data.Read(kBanFileName), ListFile({"sender1@example.com", "sender2@example.com"}));
}

// A nested event turns "MoveBanned" off after the first pass: the second
// pass asks again and leaves its message where it is.
TEST_F(SendersTest, EachBanPassAsksAgainWhetherToMove) {
  StartWith(2);
  SetSetting(keys::kShowDialog, "1");
  SetSetting(keys::kMoveBanned, "1");
  explorer->SelectAll();
  // The command yields once per message, after its move, so the setting changes between the first
  // and the second pass.
  loop.PostAtYield(1, [&] { SetSetting(keys::kMoveBanned, "0"); });
  ASSERT_TRUE(Click("Ban Sender"));
  EXPECT_THAT(Subjects(junk()), ElementsAre("m1"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("m2"));
  // Both senders are listed even though one message stayed: the setting governs the moves, not the
  // list.
  EXPECT_EQ(data.Read(kBanFileName), ListFile({"sender1@example.com", "sender2@example.com"}));
}

TEST_F(SendersTest, AllowWithoutInboxAnywhereKeepsTheMessagesInTheJunkFolder) {
  StartWith(1);
  SetSetting(keys::kShowDialog, "1");
  SetSetting(keys::kMoveAllowed, "1");
  // Done while the Inbox still has its name, so that the message to be allowed lies in the junk
  // folder.
  inbox->item(1)->Move(junk());
  explorer->ShowFolder(junk());
  explorer->SelectAll();
  // The Inbox is looked up by its name, so renaming it makes the lookup fail although the folder
  // and its contents are still there.
  inbox->Rename("Post");
  state().InboxStoreIndex = -1;  // as the last store search left it
  ASSERT_TRUE(Click("Allow Sender"));
  // The lookup fails, and then each move tried without an Inbox.
  EXPECT_THAT(
      ui.BoxTexts(),
      ElementsAre("There was a AllowClick Error: Subscript out of range\r\nNumber: 9\r\nLine: 91",
                  "There was a AllowClick Error: Object variable or With block variable not "
                  "set\r\nNumber: 91\r\nLine: 93"));
  EXPECT_EQ(junk()->item_count(), 1);
  EXPECT_EQ(data.Read(kAllowFileName), ListFile({"sender1@example.com"}));
}

}  // namespace
}  // namespace qz::test
