/*
 * These tests run the INI settings store against real files in a temporary folder, and briefly the
 * in-memory store that records its writes. SaveSetting puts a value under a section and key in the
 * application's own .ini file, and GetSetting returns it, or an empty string when it is absent.
 * Stores opened on one folder share nothing but the files there, so a second store, or a second
 * process, shows what really reached the disk. Some tests also compare the file's text, because
 * people edit it by hand and lines the store cannot read must survive a rewrite. Complaints about
 * such lines arrive through an optional callback.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform_testing.h"

namespace qz {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// The values press on the file format's own marks: outer blanks, quotes, equals signs,
// backslashes, line ends, comment and section starts, control bytes and invalid UTF-8. The
// position counts, since the round-trip test looks for Key1, Key2 and Key16 in the file, so new
// values belong at the end. The NUL case gives its length because a string built from the bare
// literal would stop at the NUL.
const std::vector<std::string>& AwkwardValues() {
  static const std::vector<std::string> values = {
      "",
      "plain",
      "  leading and trailing  ",
      " ",
      "a=b=c",
      "\"quoted\"",
      "\"",
      "\" starts with a quote",
      "ends with a quote\"",
      "back\\slash\\",
      "C:\\new\\table",
      "\\x41 is not A",
      "line one\r\nline two\nthree\rfour",
      "\ttabs\t",
      "; not a comment",
      "[not a section]",
      "Grüße, Straße, µ, 日本",
      std::string("nul\0byte", 8),
      "\x01\x1F\x7F controls",
      "\xC2\x85 next line",
      "invalid \xFF\xC3 utf-8",
      "/home/user/.local/share/quenzil/",
  };
  return values;
}

TEST(IniSettingsStore, AwkwardValuesRoundTrip) {
  TempFolder dir;
  auto store = OpenIniSettingsStore(dir.path());
  const auto& values = AwkwardValues();
  for (size_t i = 0; i < values.size(); ++i) {
    store->SaveSetting("Quenzil", "Settings", "Key" + Decimal(static_cast<int64_t>(i)), values[i]);
  }
  // A new store reads the file afresh.
  std::vector<std::string> warnings;
  // The callback is there to prove that the store does not complain about lines it wrote itself.
  auto reader =
      OpenIniSettingsStore(dir.path(), [&](const std::string& m) { warnings.push_back(m); });
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(reader->GetSetting("Quenzil", "Settings", "Key" + Decimal(static_cast<int64_t>(i))),
              values[i])
        << i;
  }
  EXPECT_TRUE(warnings.empty());
  // What we write is text a person can read: valid UTF-8, no control bytes.
  std::string file = ReadBytes(dir / "Quenzil.ini");
  EXPECT_TRUE(IsValidUtf8(file));
  for (char c : file) {
    // Where char is signed, the UTF-8 bytes of "Grüße" are negative and would fail the comparison
    // with 0x20.
    unsigned char u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 || c == '\r' || c == '\n') << static_cast<int>(u);
  }
  // The exact spelling matters to people who read the file: a plain value stays bare, one with
  // outer blanks is quoted, and umlauts are not escaped.
  EXPECT_NE(file.find("[Settings]\r\n"), std::string::npos);
  EXPECT_NE(file.find("Key1=plain\r\n"), std::string::npos);
  EXPECT_NE(file.find("Key2=\"  leading and trailing  \"\r\n"), std::string::npos);
  EXPECT_NE(file.find("Key16=Grüße, Straße, µ, 日本\r\n"), std::string::npos);
}

TEST(IniSettingsStore, AwkwardSectionAndKeyNamesRoundTrip) {
  TempFolder dir;
  auto store = OpenIniSettingsStore(dir.path());
  const std::vector<std::string> names = {"a=b",   " spaced ",    "[x]",         "; semi", "# hash",
                                          "Grüße", "back\\slash", "line\nbreak", ""};
  for (const auto& section : names) {
    // The value names its own section and key, so a mix-up between two of the 81 pairs shows. The
    // empty name is among them, both as section and as key.
    for (const auto& key : names) store->SaveSetting("Quenzil", section, key, section + "|" + key);
  }
  auto reader = OpenIniSettingsStore(dir.path());
  for (const auto& section : names) {
    for (const auto& key : names) {
      EXPECT_EQ(reader->GetSetting("Quenzil", section, key), section + "|" + key)
          << section << " / " << key;
    }
  }
}

TEST(IniSettingsStore, AbsentKeyReadsEmptyAndNamesIgnoreCase) {
  TempFolder dir;
  // The folders do not exist yet. Opening the store and reading from it must work all the same.
  auto store = OpenIniSettingsStore(dir / "not/yet/there");
  EXPECT_EQ(store->GetSetting("Quenzil", "Settings", "FirstRun"), "");
  store->SaveSetting("Quenzil", "Weights", "General", "5");  // creates the folders
  EXPECT_EQ(store->GetSetting("Quenzil", "weights", "GENERAL"), "5");
  // Another spelling updates the entry already there; the next read, in the first spelling, must
  // see 7.
  store->SaveSetting("Quenzil", "WEIGHTS", "general", "7");
  EXPECT_EQ(store->GetSetting("Quenzil", "Weights", "General"), "7");
  EXPECT_EQ(store->GetSetting("Quenzil", "Weights", "Casino"), "");
  // Another application name has settings of its own.
  EXPECT_EQ(store->GetSetting("Other", "Weights", "General"), "");
}

TEST(IniSettingsStore, SeesChangesSavedByAnotherStore) {
  TempFolder dir;
  auto a = OpenIniSettingsStore(dir.path());
  auto b = OpenIniSettingsStore(dir.path());
  a->SaveSetting("Quenzil", "Settings", "MarkUnread", "0");
  EXPECT_EQ(b->GetSetting("Quenzil", "Settings", "MarkUnread"), "0");
  // Same length, written at once: only the file's identity tells them apart.
  for (int i = 0; i < 20; ++i) {
    std::string value = (i % 2) ? "1" : "0";
    // The stores take turns: each writes one key and then has to see the other's, so a cached copy
    // that is not refreshed fails within the same round.
    a->SaveSetting("Quenzil", "Settings", "MarkUnread", value);
    ASSERT_EQ(b->GetSetting("Quenzil", "Settings", "MarkUnread"), value) << i;
    b->SaveSetting("Quenzil", "Settings", "ShowDialog", value);
    ASSERT_EQ(a->GetSetting("Quenzil", "Settings", "ShowDialog"), value) << i;
  }
  // The reader misses a version in between: the file it knows is gone, and
  // the newest one may get its inode number back, with the same size.
  for (int i = 0; i < 50; ++i) {
    // X makes the version that b does not get to see; b reads only after Y has been saved as well.
    a->SaveSetting("Quenzil", "Settings", "X", "0");
    a->SaveSetting("Quenzil", "Settings", "Y", "0");
    ASSERT_EQ(b->GetSetting("Quenzil", "Settings", "Y"), "0");
    a->SaveSetting("Quenzil", "Settings", "X", "1");
    a->SaveSetting("Quenzil", "Settings", "Y", "1");
    ASSERT_EQ(b->GetSetting("Quenzil", "Settings", "Y"), "1") << i;
  }
  // A person's edit in place is seen too.
  std::string text = ReadBytes(dir / "Quenzil.ini");
  // The twenty rounds above ended with i = 19, which left the value at 1. The replacement has the
  // same 12 characters, so the file's size does not change.
  size_t at = text.find("MarkUnread=1");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 12, "MarkUnread=0");
  WriteBytes(dir / "Quenzil.ini", text);
  EXPECT_EQ(b->GetSetting("Quenzil", "Settings", "MarkUnread"), "0");
}

TEST(IniSettingsStore, TwoProcessesWritingAtOnceLoseNothing) {
  TempFolder dir;
  constexpr int kWrites = 150;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Opened after the fork, so that the children share no descriptor. An flock lock belongs to
      // the open file, and one taken through an inherited descriptor would not shut the other
      // process out.
      auto store = OpenIniSettingsStore(dir.path());
      for (int i = 0; i < kWrites; ++i) {
        // The keys differ between the processes, so none may be overwritten. One goes missing if a
        // process writes back a version it read before the other's latest save.
        store->SaveSetting("Quenzil", "Race", "P" + Decimal(p) + "K" + Decimal(i), Decimal(i));
      }
      // Leaves without returning from the test. Otherwise the child would go on with the remaining
      // tests and destroy its copy of dir while the others still use the folder.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto store = OpenIniSettingsStore(dir.path());
  // Counted, so that a broken lock gives one number and not up to 300 messages.
  int missing = 0;
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      if (store->GetSetting("Quenzil", "Race", "P" + Decimal(p) + "K" + Decimal(i)) != Decimal(i)) {
        ++missing;
      }
    }
  }
  EXPECT_EQ(missing, 0);
}

TEST(IniSettingsStore, DamagedFileIsReportedOnceAndKeptOnWrite) {
  TempFolder dir;
  const std::string damaged =
      "[Settings]\r\n"
      "MarkUnread=1\r\n"
      "this line has no equals sign\r\n"
      "Bad\xFF\xFEUtf8=x\r\n"
      "binary\x01\x02junk\r\n"
      "[Weights\r\n"
      "Orphan=9\r\n"
      "[Weights]\r\n"
      "General=5\r\n";
  WriteBytes(dir / "Quenzil.ini", damaged);
  std::vector<std::string> warnings;
  auto store =
      OpenIniSettingsStore(dir.path(), [&](const std::string& m) { warnings.push_back(m); });
  EXPECT_EQ(store->GetSetting("Quenzil", "Settings", "MarkUnread"), "1");
  EXPECT_EQ(store->GetSetting("Quenzil", "Weights", "General"), "5");
  // Orphan must not slip into the proper [Weights] section that follows it.
  EXPECT_EQ(store->GetSetting("Quenzil", "Weights", "Orphan"), "");
  EXPECT_EQ(store->GetSetting("Quenzil", "Settings", "Casino"), "");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Quenzil.ini"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("5 line(s) cannot be read, the first is line 3"), std::string::npos)
      << warnings[0];

  // One new key and one changed key: the new one goes to the end of its section, behind General,
  // while the changed one keeps its place.
  store->SaveSetting("Quenzil", "Weights", "Casino", "4");
  store->SaveSetting("Quenzil", "Settings", "MarkUnread", "0");
  EXPECT_EQ(warnings.size(), 1u);  // once, not at every read and write
  std::string after = ReadBytes(dir / "Quenzil.ini");
  for (const char* kept : {"this line has no equals sign\r\n", "Bad\xFF\xFEUtf8=x\r\n",
                           "binary\x01\x02junk\r\n", "[Weights\r\nOrphan=9\r\n"}) {
    EXPECT_NE(after.find(kept), std::string::npos) << kept;
  }
  EXPECT_NE(after.find("[Weights]\r\nGeneral=5\r\nCasino=4\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("[Settings]\r\nMarkUnread=0\r\n"), std::string::npos) << after;
}

TEST(IniSettingsStore, WarnsWithoutHoldingTheLock) {
  // Whoever shows the warning may wait for the user; other writers must not
  // wait with it.
  TempFolder dir;
  WriteBytes(dir / "Quenzil.ini", "junk\r\n");
  bool lock_was_free = false;
  auto store = OpenIniSettingsStore(dir.path(), [&](const std::string&) {
    // A separate open conflicts with a lock the store holds, even within one process. LOCK_NB
    // makes the attempt fail at once instead of hanging the test.
    int fd = open((dir / "Quenzil.ini.lock").c_str(), O_RDWR | O_CREAT, 0600);
    lock_was_free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
  });
  store->SaveSetting("Quenzil", "Settings", "FirstRun", "0");
  EXPECT_TRUE(lock_was_free);
  // The unreadable line stays on top, and a blank line sets off the new section.
  EXPECT_EQ(ReadBytes(dir / "Quenzil.ini"), "junk\r\n\r\n[Settings]\r\nFirstRun=0\r\n");
}

TEST(IniSettingsStore, HandEditedFileIsRead) {
  TempFolder dir;
  // What an editor may leave: a byte order mark, bare LF line ends, a comment behind a header and
  // blanks around names and values. Blanks are dropped unless quoted, and backslashes in an
  // unquoted value are taken literally.
  WriteBytes(dir / "Quenzil.ini",
             "\xEF\xBB\xBF; edited by hand\n"
             "[Settings]   ; the options\n"
             "  MarkUnread = 1  \n"
             "FileLocation=C:\\Data\\Quenzil\\\n"
             "DefaultFolderName = \"  Personal Folders \"\n"
             "\n"
             "# another comment\n");
  std::vector<std::string> warnings;
  auto store =
      OpenIniSettingsStore(dir.path(), [&](const std::string& m) { warnings.push_back(m); });
  EXPECT_EQ(store->GetSetting("Quenzil", "Settings", "MarkUnread"), "1");
  EXPECT_EQ(store->GetSetting("Quenzil", "Settings", "FileLocation"), "C:\\Data\\Quenzil\\");
  EXPECT_EQ(store->GetSetting("Quenzil", "Settings", "DefaultFolderName"), "  Personal Folders ");
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  // A save has to carry the comments over into the new text.
  store->SaveSetting("Quenzil", "Settings", "ShowDialog", "1");
  std::string after = ReadBytes(dir / "Quenzil.ini");
  EXPECT_NE(after.find("# another comment"), std::string::npos);
  EXPECT_NE(after.find("; edited by hand"), std::string::npos);
}

TEST(IniSettingsStore, FileNameStaysInsideTheFolder) {
  TempFolder dir;
  // The store works one level down, so a name used unchanged would put the file at dir/escape.ini,
  // where the test can look for it.
  std::filesystem::create_directory(dir / "inner");
  auto store = OpenIniSettingsStore(dir / "inner");
  store->SaveSetting("../escape", "S", "K", "V");
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.ini"));
  EXPECT_EQ(store->GetSetting("../escape", "S", "K"), "V");
}

TEST(MemorySettingsStore, RecordsWritesAndIgnoresCase) {
  MemorySettingsStore store;
  EXPECT_EQ(store.GetSetting("Quenzil", "Settings", "FirstRun"), "");
  store.SaveSetting("Quenzil", "Weights", "General", "5");
  store.SaveSetting("Quenzil", "Settings", "FirstRun", "0");
  EXPECT_EQ(store.GetSetting("Quenzil", "weights", "general"), "5");
  // Two writes, so the read of the absent key above was not recorded as one.
  ASSERT_EQ(store.writes().size(), 2u);
  EXPECT_EQ(store.writes()[1].key, "FirstRun");
  EXPECT_EQ(store.writes()[1].value, "0");
}

}  // namespace
}  // namespace qz
