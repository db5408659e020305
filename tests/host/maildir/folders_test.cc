// Stores, layouts, folder names on disk and folder identity.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/maildir/store_config.h"
#include "maildir_test_util.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "support/failure_number.h"

namespace qz::host::maildir {
namespace {

// Checks a maildir store from both sides: folders are made through the object model and looked for
// on disk, or made on disk as another program would and looked for through the object model.
// MaildirFixture supplies the root, and a new Open() plays the part of another run of the host.
// Folder identity lives in .quenzil-folderid, so several tests compare EntryID() across renames,
// copies and reopening. The last two tests work without the fixture, on a store whose directory is
// missing and on the reading of a store list. Names() walks from 1 to Count(), so its comparisons
// check order too.
std::vector<std::string> Names(Ref<Folders> folders) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= folders->Count(); ++i) out.push_back(folders->Item(i)->Name());
  return out;
}

// One row per on-disk layout. The same three folders are made in both, and only the expected paths
// differ: Maildir++ puts the whole path in one dotted directory name, the nested layout uses real
// subdirectories.
struct LayoutCase {
  Layout layout;
  // Where each folder made below must be on disk, relative to the root.
  const char* junk;
  // Non-ASCII letters are stored in IMAP's modified UTF-7. For "ü", U+00FC, the 16 bits split into
  // the six-bit values 0, 15 and 48, which are A, P and w, hence "&APw-".
  const char* sent;
  const char* drafts_under_sent;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of LayoutCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << (c.layout == Layout::kFs ? "fs" : "maildir++");
}

// Holds no state and only carries the parameter. gtest joins tests and values at start-up, so a
// TEST_P further down than the INSTANTIATE line still runs for both layouts.
class Layouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, FoldersLiveWhereDovecotKeepsThem) {
  const LayoutCase& c = GetParam();
  MaildirFixture f(c.layout);
  Ref<MAPIFolder> junk = f.Inbox()->Folders()->Add("Junk Mail");
  Ref<MAPIFolder> sent = f.StoreFolders()->Add("Sent");
  sent->Folders()->Add("Entwürfe");
  for (const char* dir : {c.junk, c.sent, c.drafts_under_sent}) {
    EXPECT_TRUE(Exists(f.root + "/" + dir + "/cur")) << dir;
    // EntryID() has not been called by the test yet, so the identity file must already be there
    // once the folder is added.
    EXPECT_TRUE(Exists(f.root + "/" + dir + "/.quenzil-folderid")) << dir;
  }
  // Another run of the host (auto layout) finds the same tree and identities.
  std::string junk_id = junk->EntryID();
  // With kAuto the store has to tell the layout from the directories alone, so a wrong guess would
  // show up as wrong names or nesting below.
  f.layout = Layout::kAuto;
  f.Open();
  // In Maildir++ ".INBOX.Junk Mail" lies right beside ".Sent" on disk, yet it must be listed under
  // the Inbox and not here.
  EXPECT_EQ(Names(f.StoreFolders()), (std::vector<std::string>{"Inbox", "Sent"}));
  EXPECT_EQ(Names(f.Inbox()->Folders()), std::vector<std::string>{"Junk Mail"});
  EXPECT_EQ(Names(f.StoreFolders()->Item("Sent")->Folders()), std::vector<std::string>{"Entwürfe"});
  EXPECT_EQ(f.Inbox()->Folders()->Item("Junk Mail")->EntryID(), junk_id);
}

INSTANTIATE_TEST_SUITE_P(Maildir, Layouts,
                         testing::Values(LayoutCase{Layout::kMaildirPlusPlus, ".INBOX.Junk Mail",
                                                    ".Sent", ".Sent.Entw&APw-rfe"},
                                         LayoutCase{Layout::kFs, "INBOX/Junk Mail", "Sent",
                                                    "Sent/Entw&APw-rfe"}));

