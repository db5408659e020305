// Every exit status the program documents, and the failures that must end in
// status 2 with one line on standard error instead of an abort: a mail
// filter that aborts makes procmail's `* ! ? quenzil judge` file the mail
// as junk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "cli_test_env.h"
#include "platform/text.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string Zeros(int n) { return std::string(static_cast<size_t>(n), '0'); }

// A custom filter file of `count` filters "xx", category 1, weight 1.
std::string ManyFilters(int count) {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 0; i < count; ++i) text += "xx\r\n1\r\n1\r\n";
  return text;
}

// A sender list file of `count` entries.
std::string ListOf(int count) {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 0; i < count; ++i) text += "c" + std::to_string(i) + "\r\n";
  return text;
}

TEST(ExitStatus, EveryDamagedDataFileEndsInTwoAndOneLine) {
  struct Case {
    std::string name;
    std::string_view file;
    std::string bytes;
    std::string err;  // a part of the one line
  };
  const Case cases[] = {
      {"list count longer than the file", kBanFileName, "5\r\nabc\r\n",
       "AddBan.Dat: Input past end of file"},
      {"empty list file", kAllowFileName, "", "AddAllow.Dat: Input past end of file"},
      {"list count outside 16 bits", kContactFileName, "70000\r\n", "AddContact.Dat: Overflow"},
      {"allowed entries above 32767 together", kContactFileName, ListOf(32767),
       "cannot be loaded: Overflow"},
      {"filter count longer than the file", kCustomFilterFileName, "5\r\nxx\r\n",
       "OrvaneCust.Dat in"},
      {"category out of range", kCustomFilterFileName, "1\r\nxx\r\n40000\r\n1\r\n", "Overflow"},
      {"32,768 records", kCustomFilterFileName, ManyFilters(32768), "Overflow"},
      {"a score beyond single precision", kCustomFilterFileName,
       "1\r\nxx\r\n1\r\n1" + Zeros(40) + "\r\n", "Overflow"},
      {"a sum that overflows while judging", kCustomFilterFileName,
       "2\r\nhello\r\n1\r\n3" + Zeros(38) + "\r\nhello there\r\n1\r\n3" + Zeros(38) + "\r\n",
       "Overflow"},
      {"a phrase file that is not one", kPhraseFileName, "\x01\x02\r\n", "Orvane.Dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliHome home;
    home.data().Write(kAllowFileName, "1\r\nfriend.example\r\n");
    home.data().Write(c.file, c.bytes);
    const std::string message = MailText("hello there", "hello there", "a@b.example");
    const std::string path = home.Put("", "1.a", message);
    for (const auto& args :
         {std::vector<std::string>{"judge"}, {"judge", "--explain"}, {"explain", path}}) {
      Outcome r = RunCommand(args, message);
      EXPECT_EQ(r.status, 2) << args[0] << ": " << r.out << r.err;
      EXPECT_EQ(Lines(r.err), 1) << args[0] << ": " << r.err;
      EXPECT_THAT(r.err, HasSubstr(c.err)) << args[0];
      EXPECT_THAT(r.err, ::testing::StartsWith("quenzil " + args[0] + ": ")) << args[0];
    }
    // A filter passes the message on all the same, saying it was not judged.
    Outcome filtered = RunCommand({"judge", "--filter"}, message);
    EXPECT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_THAT(filtered.out, ::testing::StartsWith("X-Quenzil-Status: Not judged ("));
    EXPECT_THAT(filtered.out, ::testing::EndsWith(message));
    EXPECT_EQ(Lines(filtered.err), 1) << filtered.err;
  }
}

// Points HOME and the XDG folders below a plain file, where no folder can
// ever be made (even by the super-user, to whom permissions mean nothing).
void MakeHomeUnusable(const CliHome& home) {
  const std::string file = home.home() + "/not-a-folder";
  std::ofstream(file) << "x";
  setenv("HOME", (file + "/home").c_str(), 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
    setenv(name, (file + "/" + name).c_str(), 1);
  }
}

// A delivery program run as a system user: the home folder cannot hold the
// settings nor the data folder. judge goes on with the shipped data and
// says so; the verdict is the one the shipped data gives in a sound home.
TEST(ExitStatus, AnUnusableHomeJudgesWithTheShippedData) {
  const std::string junk = MailText("Business proposal",
                                    "Visit our website today! Warez per "
                                    "month, unsolicited, for only $10, from our database.");
  const std::string normal = MailText("Agenda", "The meeting is at ten.");
  std::vector<Outcome> sound;
  {
    CliHome home;
    home.UseShippedData();
    for (const std::string& message : {junk, normal})
      sound.push_back(RunCommand({"judge"}, message));
  }
  ASSERT_EQ(sound[0].status, 1) << sound[0].out;
  ASSERT_EQ(sound[1].status, 0) << sound[1].out;

  CliHome home;
  MakeHomeUnusable(home);
  for (size_t i = 0; i < 2; ++i) {
    Outcome r = RunCommand({"judge"}, i == 0 ? junk : normal);
    EXPECT_EQ(r.status, sound[i].status) << r.err;
    EXPECT_EQ(r.out, sound[i].out);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("cannot be created; judged with the shipped data files in "));
  }
  Outcome filtered = RunCommand({"judge", "--filter"}, junk);
  EXPECT_EQ(filtered.status, 0);
  EXPECT_THAT(filtered.out, ::testing::StartsWith("X-Quenzil-Status: Yes, score="));

  // clean cannot work without its settings: it says what and where, once.
  Outcome clean = RunCommand({"clean", "--yes", "--maildir", home.maildir()});
  EXPECT_EQ(clean.status, 2);
  EXPECT_EQ(Lines(clean.err), 1) << clean.err;
  EXPECT_THAT(clean.err, HasSubstr("the settings cannot be written in "));
  EXPECT_THAT(clean.err, HasSubstr("not-a-folder/XDG_CONFIG_HOME/quenzil ("));
}

