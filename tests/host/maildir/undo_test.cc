// The journal of moves and undoing the last operation.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "host/maildir/move_journal.h"
#include "maildir_test_util.h"
#include "support/mail_text.h"

namespace qz::host::maildir {
namespace {

using test::MailText;

// The Inbox and its junk folder with `names` in the Inbox's cur/.
struct UndoFixture : MaildirFixture {
  explicit UndoFixture(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      WriteWhole(root + "/cur/" + name, MailText(name.substr(0, 10), "text of " + name));
    }
    junk = Inbox()->Folders()->Add("Junk Mail");
  }
  // Moves the Inbox's items at `positions` (from 1, highest first) to the
  // junk folder in one operation, marking them read first as a clean does.
  void MoveToJunk(std::string_view operation, std::vector<int32_t> positions) {
    host->BeginOperation(operation);
    for (int32_t position : positions) {
      Ref<MailItem> mail = Inbox()->Items()->Item(position)->AsMailItem();
      mail->SetUnRead(false);
      mail->Move(junk);
    }
    host->EndOperation();
  }
  std::string JunkCur() { return root + "/.INBOX.Junk Mail/cur"; }
  Ref<MAPIFolder> junk;
};

TEST(Undo, PutsEveryMessageOfTheLastOperationBackWithItsNameAndReadState) {
  UndoFixture f(
      {"1700000001.M1P1.host:2,", "1700000002.M1P1.host:2,S", "1700000003.M1P1.host:2,F"});
  f.MoveToJunk("Clean Folder", {3, 1});
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000002.M1P1.host:2,S"});
  ASSERT_EQ(Entries(f.JunkCur()).size(), 2u);
  // Another program sets a flag on one of them meanwhile: its file is found
  // by its unique name all the same.
  const std::string moved = Entries(f.JunkCur())[0];
  ASSERT_EQ(rename((f.JunkCur() + "/" + moved).c_str(), (f.JunkCur() + "/" + moved + "R").c_str()),
            0);

  UndoResult undone = f.host->UndoLastOperation();
  EXPECT_TRUE(undone.found);
  EXPECT_EQ(undone.name, "Clean Folder");
  EXPECT_EQ(undone.restored, 2);
  EXPECT_TRUE(undone.missing.empty());
  EXPECT_TRUE(Entries(f.JunkCur()).empty());
  // The unique names are the old ones; the unread one is unread again, the
  // flag set meanwhile stays.
  std::vector<std::string> back = Entries(f.root + "/cur");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], "1700000001.M1P1.host:2,");
  EXPECT_EQ(back[1], "1700000002.M1P1.host:2,S");
  EXPECT_EQ(back[2].substr(0, 22), "1700000003.M1P1.host:2");
  EXPECT_NE(back[2].find('F'), std::string::npos);
  EXPECT_EQ(back[2].find('S'), std::string::npos);
  // Once undone, it is not undone again.
  EXPECT_FALSE(f.host->UndoLastOperation().found);
}

TEST(Undo, TakesTheLastOperationThatMovedAndSkipsTheHostsOwn) {
  UndoFixture f({"1700000001.M1P1.host:2,", "1700000002.M1P1.host:2,"});
  f.MoveToJunk("Clean Folder", {1});
  f.host->BeginOperation("Settings");  // moves nothing: nothing to undo
  f.host->EndOperation();
  // A move outside any operation is journalled but never undone.
  f.Inbox()->Items()->Item(1)->Move(f.junk);
  UndoResult undone = f.host->UndoLastOperation();
  EXPECT_EQ(undone.name, "Clean Folder");
  EXPECT_EQ(undone.restored, 1);
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000001.M1P1.host:2,"});
  EXPECT_EQ(Entries(f.JunkCur()).size(), 1u);
}

TEST(Undo, AMessageDeletedMeanwhileIsReportedAndTheRestComeBack) {
  UndoFixture f({"1700000001.M1P1.host:2,", "1700000002.M1P1.host:2,"});
  f.MoveToJunk("Clean Folder", {2, 1});
  ASSERT_EQ(unlink((f.JunkCur() + "/" + Entries(f.JunkCur())[0]).c_str()), 0);
  UndoResult undone = f.host->UndoLastOperation();
  EXPECT_EQ(undone.restored, 1);
  EXPECT_EQ(undone.missing.size(), 1u);
  EXPECT_EQ(Entries(f.root + "/cur").size(), 1u);
}