TEST(Folders, ExistingTreesAreRecognised) {
  MaildirFixture f(Layout::kMaildirPlusPlus);
  for (const char* dir :
       {"/.Archive", "/.Archive.2023", "/.INBOX.Junk Mail", "/.Entw&APw-rfe", "/.Trash"}) {
    MakeMaildir(f.root + dir);
  }
  mkdir((f.root + "/.notmuch").c_str(), 0700);   // no cur/: not a folder
  MakeMaildir(f.root + "/.Lists.dev.announce");  // parent ".Lists.dev" and ".Lists" missing
  f.layout = Layout::kAuto;
  f.Open();
  // The Inbox comes first and the rest follow by name. "Lists" appears although it has no
  // directory, because a folder below it does; "Archive.2023" is missing here because it belongs
  // under Archive.
  EXPECT_EQ(Names(f.StoreFolders()),
            (std::vector<std::string>{"Inbox", "Archive", "Entwürfe", "Lists", "Trash"}));
  EXPECT_EQ(Names(f.StoreFolders()->Item("Lists")->Folders()), std::vector<std::string>{"dev"});
  // Item(1) is "dev", the second parent without a directory. Both made-up levels must lead down to
  // the one real folder.
  EXPECT_EQ(Names(f.StoreFolders()->Item("Lists")->Folders()->Item(1)->Folders()),
            std::vector<std::string>{"announce"});
  EXPECT_EQ(Names(f.Inbox()->Folders()), std::vector<std::string>{"Junk Mail"});
}

TEST(Folders, NestedLayoutSkipsHiddenAndMaildirFolders) {
  MaildirFixture f(Layout::kFs);
  MakeMaildir(f.root + "/Projects");
  MakeMaildir(f.root + "/Projects/Clients");
  mkdir((f.root + "/.cache").c_str(), 0700);
  // The INBOX directory is the Inbox itself and must not show up as a second folder beside it; its
  // subdirectories become the Inbox's subfolders.
  MakeMaildir(f.root + "/INBOX");
  MakeMaildir(f.root + "/INBOX/Junk Mail");
  f.layout = Layout::kAuto;
  f.Open();
  EXPECT_EQ(Names(f.StoreFolders()), (std::vector<std::string>{"Inbox", "Projects"}));
  EXPECT_EQ(Names(f.StoreFolders()->Item("Projects")->Folders()),
            std::vector<std::string>{"Clients"});
  EXPECT_EQ(Names(f.Inbox()->Folders()), std::vector<std::string>{"Junk Mail"});
}

// Directories other programs made with names no mail client would choose.
TEST(Folders, OddDirectoriesOnDiskNeitherCrashNorLoop) {
  MaildirFixture f(Layout::kFs);
  const std::string inbox_id = f.Inbox()->EntryID();
  // The names hold a line break, a lone 0xE9 byte that is not valid UTF-8, and "&" sequences
  // without the closing "-" that modified UTF-7 asks for.
  for (const char* dir : {"/line\nbreak", "/caf\xe9", "/&broken", "/&ZeVnLIqe", "/ends&"}) {
    MakeMaildir(f.root + dir);
  }
  // A link's target is relative to the directory holding it: "up" leads out of the root, "self"
  // back to the root, and "loop" only to itself. Following "self" while walking down would never
  // end.
  ASSERT_EQ(symlink("..", (f.root + "/up").c_str()), 0);
  ASSERT_EQ(symlink(".", (f.root + "/self").c_str()), 0);
  ASSERT_EQ(symlink("loop", (f.root + "/loop").c_str()), 0);
  WriteWhole(f.root + "/a file", "not a folder");
  f.Open();
  std::vector<std::string> names = Names(f.StoreFolders());
  // One Inbox plus five directories make 6, so none of the three links nor the plain file may
  // count as a folder.
  EXPECT_EQ(names.size(), 6u);  // the Inbox and the five directories
  for (const std::string& name : names) EXPECT_TRUE(IsValidUtf8(name)) << name;
  // Walking every folder ends, and the Inbox keeps its identity.
  EXPECT_TRUE(f.host->FindByMessageId("<nowhere@example.com>").IsNothing());
  EXPECT_EQ(f.Inbox()->EntryID(), inbox_id);
  // A Maildir++ store with the same oddities.
  MaildirFixture g;
  // "..x" and ".a..b" have an empty part between two dots, which gives a folder level without a
  // name.
  for (const char* dir : {"/.line\nbreak", "/.caf\xe9", "/..x", "/.a..b", "/.&broken"}) {
    MakeMaildir(g.root + dir);
  }
  g.Open();
  // Which names come out is left open here; they only have to be valid UTF-8, and the listing has
  // to end.
  for (const std::string& name : Names(g.StoreFolders())) EXPECT_TRUE(IsValidUtf8(name)) << name;
  EXPECT_TRUE(g.host->FindByMessageId("<nowhere@example.com>").IsNothing());
}

