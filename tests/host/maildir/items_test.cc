// Items: order, texts, the seen flag, moves, removal and bad files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "host/maildir/message_file.h"
#include "maildir_test_util.h"
#include "platform/failure.h"
#include "support/failure_number.h"
#include "support/mail_text.h"

namespace qz::host::maildir {
namespace {

using test::FailureNumber;
using test::MailText;

// Exercises the items of a maildir folder by writing message files into cur/, new/ and tmp/ as
// other programs would, acting through Items and MailItem, and then listing the directories to see
// what became of the files. A message's flags are the letters after ":2," in its file name, so
// marking and moving show up as changed names, and held items must keep finding their files as
// names change. Failures are compared by number through FailureNumber(). One test swaps in its own
// file operations to count directory syncs, and the last reads messages and a contact through the
// wrapper objects.
std::vector<std::string> Subjects(Ref<MAPIFolder> folder) {
  std::vector<std::string> out;
  Ref<Items> items = folder->Items();
  for (int32_t i = 1; i <= items->Count(); ++i)
    out.push_back(items->Item(i)->AsMailItem()->Subject());
  return out;
}

TEST(Items, ReadTheirFilesInDeliveryOrder) {
  MaildirFixture f;
  // Written by other deliverers: names in time order, one still in new/.
  WriteWhole(f.root + "/cur/1700000002.M1P1.host:2,S", MailText("second", "b"));
  // Written after the later message on purpose: the order must come from the time at the start of
  // the name, not from the order of writing.
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,", MailText("first", "a"));
  WriteWhole(f.root + "/new/1700000003.M1P1.host", MailText("third", "c"));
  // A name with a leading dot is not a message, so it must not shift the indexes below.
  WriteWhole(f.root + "/cur/.hidden", "not a message");
  EXPECT_EQ(Subjects(f.Inbox()), (std::vector<std::string>{"first", "second", "third"}));
  Ref<Items> items = f.Inbox()->Items();
  // Unread means that the S flag is absent. The first file has no flags, the second has S, and the
  // third lies in new/ with no suffix at all.
  EXPECT_TRUE(items->Item(1)->AsMailItem()->UnRead());
  EXPECT_FALSE(items->Item(2)->AsMailItem()->UnRead());
  EXPECT_TRUE(items->Item(3)->AsMailItem()->UnRead());
  EXPECT_EQ(FailureNumber([&] { items->Item(4); }), err::kSubscriptOutOfRange);
  // A file another program adds is seen at the next look.
  WriteWhole(f.root + "/cur/1700000004.M1P1.host:2,", MailText("fourth", "d"));
  // The same Items object gives the new count, so a list held by a caller must look at the folder
  // again.
  EXPECT_EQ(items->Count(), 4);
}

TEST(Items, ReadStateRenamesTheInfoSuffixKeepingOtherFlagsInOrder) {
  MaildirFixture f;
  // The flags stand out of order on purpose: a rewritten suffix is sorted, so the result can never
  // be "TF" again.
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,TF", MailText("flagged", "x"));
  WriteWhole(f.root + "/new/1700000002.M1P1.host", MailText("new", "y"));
  Ref<Items> items = f.Inbox()->Items();
  Ref<MailItem> flagged = items->Item(1)->AsMailItem();
  flagged->SetUnRead(false);
  // Adding S to T and F gives "FST", in ASCII order as the Maildir format asks.
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000001.M1P1.host:2,FST"});
  flagged->SetUnRead(true);
  // Only S is taken away; F and T belong to other programs and must survive.
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000001.M1P1.host:2,FT"});
  flagged->SetUnRead(true);  // no change, no rename
  EXPECT_TRUE(flagged->UnRead());
  Ref<MailItem> fresh = items->Item(2)->AsMailItem();
  fresh->SetUnRead(false);  // a message in new/ goes to cur/ when it gets a flag
  EXPECT_TRUE(Entries(f.root + "/new").empty());
  // The file from new/ had no suffix and gains ":2,S" on its way to cur/, while the part before
  // the colon stays the same.
  EXPECT_EQ(Entries(f.root + "/cur"),
            (std::vector<std::string>{"1700000001.M1P1.host:2,FT", "1700000002.M1P1.host:2,S"}));
  // The held item must read from cur/ now, since its old path in new/ no longer exists.
  EXPECT_EQ(fresh->Subject(), "new");
}

TEST(Items, AHeldItemFollowsAFlagChangeMadeByAnotherProgram) {
  MaildirFixture f;
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,", MailText("kept", "x"));
  Ref<MailItem> item = f.Inbox()->Items()->Item(1)->AsMailItem();
  ASSERT_EQ(rename((f.root + "/cur/1700000001.M1P1.host:2,").c_str(),
                   (f.root + "/cur/1700000001.M1P1.host:2,R").c_str()),
            0);
  // The name the item was made with is gone. It has to find the file again by the part before
  // ":2," and start from the flags there now, so R is kept and the result is "RS".
  item->SetUnRead(false);
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000001.M1P1.host:2,RS"});
}

TEST(Items, MoveLandsAtTheEndWholeAndRaisesItemAddOnTheDestinationOnly) {
  MaildirFixture f;
  Ref<MAPIFolder> inbox = f.Inbox();
  Ref<MAPIFolder> junk = inbox->Folders()->Add("Junk Mail");
  // An earlier message in the destination, so that landing at the end can be told from landing at
  // the start.
  WriteWhole(f.root + "/.INBOX.Junk Mail/cur/1600000000.M1P1.host:2,S", MailText("earlier", "z"));
  std::string spam = MailText("spam", "buy now");
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,F", spam);
  WriteWhole(f.root + "/cur/1700000002.M1P1.host:2,", MailText("ham", "hello"));
  std::vector<std::string> log;
  Subscription on_junk = junk->Items()->ItemAdd().Subscribe(
      [&](Ref<Item> item) { log.push_back("junk:" + item->AsMailItem()->Subject()); });
  // This handler and the next should stay silent; they log so that a stray event would spoil the
  // comparison of the whole log.
  Subscription on_inbox =
      inbox->Items()->ItemAdd().Subscribe([&](Ref<Item>) { log.push_back("inbox"); });
  Subscription on_new_mail =
      f.host->application()->NewMail().Subscribe([&] { log.push_back("new mail"); });
  Ref<Items> items = inbox->Items();
  Ref<MailItem> item = items->Item(1)->AsMailItem();
  // The item carries the F flag and known bytes; both are compared with the file that arrives in
  // the junk folder.
  item->Move(junk);
  EXPECT_EQ(log, std::vector<std::string>{"junk:spam"});
  // The list taken before the move shrinks at once, so "ham" slides from index 2 to 1. A loop that
  // moves items while counting up would skip some.
  EXPECT_EQ(items->Count(), 1);
  EXPECT_EQ(items->Item(1)->AsMailItem()->Subject(), "ham");
  EXPECT_EQ(Subjects(junk), (std::vector<std::string>{"earlier", "spam"}));
  std::vector<std::string> moved = Entries(f.root + "/.INBOX.Junk Mail/cur");
  ASSERT_EQ(moved.size(), 2u);
  // The test does not rely on the file name chosen by the move. It takes the last entry in the
  // listing and checks only that the flag came along.
  EXPECT_EQ(ParseMessageName(moved[1]).flags, "F");
  EXPECT_EQ(ReadWhole(f.root + "/.INBOX.Junk Mail/cur/" + moved[1]), spam);
  EXPECT_TRUE(Entries(f.root + "/.INBOX.Junk Mail/tmp").empty());
  // The destination is checked even for an item that has already moved once. A null folder and the
  // store's own top folder, which is no place for messages, fail with different numbers.
  EXPECT_EQ(FailureNumber([&] { item->Move(nullptr); }), err::kObjectRequired);
  EXPECT_EQ(
      FailureNumber([&] { item->Move(f.host->application()->Session()->Folders()->Item(1)); }),
      err::kHostException);
}

// Counts the folder syncs and the folders made.
class CountingOps : public FileOps {
 public:
  // Counts the call and still passes it on, so the host runs with its real syncs.
  int SyncDir(const std::string& dir) override {
    ++syncs[dir];
    return FileOps::SyncDir(dir);
  }
  // Keyed by the path exactly as the host passes it, so expected keys must be spelt the same way.
  // A first sync starts from a zero entry.
  std::map<std::string, int> syncs;
};

// A run of moves renames each message once and syncs each folder once, when
// the action ends; the junk folder's directories are made once.
TEST(Items, MovesSyncEachFolderOnceWhenTheActionEnds) {
  MaildirFixture f;
  // Declared before the host because the host keeps using it while being destroyed; the other
  // order would leave it with a dangling pointer.
  CountingOps ops;
  HostOptions options;
  options.stores = {{"Mail", f.root, Layout::kMaildirPlusPlus}};
  options.file_ops = &ops;
  // Held by pointer so that the test can destroy it before the end and look at the counts
  // afterwards. Only this host gets the counting operations, not the fixture's own.
  auto host = std::make_unique<MaildirHost>(std::move(options));
  Ref<MAPIFolder> inbox = host->FindFolder("Inbox");
  Ref<MAPIFolder> junk = inbox->Folders()->Add("Junk Mail");
  for (int i = 1; i <= 5; ++i) {
    WriteWhole(f.root + "/cur/170000000" + std::to_string(i) + ".M1P1.host:2,",
               MailText("spam " + std::to_string(i), "buy"));
  }
  // Drops whatever adding the junk folder synced, so only the moves are counted.
  ops.syncs.clear();
  for (int i = 0; i < 3; ++i) {
    // Index 1 is a new message in each round, because the one before has left the Inbox.
    Ref<MailItem> mail = inbox->Items()->Item(1)->AsMailItem();
    mail->SetUnRead(false);
    mail->Move(junk);
    // Taken away meanwhile, the junk folder's cur/ is made again.
    if (i == 1) {
      // After round 1 the directory holds two messages and is renamed to "away". Round 2 must make
      // cur/ anew, which leaves one message there and two in "away".
      ASSERT_EQ(rename((f.root + "/.INBOX.Junk Mail/cur").c_str(),
                       (f.root + "/.INBOX.Junk Mail/away").c_str()),
                0);
    }
  }
  // Three messages have been marked and moved, yet no sync may have run: they are put off until
  // the action ends.
  EXPECT_TRUE(ops.syncs.empty());
  EXPECT_EQ(Entries(f.root + "/.INBOX.Junk Mail/cur").size(), 1u);
  EXPECT_EQ(Entries(f.root + "/.INBOX.Junk Mail/away").size(), 2u);
  host->ProcessPendingEvents();  // the end of an action
  // Three moves touched both directories, but each is synced once. One sync covers all the renames
  // made in a directory before it.
  EXPECT_EQ(ops.syncs, (std::map<std::string, int>{{f.root + "/cur", 1},
                                                   {f.root + "/.INBOX.Junk Mail/cur", 1}}));
  ops.syncs.clear();
  inbox->Items()->Item(1)->AsMailItem()->Move(junk);
  host.reset();  // and at the latest when the host goes
  // The fourth move is never followed by ProcessPendingEvents(), so the destructor has to sync
  // both directories itself, source and destination.
  EXPECT_EQ(ops.syncs.size(), 2u);
}

TEST(Items, WhatAWriterAbandonedInTmpIsClearedAway) {
  MaildirFixture f;
  WriteWhole(f.root + "/tmp/1600000000.M1P1.crashed", "half a copy");
  WriteWhole(f.root + "/tmp/1700000000.M1P2.writing", "being delivered");
  // Maildir lets a reader remove files from tmp/ that are older than 36 hours; 37 is just past
  // that.
  const time_t long_ago = time(nullptr) - 37 * 60 * 60;
  // The pair sets access and modification time. Only the file's own times make it old: the other
  // file's name also carries a time long past, but it was written just now and must stay.
  const timespec times[2] = {{long_ago, 0}, {long_ago, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (f.root + "/tmp/1600000000.M1P1.crashed").c_str(), times, 0), 0);
  // Looking at the folder is what clears tmp/, and neither file there counts as a message.
  EXPECT_EQ(f.Inbox()->Items()->Count(), 0);
  EXPECT_EQ(Entries(f.root + "/tmp"), std::vector<std::string>{"1700000000.M1P2.writing"});
}

TEST(Items, RemoveDeletesTheFile) {
  MaildirFixture f;
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,", MailText("one", "x"));
  WriteWhole(f.root + "/cur/1700000002.M1P1.host:2,", MailText("two", "y"));
  Ref<Items> items = f.Inbox()->Items();
  items->Remove(1);
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000002.M1P1.host:2,"});
  // "two" is now at index 1, so index 2 no longer exists and a second Remove(2) must fail instead
  // of deleting a neighbour.
  EXPECT_EQ(items->Count(), 1);
  EXPECT_EQ(FailureNumber([&] { items->Remove(2); }), err::kSubscriptOutOfRange);
}

TEST(Items, FilesThatCannotBeReadAreRefusedWith287) {
  MaildirFixture f;
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,", MailText("vanishing", "x"));
  // Links as other programs leave them: to nothing, and to a folder.
  ASSERT_EQ(symlink("nowhere", (f.root + "/cur/1700000002.M1P1.host:2,").c_str()), 0);
  // Relative to cur/, ".." is the maildir itself, so this link leads to a directory.
  ASSERT_EQ(symlink("..", (f.root + "/cur/1700000003.M1P1.host:2,").c_str()), 0);
  // A file this user may not read (the super-user reads everything).
  WriteWhole(f.root + "/cur/1700000004.M1P1.host:2,", MailText("secret", "y"));
  // Without any permission bits, opening fails for an ordinary user while the name is still
  // listed.
  chmod((f.root + "/cur/1700000004.M1P1.host:2,").c_str(), 0);
  // A folder or a pipe in cur/ is no message at all.
  mkdir((f.root + "/cur/1700000005.M1P1.host:2,").c_str(), 0700);
  // Nothing ever writes to this pipe, so opening it for plain reading would block. It has to be
  // ruled out by its type.
  ASSERT_EQ(mkfifo((f.root + "/cur/1700000006.M1P1.host:2,").c_str(), 0600), 0);
  Ref<Items> items = f.Inbox()->Items();
  // Six names lie in cur/ and four count. Links and the unreadable file are listed, since trouble
  // with them shows only when they are read; the directory and the pipe are left out.
  ASSERT_EQ(items->Count(), 4);
  Ref<Item> vanishing = items->Item(1);
  Ref<Item> dangling = items->Item(2);
  Ref<Item> to_folder = items->Item(3);
  Ref<Item> secret = items->Item(4);
  // Removed only after the Item was taken, so the object outlives its file.
  unlink((f.root + "/cur/1700000001.M1P1.host:2,").c_str());
  EXPECT_EQ(FailureNumber([&] { vanishing->AsMailItem(); }), err::kRefused);
  EXPECT_EQ(FailureNumber([&] { dangling->Kind(); }), err::kRefused);
  EXPECT_EQ(FailureNumber([&] { to_folder->AsMailItem(); }), err::kRefused);
  // For the super-user the permission bits do not stop reading, so the check would fail there.
  if (geteuid() != 0) {
    EXPECT_EQ(FailureNumber([&] { secret->AsMailItem(); }), err::kRefused);
  }
  // Moving or marking what is gone is refused as reading it is, and leaves
  // nothing anywhere.
  Ref<MAPIFolder> junk = f.Inbox()->Folders()->Add("Junk Mail");
  EXPECT_EQ(FailureNumber([&] { vanishing->Move(junk); }), err::kRefused);
  EXPECT_EQ(FailureNumber([&] { vanishing->AsMailItem(); }), err::kRefused);
  EXPECT_EQ(junk->Items()->Count(), 0);
}

TEST(Items, OtherKindsAreNoMailItems) {
  MaildirFixture f;
  // A delivery report is an e-mail file by its form, but it is no ordinary mail.
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,",
             ReadWhole(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/normal/delivery-report.eml"));
  Ref<Item> report = f.Inbox()->Items()->Item(1);
  EXPECT_EQ(report->Kind(), ItemKind::kOther);
  // The file itself is readable, so the answer is a type mismatch and not the refusal given for
  // unreadable files.
  EXPECT_EQ(FailureNumber([&] { report->AsMailItem(); }), err::kTypeMismatch);
  Ref<MAPIFolder> deleted = f.StoreFolders()->Add("Deleted Items");
  report->Move(deleted);  // any kind moves by name
  EXPECT_EQ(deleted->Items()->Count(), 1);
}

TEST(Items, AThirtyMegabyteAttachmentIsReadPastWithoutTrouble) {
  MaildirFixture f;
  std::string big =
      "From: big@example.com\nSubject: holiday photos\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
      "Content-Type: text/plain\n\nPhotos attached.\n--b\n"
      "Content-Type: image/jpeg\nContent-Transfer-Encoding: base64\n"
      "Content-Disposition: attachment; filename=\"a.jpg\"\n\n";
  // A full base64 line: 76 characters carry 57 bytes. With the line break that is 77 bytes of
  // text, so 40 MiB of lines decode to about 29.6 MiB.
  std::string line(76, 'A');
  line += "\n";
  big.reserve(big.size() + 31u * 1024 * 1024 * 77 / 76);
  while (big.size() < 40u * 1024 * 1024) big += line;
  big += "--b--\n";
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,", big);
  Ref<MailItem> item = f.Inbox()->Items()->Item(1)->AsMailItem();
  EXPECT_EQ(item->Subject(), "holiday photos");
  // Only the text part makes up the body. The line break before the next boundary belongs to the
  // boundary, so it is not in the text.
  EXPECT_EQ(item->Body(), "Photos attached.");
}

TEST(Items, WrappersReadTheAuthorAndContactsTheirAddress) {
  MaildirFixture f;
  std::string fixtures = std::string(QZ_SOURCE_DIR) + "/tests/fixtures/normal/";
  WriteWhole(f.root + "/cur/1700000001.M1P1.host:2,", ReadWhole(fixtures + "nested.eml"));
  // The sender is a bare address without a display name, which is the case the fallback below
  // needs.
  WriteWhole(f.root + "/cur/1700000002.M1P1.host:2,", MailText("no name", "x", "bare@example.com"));
  Ref<MAPIFolder> contacts = f.StoreFolders()->Add("Contacts");
  f.host->Deliver(contacts, ReadWhole(fixtures + "contact.vcf"));
  Components& components = f.host->components();
  Ref<MailItemWrapper> wrapper = components.CreateMailItemWrapper();
  wrapper->SetItem(f.Inbox()->Items()->Item(1)->AsMailItem());
  EXPECT_EQ(wrapper->GetProperty(kPrSenderEmailAddress), "tom@example.net");
  EXPECT_EQ(wrapper->SenderName(), "Tom Keller");
  // The same wrapper is given another item, so nothing read from the first message may linger.
  wrapper->SetItem(f.Inbox()->Items()->Item(2)->AsMailItem());
  // With no display name to give, SenderName() falls back to the address.
  EXPECT_EQ(wrapper->SenderName(), "bare@example.com");
  Ref<ContactItemWrapper> contact = components.CreateContactItemWrapper();
  Ref<Item> card = contacts->Items()->Item(1);
  EXPECT_EQ(card->Kind(), ItemKind::kContact);
  contact->SetItem(card);
  EXPECT_EQ(contact->Email1Address(), "anna.berg@example.org");
  // SetItem() takes an item of the wrong kind without complaint; the mismatch comes up only when
  // the address is read.
  contact->SetItem(f.Inbox()->Items()->Item(1));
  EXPECT_EQ(FailureNumber([&] { contact->Email1Address(); }), err::kTypeMismatch);
}

}  // namespace
}  // namespace qz::host::maildir