// The statuses of the command line itself.
TEST(ExitStatus, UsageVersionAndHelp) {
  CliHome home;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
  };
  const Case cases[] = {
      {{"--version"}, 0, "quenzil ", ""},
      {{"help"}, 0, "usage: quenzil COMMAND", ""},
      {{"help", "clean"}, 0, "usage: quenzil clean [OPTIONS] [FOLDER]", ""},
      {{"judge", "--help"}, 0, "usage: quenzil judge", ""},
      {{"help", "frobnicate"}, 2, "", "unknown command \"frobnicate\""},
      {{}, 2, "", "usage: quenzil COMMAND"},
      {{"frobnicate"}, 2, "", "unknown command"},
      {{"--frobnicate"}, 2, "", "unknown option --frobnicate"},
      {{"clean", "-n"}, 2, "", "quenzil clean: unknown option -n"},
      {{"settings", "set", "Weights.Casino", "-1"}, 2, "", "not \"-1\""},
      {{"judge", "--frobnicate"}, 2, "", "quenzil judge: unknown option --frobnicate"},
      {{"judge", "--format=xml"}, 2, "", "unknown format \"xml\""},
      {{"judge", "--filter", "--explain"}, 2, "", "--filter"},
      {{"explain"}, 2, "", "too few arguments"},
  };
  for (const Case& c : cases) {
    Outcome r = RunCommand(c.args, MailText("a", "b"));
    const std::string name = c.args.empty() ? "(none)" : c.args[0] + " " + c.args.back();
    EXPECT_EQ(r.status, c.status) << name << ": " << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.out)) << name;
    EXPECT_THAT(r.err, HasSubstr(c.err)) << name;
  }
  EXPECT_THAT(RunCommand({"--version"}).out,
              ::testing::MatchesRegex("quenzil [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

// Every line of the program's help and of every command's help it lists
// fits a terminal of 80 columns.
TEST(Help, EveryLineFitsEightyColumns) {
  CliHome home;
  Outcome program = RunCommand({"help"});
  ASSERT_EQ(program.status, 0);
  std::vector<std::vector<std::string>> helps = {{"help"}};
  std::istringstream listed(program.out.substr(program.out.find("Commands:\n")));
  std::string line;
  std::getline(listed, line);
  while (std::getline(listed, line) && line.starts_with("  ")) {
    helps.push_back({"help", line.substr(2, line.find(' ', 2) - 2)});
  }
  ASSERT_GE(helps.size(), 8u) << program.out;
  for (const auto& args : helps) {
    Outcome r = RunCommand(args);
    ASSERT_EQ(r.status, 0) << args.back();
    std::istringstream lines(r.out);
    for (std::string text; std::getline(lines, text);) {
      EXPECT_LE(CharCount(text), 80u) << args.back() << ": " << text;
    }
  }
}

}  // namespace
}  // namespace qz::test