TEST(Folders, AddRefusesExistingAndUnsafeNamesAndTouchesNothing) {
  for (Layout layout : {Layout::kMaildirPlusPlus, Layout::kFs}) {
    MaildirFixture f(layout);
    f.Inbox()->Folders()->Add("Junk Mail");
    std::vector<std::string> before = Entries(f.root);
    // "junk mail" differs from the existing folder only in case. The length 3 keeps the NUL inside
    // the string; without it the text would stop at "x", an acceptable name.
    for (std::string name : {std::string("junk mail"), std::string(".."), std::string("a/b"),
                             std::string(""), std::string("x\0y", 3), std::string("/etc")}) {
      try {
        f.Inbox()->Folders()->Add(name);
        // Reached only if Add() did not throw. It records the failure and lets the loop go on to
        // the next name.
        ADD_FAILURE() << "added " << name;
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), err::kHostException);
      }
    }
    try {
      f.StoreFolders()->Add("inbox");
      ADD_FAILURE() << "a second Inbox";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), err::kHostException);
    }
    // The listing was taken after "Junk Mail" was added, so a refused name that left a directory
    // in the root would show here.
    EXPECT_EQ(Entries(f.root), before);
  }
  // What the layout cannot hold so that Dovecot sees the same folder: a
  // "." in a Maildir++ name (it starts a subfolder there), a hidden or
  // reserved directory name in the nested layout.
  MaildirFixture dots(Layout::kMaildirPlusPlus);
  EXPECT_THROW(dots.StoreFolders()->Add("a.b"), Failure);
  MaildirFixture fs(Layout::kFs);
  EXPECT_THROW(fs.StoreFolders()->Add("cur"), Failure);
  EXPECT_THROW(fs.StoreFolders()->Add(".hidden"), Failure);
  // The nested layout separates levels with "/", so a dot is an ordinary character and the
  // directory is named just as the folder is.
  EXPECT_EQ(fs.StoreFolders()->Add("a.b")->Name(), "a.b");
  EXPECT_TRUE(Exists(fs.root + "/a.b/cur"));
  // In Maildir++ the root is itself the Inbox's maildir, so its three directories and identity
  // file are there from the start. Nothing for "a.b" may have joined them.
  EXPECT_EQ(Entries(dots.root),
            (std::vector<std::string>{".quenzil-folderid", "cur", "new", "tmp"}));
}

TEST(Folders, LookupsFailWithTheHostsNumbers) {
  MaildirFixture f;
  try {
    // A missing name and a bad index fail with different numbers, and callers can tell the two
    // apart by them.
    f.StoreFolders()->Item("Nowhere");
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), err::kObjectNotFound);
  }
  try {
    f.StoreFolders()->Item(7);
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), err::kSubscriptOutOfRange);
  }
}

