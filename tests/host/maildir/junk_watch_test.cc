// Moves into and out of the junk folder made by other mail programs, told
// apart from the host's own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include "maildir_test_util.h"
#include "support/mail_text.h"

namespace qz::host::maildir {
namespace {

using test::MailText;

struct JunkWatchFixture : MaildirFixture {
  JunkWatchFixture() {
    junk = Inbox()->Folders()->Add("Junk Mail");
    Inbox()->Folders()->Add("Lists");
    MakeMaildir(root + "/.Trash");
    Open();  // the Trash is found at the next start
    junk = Inbox()->Folders()->Item("Junk Mail");
  }
  std::string Put(const std::string& dir, const std::string& name, std::string_view id) {
    std::string path = dir + "/cur/" + name;
    WriteWhole(path,
               MailText(name, "text", "a@example.com", "Message-ID: <" + std::string(id) + ">\n"));
    return path;
  }
  // What the other program did, as subjects (the file names given to Put).
  std::pair<std::vector<std::string>, std::vector<std::string>> Look() {
    JunkCorrections found = host->FindJunkCorrections(junk);
    std::pair<std::vector<std::string>, std::vector<std::string>> out;
    for (auto& item : found.junk) out.first.push_back(item->AsMailItem()->Subject());
    for (auto& item : found.normal) out.second.push_back(item->AsMailItem()->Subject());
    return out;
  }
  std::string JunkDir() { return root + "/.INBOX.Junk Mail"; }
  Ref<MAPIFolder> junk;
};

using Names = std::vector<std::string>;

TEST(JunkWatch, AnotherProgramsMovesAreFoundOnceAndTheHostsOwnNever) {
  JunkWatchFixture f;
  f.Put(f.JunkDir(), "1700000001.M1P1.host:2,S", "old@x");
  f.Put(f.root, "1700000002.M1P1.host:2,", "own@x");
  f.Put(f.root, "1700000003.M1P1.host:2,S", "user@x");
  // The first look only takes note.
  EXPECT_EQ(f.Look(), std::make_pair(Names{}, Names{}));

  // The host's own move (a clean, journalled) is no correction.
  f.host->BeginOperation("Clean Folder");
  f.Inbox()->Items()->Item(1)->Move(f.junk);
  f.host->EndOperation();
  // Another program renames a message into the junk folder.
  ASSERT_EQ(rename((f.root + "/cur/1700000003.M1P1.host:2,S").c_str(),
                   (f.JunkDir() + "/cur/1700000003.M1P1.host:2,S").c_str()),
            0);
  EXPECT_EQ(f.Look(), std::make_pair(Names{"1700000003.M1P1.host:2,S"}, Names{}));
  EXPECT_EQ(f.Look(), std::make_pair(Names{}, Names{}));

  // It takes the old one out into a mail folder, keeping its name, and
  // deletes our own one: one correction to normal mail.
  ASSERT_EQ(rename((f.JunkDir() + "/cur/1700000001.M1P1.host:2,S").c_str(),
                   (f.root + "/.INBOX.Lists/cur/1700000001.M1P1.host:2,S").c_str()),
            0);
  std::vector<std::string> own = Entries(f.JunkDir() + "/cur");
  for (const std::string& name : own) {
    if (name.rfind("1700000003", 0) != 0) unlink((f.JunkDir() + "/cur/" + name).c_str());
  }
  EXPECT_EQ(f.Look(), std::make_pair(Names{}, Names{"1700000001.M1P1.host:2,S"}));
}

TEST(JunkWatch, ACopyUnderANewNameIsFoundByMessageIdAndTheTrashIsNoCorrection) {
  JunkWatchFixture f;
  const std::string a = f.Put(f.JunkDir(), "1700000001.M1P1.host:2,S", "a@x");
  const std::string b = f.Put(f.JunkDir(), "1700000002.M1P1.host:2,S", "b@x");
  f.Look();
  // A program that copies: a new file elsewhere, the old one removed.
  f.Put(f.root, "1800000000.M9P9.other:2,S", "a@x");
  unlink(a.c_str());
  ASSERT_EQ(rename(b.c_str(), (f.root + "/.Trash/cur/1700000002.M1P1.host:2,S").c_str()), 0);
  EXPECT_EQ(f.Look(), std::make_pair(Names{}, Names{"1800000000.M9P9.other:2,S"}));
}

TEST(JunkWatch, SeveralTakenOutAtOnceAreEachFoundAndACopyInTwoFoldersByTheFirstFolder) {
  JunkWatchFixture f;
  const std::string a = f.Put(f.JunkDir(), "1700000001.M1P1.host:2,S", "a@x");
  const std::string b = f.Put(f.JunkDir(), "1700000002.M1P1.host:2,S", "b@x");
  const std::string c = f.Put(f.JunkDir(), "1700000003.M1P1.host:2,S", "c@x");
  f.Look();
  // "a" copied into both Lists and the Inbox, "b" renamed into Lists keeping
  // its name, "c" copied into Lists.
  f.Put(f.root + "/.INBOX.Lists", "1800000001.M9P9.other:2,S", "a@x");
  f.Put(f.root, "1800000002.M9P9.other:2,S", "a@x");
  f.Put(f.root + "/.INBOX.Lists", "1800000003.M9P9.other:2,S", "c@x");
  unlink(a.c_str());
  unlink(c.c_str());
  ASSERT_EQ(rename(b.c_str(), (f.root + "/.INBOX.Lists/cur/1700000002.M1P1.host:2,S").c_str()), 0);
  EXPECT_EQ(f.Look(),
            std::make_pair(Names{}, Names{"1800000002.M9P9.other:2,S", "1700000002.M1P1.host:2,S",
                                          "1800000003.M9P9.other:2,S"}));
}

TEST(JunkWatch, AMoveMadeWhileNothingRanIsFoundAtTheNextStartAndUndoIsOurOwn) {
  JunkWatchFixture f;
  f.Put(f.root, "1700000001.M1P1.host:2,S", "a@x");
  f.Put(f.root, "1700000002.M1P1.host:2,S", "b@x");
  f.Look();
  f.host->BeginOperation("Clean Folder");
  f.Inbox()->Items()->Item(1)->Move(f.junk);
  f.host->EndOperation();
  ASSERT_EQ(f.host->UndoLastOperation().restored, 1);
  f.host.reset();
  ASSERT_EQ(rename((f.root + "/cur/1700000002.M1P1.host:2,S").c_str(),
                   (f.JunkDir() + "/new/1700000002.M1P1.host").c_str()),
            0);
  f.Open();
  f.junk = f.Inbox()->Folders()->Item("Junk Mail");
  EXPECT_EQ(f.Look(), std::make_pair(Names{"1700000002.M1P1.host:2,S"}, Names{}));
}

}  // namespace
}  // namespace qz::host::maildir