TEST(Undo, AMoveRetriedAfterAnotherProgramTookCurAwayIsJournalledOnceAndUndoneWhole) {
  UndoFixture f({"1700000001.M1P1.host:2,"});
  // Moved there and back outside any operation, so that both folders have
  // been made ready once this run; then another program removes their cur/.
  f.Inbox()->Items()->Item(1)->Move(f.junk);
  f.junk->Items()->Item(1)->Move(f.Inbox());
  const std::vector<std::string> before = Entries(f.root + "/cur");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(rmdir(f.JunkCur().c_str()), 0);
  f.MoveToJunk("Clean Folder", {1});
  ASSERT_EQ(Entries(f.JunkCur()).size(), 1u);
  std::vector<JournalOperation> ops = MoveJournal(f.temp.File("state/moves.journal")).Read();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.back().moves.size(), 1u);
  // Undo's own move back meets the same, and keeps the old name all the same.
  ASSERT_EQ(rmdir((f.root + "/cur").c_str()), 0);
  UndoResult undone = f.host->UndoLastOperation();
  EXPECT_EQ(undone.restored, 1);
  EXPECT_TRUE(undone.missing.empty());
  EXPECT_EQ(Entries(f.root + "/cur"), before);
}

TEST(Undo, AJournalLineWhoseMoveNeverHappenedAndDamagedLinesChangeNothing) {
  UndoFixture f({"1700000001.M1P1.host:2,"});
  f.MoveToJunk("Clean Folder", {1});
  // A program killed between writing a move's line and making the move, and
  // junk that is no journal line.
  MoveJournal journal(f.temp.File("state/moves.journal"));
  std::vector<JournalOperation> ops = journal.Read();
  ASSERT_EQ(ops.size(), 1u);
  JournalMove ghost = ops[0].moves[0];
  ghost.unique = "1700000009.M9P9.host";
  ASSERT_TRUE(journal.Record(ops[0].id, ghost, nullptr));
  WriteWhole(f.temp.File("state/moves.journal"),
             ReadWhole(f.temp.File("state/moves.journal")) + "mv\tbroken\r\n\x01\x02\r\n");
  UndoResult undone = f.host->UndoLastOperation();
  EXPECT_EQ(undone.restored, 1);
  EXPECT_EQ(undone.missing, std::vector<std::string>{"1700000009.M9P9.host"});
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000001.M1P1.host:2,"});
}

TEST(Undo, CompactingTheJournalDropsOldOperationsAndKeepsOnesBegunLately) {
  test::TempFolder temp;
  MoveJournal journal(temp.File("state/moves.journal"));
  // Operations of long ago, then a long clean in one program while another
  // files new mail, one operation per message, until the journal is
  // compacted at the start of the next.
  ASSERT_TRUE(journal.Begin("first", nullptr).size() > 0);  // makes the folder
  WriteWhole(journal.path(),
             "op\told\t1000000000\tClean Folder\r\n"
             "mv\told\tinbox\tjunk\ta\tb\tr\r\n");
  const std::string clean = journal.Begin("Clean Folder", nullptr);
  ASSERT_TRUE(journal.Record(clean, {"inbox", "junk", "c", "d", false}, nullptr));
  const std::string padding(200, 'x');
  struct stat st;
  for (int i = 0; stat(journal.path().c_str(), &st) == 0 && st.st_size < MoveJournal::kCompactBytes;
       ++i) {
    journal.Record(journal.Begin("New Mail", nullptr),
                   {"inbox", "junk", padding, std::to_string(i), true}, nullptr);
  }
  journal.Begin("New Mail", nullptr);
  std::set<std::string> ids;
  for (const JournalOperation& op : journal.Read()) {
    ids.insert(op.id);
    if (op.id == clean) {
      ASSERT_EQ(op.moves.size(), 1u);
      EXPECT_EQ(op.moves[0].unique, "d");
    }
  }
  EXPECT_EQ(ids.count("old"), 0u) << "compacted";
  EXPECT_EQ(ids.count(clean), 1u) << "the clean's move is still known as ours";
}

TEST(Undo, WithoutAJournalNothingIsRecordedOrUndone) {
  UndoFixture f({"1700000001.M1P1.host:2,"});
  HostOptions options;
  options.stores = {{"Mail", f.root, Layout::kMaildirPlusPlus}};
  f.host = std::make_unique<MaildirHost>(std::move(options));
  f.MoveToJunk("Clean Folder", {1});
  EXPECT_FALSE(f.host->UndoLastOperation().found);
}

}  // namespace
}  // namespace qz::host::maildir