// "Deleted Items" of a store is its Trash mailbox, made when missing; a
// folder really named so is taken first. Below the store the name is
// nothing special.
TEST_P(Layouts, DeletedItemsIsTheTrash) {
  const LayoutCase& c = GetParam();
  MaildirFixture f(c.layout);
  const std::string trash = f.root + (c.layout == Layout::kFs ? "/Trash" : "/.Trash");
  // This lookup writes to disk: the store has no Trash yet, so asking for "Deleted Items" creates
  // it, under the name Trash.
  Ref<MAPIFolder> deleted = f.StoreFolders()->Item("Deleted Items");
  EXPECT_EQ(deleted->Name(), "Trash");
  EXPECT_TRUE(Exists(trash + "/cur"));
  // A second lookup must find the folder just made and not create another.
  EXPECT_EQ(f.StoreFolders()->Item("Deleted Items")->EntryID(), deleted->EntryID());
  EXPECT_EQ(Names(f.StoreFolders()), (std::vector<std::string>{"Inbox", "Trash"}));
  EXPECT_EQ(test::FailureNumber([&] { f.Inbox()->Folders()->Item("Deleted Items"); }),
            err::kObjectNotFound);
  // A trash spelt another way is the same mailbox.
  ASSERT_EQ(
      rename(trash.c_str(), (f.root + (c.layout == Layout::kFs ? "/trash" : "/.trash")).c_str()),
      0);
  f.Open();
  // The match ignores case but the name on disk is kept, so no second "Trash" appears beside
  // "trash".
  EXPECT_EQ(f.StoreFolders()->Item("Deleted Items")->Name(), "trash");
  // Add() must not take the Trash for an existing "Deleted Items", or it would refuse. Once the
  // real folder exists, it wins over the Trash.
  Ref<MAPIFolder> named = f.StoreFolders()->Add("Deleted Items");
  EXPECT_EQ(f.StoreFolders()->Item("Deleted Items")->EntryID(), named->EntryID());
}

TEST(Folders, EntryIdFollowsARenameOrMoveByAnotherProgram) {
  MaildirFixture f(Layout::kMaildirPlusPlus);
  Ref<MAPIFolder> junk = f.Inbox()->Folders()->Add("Junk Mail");
  // The message gives the held folder something to count after the rename.
  f.host->Deliver(junk, "Subject: held\n\nbody\n");
  std::string id = junk->EntryID();
  // Another mail client renames the folder and moves it to the top.
  ASSERT_EQ(rename((f.root + "/.INBOX.Junk Mail").c_str(), (f.root + "/.Spam").c_str()), 0);
  EXPECT_EQ(junk->Items()->Count(), 1);  // the held folder found its new place
  Ref<MAPIFolder> spam = f.StoreFolders()->Item("Spam");
  // The identity file moved along with the directory, so the ID stays the same though both name
  // and parent changed. In Maildir++ one rename does both.
  EXPECT_EQ(spam->EntryID(), id);
  EXPECT_EQ(f.Inbox()->Folders()->Count(), 0);
}

TEST(Folders, ACopiedFolderGetsAnIdentityOfItsOwn) {
  MaildirFixture f(Layout::kFs);
  Ref<MAPIFolder> a = f.StoreFolders()->Add("A");
  MakeMaildir(f.root + "/B");
  // Copies the identity along with the folder, as a recursive copy by another program would, so
  // two folders now claim one ID.
  WriteWhole(f.root + "/B/.quenzil-folderid", ReadWhole(f.root + "/A/.quenzil-folderid"));
  Ref<Folders> top = f.StoreFolders();
  std::string id_a = top->Item("A")->EntryID();
  std::string id_b = top->Item("B")->EntryID();
  EXPECT_EQ(id_a, a->EntryID());
  EXPECT_NE(id_a, id_b);
  // The new ID has to be written over the copied one, or the clash would come back at the next
  // run. The file holds the ID and a line break.
  EXPECT_EQ(ReadWhole(f.root + "/B/.quenzil-folderid"), id_b + "\n");
}

TEST(Folders, AnIdentityUnderTheOldVisibleNameIsKeptAndHidden) {
  MaildirFixture f(Layout::kFs);
  MakeMaildir(f.root + "/Old");
  const std::string id = "0123456789abcdef0123456789abcdef";
  // The older file name has no leading dot. Its ID must be taken over unchanged and the file
  // replaced by the hidden one.
  WriteWhole(f.root + "/Old/quenzil-folderid", id + "\n");
  EXPECT_EQ(f.StoreFolders()->Item("Old")->EntryID(), id);
  EXPECT_EQ(ReadWhole(f.root + "/Old/.quenzil-folderid"), id + "\n");
  EXPECT_FALSE(Exists(f.root + "/Old/quenzil-folderid"));
  // A copy made before the move keeps the old name; it is a copy all the same.
  MakeMaildir(f.root + "/Copy");
  WriteWhole(f.root + "/Copy/quenzil-folderid", id + "\n");
  std::string copy_id = f.StoreFolders()->Item("Copy")->EntryID();
  // The ID already belongs to "Old", so the copy gets a new one, as it would with the hidden file
  // name.
  EXPECT_NE(copy_id, id);
  EXPECT_EQ(ReadWhole(f.root + "/Copy/.quenzil-folderid"), copy_id + "\n");
  EXPECT_EQ(f.StoreFolders()->Item("Old")->EntryID(), id);
}

