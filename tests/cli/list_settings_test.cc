// The list and settings commands, run in process on a temporary home: they
// take what the Settings dialog takes and refuse what it refuses, writing
// nothing then.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_test_env.h"
#include "store/data_files.h"
#include "support/file_bytes.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;

TEST(ListCommand, AddShowRemove) {
  CliHome home;
  // An empty list is no error: status 0 and no output, not even a notice.
  Outcome r = RunCommand({"list", "ban"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  // Trimmed; written whole with the count line right.
  r = RunCommand({"list", "ban", "add", "  spam@junk.example ", "*@casino.example"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The first line is the number of entries, and lines in the file end in CR LF. The listing below
  // leaves out the count and uses plain line feeds.
  EXPECT_EQ(home.data().Read(kBanFileName), "2\r\nspam@junk.example\r\n*@casino.example\r\n");
  r = RunCommand({"list", "ban"});
  EXPECT_EQ(r.out, "spam@junk.example\n*@casino.example\n");

  r = RunCommand({"list", "ban", "remove", "spam@junk.example", "*@casino.example"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Removing the last entry leaves a file with the count 0; the file itself is not deleted.
  EXPECT_EQ(home.data().Read(kBanFileName), "0\r\n");

  // The allow list is its own file.
  r = RunCommand({"list", "allow", "add", "boss@work.example"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(home.data().Read(kAllowFileName), "1\r\nboss@work.example\r\n");
  // The ban file is read again to show that adding to the allow list left it alone.
  EXPECT_EQ(home.data().Read(kBanFileName), "0\r\n");
}

TEST(ListCommand, RefusalsWriteNothing) {
  CliHome home;
  // The one entry here gives the cases something to collide with, and each refusal must leave
  // precisely these bytes.
  home.data().Write(kBanFileName, "1\r\nspam@junk.example\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"list", "ban", "add", "new@junk.example", "spam@junk.example"}, "is on the ban list"},
      {{"list", "ban", "add", " spam@junk.example"}, "Address already added"},
      {{"list", "ban", "add", "new@junk.example", "new@junk.example"}, "is on the ban list"},
      {{"list", "ban", "add", "new@junk.example", "   "}, "an empty address"},
      // Entries are compared exactly, letter case included.
      {{"list", "ban", "remove", "SPAM@junk.example"}, "is not on the ban list"},
      {{"list", "ban", "remove", "No Addresses"}, "is not on the ban list"},
      {{"list", "ban", "add"}, "say which list"},
      {{"list", "deny", "add", "x@y.example"}, "say which list"},
      {{"list", "ban", "append", "x@y.example"}, "say which list"},
  };
  for (const Case& c : cases) {
    Outcome r = RunCommand(c.args);
    EXPECT_EQ(r.status, 2) << c.args.back();
    EXPECT_THAT(r.err, HasSubstr(c.said)) << c.args.back();
    // The home is shared by the cases, so this is checked after each one and a stray write is
    // pinned on the command that made it.
    EXPECT_EQ(home.data().Read(kBanFileName), "1\r\nspam@junk.example\r\n") << c.args.back();
  }
}

TEST(ListCommand, AtMost32767Entries) {
  CliHome home;
  std::string full = "32767\r\n";
  // The loop writes a0 to a32766, which is 32767 entries and matches the count line above. A full
  // list is needed so that a single further entry is one too many.
  for (int i = 0; i < 32767; ++i) full += "a" + std::to_string(i) + "@x.example\r\n";
  home.data().Write(kBanFileName, full);
  Outcome r = RunCommand({"list", "ban", "add", "one-more@x.example"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("cannot hold more than 32767 entries"));
  EXPECT_EQ(home.data().Read(kBanFileName), full);
  // Removing one makes room again.
  EXPECT_EQ(RunCommand({"list", "ban", "remove", "a0@x.example"}).status, 0);
  EXPECT_EQ(RunCommand({"list", "ban", "add", "one-more@x.example"}).status, 0);
  // One entry out and one in bring the list back to exactly the limit, read here through the count
  // line.
  EXPECT_EQ(ReadListFile(home.data().File(kBanFileName), CountLineForm::kField).size(), 32767u);
}

// An entry typed in after the count line is no entry; the listing says so.
TEST(ListCommand, LinesBeyondTheCountAreShownAsNotOnTheList) {
  CliHome home;
  // The count says 1, so the second address stands in the file without being an entry.
  home.data().Write(kBanFileName, "1\r\nspam@junk.example\r\nhand@added.example\r\n");
  Outcome r = RunCommand({"list", "ban"});
  EXPECT_EQ(r.status, 0);
  // Standard output carries the entries alone. The remark about the extra line goes to standard
  // error, so a program reading the list does not take it for an entry.
  EXPECT_EQ(r.out, "spam@junk.example\n");
  EXPECT_THAT(r.err, HasSubstr("not on the list"));
  EXPECT_THAT(r.err, HasSubstr("  hand@added.example\n"));
  r = RunCommand({"list", "ban", "add", "hand@added.example"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The address lay beyond the count, so adding it is not refused as a duplicate. The file is
  // written anew from the entries, so it appears once and the count rises to 2.
  EXPECT_EQ(home.data().Read(kBanFileName), "2\r\nspam@junk.example\r\nhand@added.example\r\n");
  // The file as it was is kept before the change, and the change says so.
  const std::string file = home.data().File(kBanFileName);
  EXPECT_EQ(ReadBytes(file + ".bak"), "1\r\nspam@junk.example\r\nhand@added.example\r\n");
  EXPECT_THAT(r.err, HasSubstr("A copy of " + file + " was kept as " + file + ".bak"));
}

TEST(SettingsCommand, SetsWhatTheDialogCanHold) {
  CliHome home;
  struct Case {
    std::string typed;  // the key as typed
    std::string_view section;
    std::string_view key;
    std::string value;
    std::string stored;  // "" refused
  };
  using namespace keys;
  // A weight is a whole number from 0 to 10, so both ends are tried along with 11 and -1 just
  // outside. Section and key may be typed in any letter case and the value is trimmed, as " 10 "
  // stored as "10" shows. A key needs its section, so a bare "Casino" is refused, and FileLocation
  // cannot be set by this command.
  const Case cases[] = {
      {"Weights.Casino", kWeights, kCasino, "7", "7"},
      {"weights.casino", kWeights, kCasino, " 10 ", "10"},
      {"Weights.Casino", kWeights, kCasino, "0", "0"},
      {"Weights.Casino", kWeights, kCasino, "11", ""},
      {"Weights.Casino", kWeights, kCasino, "-1", ""},
      {"Weights.Casino", kWeights, kCasino, "7.5", ""},
      {"Weights.Casino", kWeights, kCasino, "", ""},
      {"Weights.Casino", kWeights, kCasino, "7x", ""},
      {"Settings.MarkUnread", kSettings, kMarkUnread, "1", "1"},
      {"Settings.MarkUnread", kSettings, kMarkUnread, "0", "0"},
      {"Settings.MarkUnread", kSettings, kMarkUnread, "2", ""},
      {"Settings.MarkUnread", kSettings, kMarkUnread, "yes", ""},
      {"Settings.FileLocation", kSettings, kFileLocation, "/tmp/", ""},
      {"Casino", kWeights, kCasino, "5", ""},
  };
  for (const Case& c : cases) {
    // A new store is opened for each reading, so the value comes from what the command saved and
    // not from an object opened before it ran.
    auto read = [&] {
      return OpenIniSettingsStore(home.ConfigFolder())->GetSetting(kApp, c.section, c.key);
    };
    // The cases build on each other in one home. After "0" is stored, the refused "11" has to
    // leave that "0" in place, so the value is noted before each run.
    const std::string before = read();
    Outcome r = RunCommand({"settings", "set", c.typed, c.value});
    if (c.stored.empty()) {
      EXPECT_EQ(r.status, 2) << c.typed << " " << c.value;
      EXPECT_THAT(r.err, HasSubstr("quenzil settings: ")) << c.typed;
      EXPECT_EQ(read(), before) << c.typed << " " << c.value;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(read(), c.stored) << c.typed << " " << c.value;
    }
  }
}

TEST(SettingsCommand, ShowsEveryKeyWithItsValue) {
  CliHome home;
  // One weight is set first, so the listing can be checked for a known value and not just for the
  // key's presence.
  ASSERT_EQ(RunCommand({"settings", "set", "Weights.Debt", "3"}).status, 0);
  Outcome r = RunCommand({"settings"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out,
              HasSubstr("Weights.Debt = 3\n    the weight of \"Debt / Finance\" (0 to 10)\n"));
  // The data folder is listed here although settings set refuses to change it.
  EXPECT_THAT(r.out, HasSubstr("Settings.FileLocation = " + home.data().folder() + "\n"));
  // Going through the key tables themselves means that a key added to one of them must also turn
  // up in the listing.
  for (std::string_view key : keys::kOptionFlags) {
    EXPECT_THAT(r.out, HasSubstr("Settings." + std::string(key) + " = ")) << key;
  }
  for (std::string_view key : keys::kWeightKeys) {
    EXPECT_THAT(r.out, HasSubstr("Weights." + std::string(key) + " = ")) << key;
  }
}

// The settings and the command bar state are the user's own: a command over
// the mailbox makes their folders, and any missing above them, for the owner
// alone.
TEST(SettingsFolders, AreMadeForTheOwnerAlone) {
  CliHome home;
  // Neither path exists yet, and both share the missing parent "fresh", so the command has to
  // create that level as well.
  const std::string config = home.home() + "/fresh/config";
  const std::string state = home.home() + "/fresh/state";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // CliHome puts it back
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  // Under mask 022 a folder made with the usual mode would come out as 0755. A stricter mask
  // inherited from the tester's shell could give 0700 by itself and hide a wrong mode, so the mask
  // is fixed for the run and put back afterwards.
  const mode_t mask = umask(022);
  RunCommand({"clean", "--maildir", home.maildir()});
  umask(mask);
  for (const std::string& folder :
       {home.home() + "/fresh", config, config + "/quenzil", state, state + "/quenzil"}) {
    struct stat st {};
    // This is an assertion because st holds nothing useful when stat fails. The mask 0777 in the
    // next check keeps the permission bits and drops the file type stored in the same field.
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

}  // namespace
}  // namespace qz::test
