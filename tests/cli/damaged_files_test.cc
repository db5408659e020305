// Damaged data files and settings files, each as the program meets it: a
// clean of an Inbox holding one junk message, or a ban or allow of one
// message. Whatever the damage, the program names the file (or the setting),
// never judges with part of a phrase table, and drops no entry without
// keeping a copy of the file first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cli_test_env.h"
#include "support/file_bytes.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;

std::string Noise(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

// A list file of `count` on its first line and `entries` entries after it.
std::string List(const std::string& count, int entries) {
  std::string bytes = count + "\r\n";
  for (int i = 1; i <= entries; ++i) bytes += "hand" + std::to_string(i) + "@example.com\r\n";
  return bytes;
}

enum class Verdicts {
  kNone,    // nothing is judged: the junk message stays in the Inbox, exit 2
  kJudged,  // the junk message is judged junk and moved, as with sound files
  kAny,     // the case is about the file, not the verdict
};

struct DamageCase {
  std::string name;
  std::string file;     // a data file's name, or "Quenzil.ini" for the settings file
  std::string bytes;    // what the file holds; a folder stands in its place when "/"
  std::string command;  // "clean", "ban" or "allow"
  Verdicts verdicts;
  std::string named;  // what the messages must name; the file's path when empty
  // Another data file's bytes, for damage that takes two files.
  std::string other_file = "";
  std::string other_bytes = "";
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::vector<DamageCase> Cases() {
  const std::string one_record = Scrambled({"1", std::string(kJunkPhrase), "3", "8"});
  std::string many_contacts = "16384\r\n";
  for (int i = 0; i < 16384; ++i) many_contacts += "c" + std::to_string(i) + "\r\n";
  const std::string orvane = "Orvane.Dat";
  const std::string cust = "OrvaneCust.Dat";
  return {
      // The phrase file: every damage stops the verdicts.
      {"phrase file empty", orvane, "", "clean", Verdicts::kNone},
      {"phrase file cut in half", orvane, Scrambled({"2", "cheap pills", "3", "8", "gift"}),
       "clean", Verdicts::kNone},
      {"phrase count garbage", orvane, Scrambled({"garbage"}), "clean", Verdicts::kNone},
      {"phrase count negative", orvane, Scrambled({"-5"}), "clean", Verdicts::kNone},
      {"phrase count a word", orvane, Scrambled({"lots", "cheap pills", "3", "8"}), "clean",
       Verdicts::kNone},
      {"phrase count line empty", orvane, Scrambled({"", "cheap pills", "3", "8"}), "clean",
       Verdicts::kNone},
      {"phrase count beyond 16 bits", orvane, Scrambled({"2000000000"}), "clean", Verdicts::kNone},
      {"phrase file random bytes", orvane, Noise(1, 4000), "clean", Verdicts::kNone},
      {"phrase count smaller than its records", orvane,
       Scrambled({"1", "cheap pills", "3", "8", "meeting", "-9", "0"}), "clean", Verdicts::kNone},
      {"phrase byte below the offset", orvane, Scrambled({"1"}) + "\x02\r\n", "clean",
       Verdicts::kNone},
      {"phrase score not a number", orvane, Scrambled({"1", "cheap pills", "three", "8"}), "clean",
       Verdicts::kNone},
      {"phrase category not a number", orvane, Scrambled({"1", "cheap pills", "3", "eight"}),
       "clean", Verdicts::kNone},
      {"phrase category beyond 16 bits", orvane, Scrambled({"1", "cheap pills", "3", "99999"}),
       "clean", Verdicts::kNone},
      {"phrase record cut after its phrase", orvane, Scrambled({"1", "cheap pills"}), "clean",
       Verdicts::kNone},
      // An empty table is whole: it judges (with the lists alone) and says so.
      {"phrase file of no records", orvane, Scrambled({"0"}), "clean", Verdicts::kAny},
      // The custom filter file is part of the table.
      {"custom file empty", cust, "", "clean", Verdicts::kNone},
      {"custom count garbage", cust, "garbage\r\nx\r\n1\r\n1\r\n", "clean", Verdicts::kNone},
      {"custom count negative", cust, "-5\r\n", "clean", Verdicts::kNone},
      {"custom count with a fraction", cust, "1.5\r\nx\r\n1\r\n1\r\n", "clean", Verdicts::kNone},
      {"custom file short", cust, "2\r\nx\r\n1\r\n1\r\n", "clean", Verdicts::kNone},
      {"custom table beyond 32767 records", cust, "32767\r\n", "clean", Verdicts::kNone},
      {"custom file random bytes", cust, Noise(2, 4000), "clean", Verdicts::kNone},
      // Sender lists read before a scan: a failure ends it before any verdict.
      {"ban list empty", "AddBan.Dat", "", "clean", Verdicts::kNone},
      {"ban list short", "AddBan.Dat", List("3", 1), "clean", Verdicts::kNone},
      {"ban count beyond 16 bits", "AddBan.Dat", List("99999", 2), "clean", Verdicts::kNone},
      {"allow list short", "AddAllow.Dat", List("2", 1), "clean", Verdicts::kNone},
      {"contact list short", "AddContact.Dat", List("5", 2), "clean", Verdicts::kNone},
      {"allowed total beyond 32767", "AddContact.Dat", many_contacts, "clean", Verdicts::kNone, "",
       "AddAllow.Dat", many_contacts},
      // Lines beyond a list's count: read as the count says, named, and kept
      // in a copy before any rewrite.
      {"ban count smaller than its lines, clean", "AddBan.Dat", List(" 5 ", 50), "clean",
       Verdicts::kJudged},
      {"contact count smaller than its lines", "AddContact.Dat", List("1", 4), "clean",
       Verdicts::kJudged},
      {"ban count smaller than its lines, ban", "AddBan.Dat", List(" 5 ", 50), "ban",
       Verdicts::kAny},
      {"ban count not a number, ban", "AddBan.Dat", List("lots", 10), "ban", Verdicts::kAny},
      {"ban list random bytes, ban", "AddBan.Dat", Noise(3, 2000) + "\r\n" + List("x", 3), "ban",
       Verdicts::kAny},
      {"allow count smaller than its lines, allow", "AddAllow.Dat", List("2", 9), "allow",
       Verdicts::kAny},
      {"allow count not a number, allow", "AddAllow.Dat", List("", 4), "allow", Verdicts::kAny},
      // The settings file.
      {"settings file with damaged lines", "Quenzil.ini",
       "[Settings]\r\n\x01\x02garbage without a key\r\n[Weights\r\n", "clean", Verdicts::kJudged},
      {"settings file a folder", "Quenzil.ini", "/", "clean", Verdicts::kAny},
      {"code page that does not keep ASCII", "Quenzil.ini",
       "[Settings]\r\nCodePage=UTF-16\r\nFirstRun=0\r\n", "clean", Verdicts::kJudged,
       "\"UTF-16\" in setting CodePage"},
  };
}

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsNamedNeverJudgesInPartAndLosesNoEntry) {
  const DamageCase& c = GetParam();
  CliHome home;
  home.SetSetting(keys::kShowDialog, "1");  // no question before a ban or allow
  const std::string message = home.Put("", "junk", MailText("Offer", "Get cheap pills now"));

  std::string path;
  if (c.file == "Quenzil.ini") {
    path = home.ConfigFolder() + "/Quenzil.ini";
    std::filesystem::remove(path);
  } else {
    path = home.data().File(c.file);
  }
  if (!c.other_file.empty()) WriteBytes(home.data().File(c.other_file), c.other_bytes);
  if (c.bytes == "/") {
    std::filesystem::create_directory(path);
  } else {
    WriteBytes(path, c.bytes);
  }
  if (c.file == "Quenzil.ini" && c.bytes != "/") {
    // The data folder is named again, so only the damage differs.
    OpenIniSettingsStore(home.ConfigFolder())
        ->SaveSetting(keys::kApp, keys::kSettings, keys::kFileLocation, home.data().folder());
  }

  std::vector<std::string> args = {c.command};
  if (c.command != "clean") args.push_back(message);
  const Outcome r = RunCommand(args);
  SCOPED_TRACE(r.err);

  EXPECT_THAT(r.err, HasSubstr(c.named.empty() ? path : c.named));
  const int junked = home.Count(kJunkFolder);
  if (c.verdicts == Verdicts::kNone) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(junked, 0);
    EXPECT_EQ(home.Count(""), 1);
  } else if (c.verdicts == Verdicts::kJudged) {
    EXPECT_EQ(junked, 1);
  }

  // Nothing the file held is lost: it is as it was, or a copy of it is; the
  // settings store adds its keys to the file but keeps every line it had,
  // damaged ones included.
  if (c.file == "Quenzil.ini" && c.bytes != "/") {
    const std::string now = ReadBytes(path);
    for (size_t start = 0; start < c.bytes.size();) {
      const size_t end = c.bytes.find("\r\n", start);
      EXPECT_THAT(now, HasSubstr(c.bytes.substr(start, end - start)));
      start = end + 2;
    }
  } else if (c.bytes != "/") {
    const bool unchanged = ReadBytes(path) == c.bytes;
    const bool copied =
        std::filesystem::exists(path + ".bak") && ReadBytes(path + ".bak") == c.bytes;
    EXPECT_TRUE(unchanged || copied);
    if (copied) {
      EXPECT_THAT(r.err, HasSubstr("was kept as " + path + ".bak"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           std::string name;
                           for (char ch : info.param.name) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

}  // namespace
}  // namespace qz::test