TEST(Folders, KindsFollowTheFolderName) {
  MaildirFixture f;
  EXPECT_EQ(f.StoreFolders()->Add("Contacts")->DefaultItemType(), kContactItemType);
  // The lower-case spelling shows that case does not matter when a name picks the kind.
  EXPECT_EQ(f.StoreFolders()->Add("calendar")->DefaultItemType(), kAppointmentItemType);
  EXPECT_EQ(f.StoreFolders()->Add("Deleted Items")->DefaultItemType(), kMailItemType);
  EXPECT_EQ(f.Inbox()->DefaultItemType(), kMailItemType);
}

TEST(Folders, AStoreWithoutItsFolderHasNoInbox) {
  test::TempFolder temp;
  HostOptions options;
  // The path is never created. Building the host must still succeed, leaving a store with no
  // folders that refuses to add one.
  options.stores = {{"Gone", temp.File("missing"), Layout::kAuto}};
  MaildirHost host(std::move(options));
  Ref<MAPIFolder> store = host.application()->Session()->Folders()->Item("Gone");
  EXPECT_EQ(store->Folders()->Count(), 0);
  EXPECT_THROW(store->Folders()->Item("Inbox"), Failure);
  EXPECT_THROW(store->Folders()->Add("Junk Mail"), Failure);
}

TEST(StoreConfig, ReadsNamesPathsAndLayoutsAndSkipsBadLines) {
  test::TempFolder temp;
  std::string path = temp.File("stores.conf");
  // Three lines are good. Five are skipped with a warning: the one without "=", "mail" as a repeat
  // of "Mail" in another case, "..", "a/b", and "Empty" without a path. Comment and blank lines
  // pass silently.
  WriteWhole(path,
             "# my stores\n"
             "Mail = ~/Maildir\n"
             "  Projects   =   /srv/mail/projects:LAYOUT=fs  \n"
             "\n"
             "Old = old/mail:layout=Maildir++\r\n"
             "no equals sign here\n"
             "mail = /elsewhere\n"
             ".. = /x\n"
             "a/b = /y\n"
             "Empty =\n");
  const char* old_home = std::getenv("HOME");
  // Copied at once, because setenv() may overwrite or free what getenv() pointed to.
  std::string saved = old_home ? old_home : "";
  setenv("HOME", "/home/tester", 1);
  // A failing ASSERT returns from the test early; the destructor puts HOME back on that path too,
  // so later tests do not see the changed one.
  struct Restore {
    std::string home;
    ~Restore() { setenv("HOME", home.c_str(), 1); }
  } restore{saved};
  std::vector<std::string> warnings;
  std::vector<StoreConfig> stores = ReadStoreConfig(path, warnings);
  ASSERT_EQ(stores.size(), 3u);
  EXPECT_EQ(stores[0].name, "Mail");
  EXPECT_EQ(stores[0].root, "/home/tester/Maildir");
  EXPECT_EQ(stores[0].layout, Layout::kAuto);
  EXPECT_EQ(stores[1].name, "Projects");
  EXPECT_EQ(stores[1].root, "/srv/mail/projects");
  EXPECT_EQ(stores[1].layout, Layout::kFs);
  // A relative path is taken from the home directory, not from the working directory.
  EXPECT_EQ(stores[2].root, "/home/tester/old/mail");
  // The line ends in "\r\n", so the carriage return must be dropped before the layout is compared.
  EXPECT_EQ(stores[2].layout, Layout::kMaildirPlusPlus);
  EXPECT_EQ(warnings.size(), 5u);
  warnings.clear();
  // A missing file is no error: the result is one store, "Mail" at ~/Maildir, and no warning.
  stores = ReadStoreConfig(temp.File("absent.conf"), warnings);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0].name, "Mail");
  EXPECT_EQ(stores[0].root, "/home/tester/Maildir");
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace qz::host::maildir
