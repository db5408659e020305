// quenzil judge and quenzil explain, in process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/message_judge.h"
#include "cli_test_env.h"
#include "engine/verdict_explanation.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "store/data_files.h"
#include "store/phrase_table.h"
#include "support/explained_total.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Binary mode keeps carriage returns and NUL bytes as they are in the fixture. A file that cannot
// be opened gives an empty string and no failure here, so a misspelt name reaches the command as
// empty standard input.
std::string FixtureFile(const std::string& relative) {
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exit status carries the verdict: 1 for junk, 0 for not junk, 2 when there was nothing to
// judge. Standard output stays empty in that last case, so a caller can tell a failure from a
// verdict by either.
TEST(JudgeCommand, VerdictsAndStatuses) {
  CliHome home;
  home.data().Write(kBanFileName, "1\r\nbanned.example\r\n");
  home.data().Write(kAllowFileName, "1\r\nfriend.example\r\n");
  struct Case {
    std::string name;
    std::string message;
    int status;
    std::string out;
  };
  // The stock phrase "cheap pills" scores 3.00 in the body and counts double in the subject, hence
  // 6.00. A banned sender adds 1000 and an allowed one takes 1000 off, so the allowed message with
  // one body hit comes to 3 - 1000 = -997.00. A delivery report is not scored at all, but still
  // ends with status 0.
  const Case cases[] = {
      {"junk phrase", MailText("Offer", "Get cheap pills"), 1, "junk 3.00\n"},
      {"in the subject twice", MailText("cheap pills", "hello"), 1, "junk 6.00\n"},
      {"nothing", MailText("Agenda", "The meeting is at ten."), 0, "not junk 0.00\n"},
      {"banned sender", MailText("Hi", "hello", "x@banned.example"), 1, "junk 1000.00\n"},
      {"allowed sender", MailText("Hi", "cheap pills", "a@friend.example"), 0,
       "not junk -997.00\n"},
      {"delivery report", FixtureFile("normal/delivery-report.eml"), 0,
       "not junk (not a mail message; not judged)\n"},
      {"nothing on standard input", "", 2, ""},
  };
  for (const Case& c : cases) {
    // The cases share one home, so the first run meets a fresh one and the later runs see whatever
    // it wrote there.
    Outcome r = RunCommand({"judge"}, c.message);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
  // Judging before the add-in ever started writes its first-run weights, as
  // its first start would.
  EXPECT_EQ(home.Setting(keys::kFirstRun), "0");
}

TEST(JudgeCommand, BrokenMessagesAreJudgedOnWhatCanBeRead) {
  CliHome home;
  // Which verdict a damaged message gets is left open; it must get one. Status 2 would mean the
  // command gave up, and the line for something that is not a mail message also passes, since it
  // starts with "not junk ".
  for (const char* name : {"broken/garbage.bin", "broken/nul-bytes.eml", "broken/no-header.eml",
                           "broken/missing-boundary.eml", "broken/deep-nesting.eml"}) {
    Outcome r = RunCommand({"judge"}, FixtureFile(name));
    EXPECT_THAT(r.status, ::testing::AnyOf(0, 1)) << name << ": " << r.err;
    EXPECT_THAT(r.out, ::testing::AnyOf(StartsWith("junk "), StartsWith("not junk "))) << name;
  }
}

TEST(JudgeCommand, StandardInputIsCutAtTheMessageCapAndReadToItsEnd) {
  // The cap is a parameter only so that this test need not send 256 MB.
  const std::string message = MailText("Agenda", std::string(5000, 'x') + " cheap pills");
  std::istringstream in(message);
  std::string bytes;
  // A message over the cap is cut and still counts as read, so the result is true. The body alone
  // is over 5000 bytes, so a cap of 1000 certainly drops its end.
  ASSERT_TRUE(cli::ReadMessageBytes(in, bytes, 1000));
  EXPECT_EQ(bytes, message.substr(0, 1000));
  EXPECT_TRUE(in.eof());  // the rest was read, so a pipe's writer is not cut off

  std::istringstream whole(message);
  // Called without a cap, the function uses its own default. The buffer still holds the 1000 bytes
  // of the first call, so the comparison below also shows that the old contents are replaced and
  // not added to.
  ASSERT_TRUE(cli::ReadMessageBytes(whole, bytes));
  EXPECT_EQ(bytes, message);
}

TEST(JudgeCommand, ExplainShowsTheWayToTheVerdict) {
  // Each phrase is given as text, score and category. Their order here gives the numbers in the
  // account: "offer" is phrase 2 and "meeting" phrase 3.
  CliHome home({{"cheap pills", "3", "8"}, {"offer", "0.5", "7"}, {"meeting", "-1", "0"}});
  home.data().Write(kBanFileName, "1\r\n*junk.example\r\n");
  Outcome r = RunCommand({"judge", "--explain"},
                         MailText("An offer", "cheap pills, offer", "Pills <p@junk.example>"));
  EXPECT_EQ(r.status, 1) << r.err;
  // "offer" scores 0.50 in the body and 0.50 twice over in the subject, 1.50 in all, and weight 5
  // makes that 1.50 x 1.4 = 2.10. With 3.00 from category 8 the phrases reach 5.10, and the
  // sender's 1000 brings the total to 1005.10. The early stop is tested on the phrase scores
  // without the sender's part. Category 8 alone reaches 3.00, yet category 7 is still searched,
  // and category 0 is searched even after the stop.
  EXPECT_EQ(r.out,
            "  banned entry 1 \"junk.example\" matches the sender's address \"p@junk.example\": "
            "+1000\n"
            "Sender check: +1000 (banned)\n"
            "category 8 (unweighted):\n"
            "  +3.00  \"cheap pills\" in the body (phrase 1, category 8 (unweighted))\n"
            "  = 3.00\n"
            "category 7 (General):\n"
            "  +0.50  \"offer\" in the body (phrase 2, category 7 (General), weight factor 1.4)\n"
            "  +0.50 \u00d72  \"offer\" in the subject (phrase 2, category 7 (General), weight "
            "factor 1.4)\n"
            "  = 1.50 x 1.4 (weight 5) = 2.10\n"
            "Early stop after category 7 (General): the phrase scores reached 5.10, 3 or more; "
            "not searched: 2 (Adult) 3 (Money) 4 (Free) 5 (Debt) 6 (Personal) 1 (Casino)\n"
            "category 0 (unweighted):\n"
            "  = 0.00\n"
            "Total: 1005.10 >= 3.00: junk (exactly 1005.1)\n");

  // explain MESSAGE gives the same account for a file.
  const std::string path = home.Put("", "1.a", MailText("Agenda", "meeting at ten"));
  r = RunCommand({"explain", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out,
              HasSubstr("  -1.00  \"meeting\" in the body (phrase 3, category 0 (unweighted))\n"));
  EXPECT_THAT(r.out, HasSubstr("Total: -1.00 < 3.00: not junk (exactly -1)\n"));
  r = RunCommand({"explain", "<nobody@nowhere>"});
  // An unknown Message-ID is a failure with status 2, which keeps it apart from a "not junk"
  // answer.
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("no message with that Message-ID"));
}

// A list post names its author in From: and the list in Sender:. The author
// is the sender, whether the message comes on standard input or as a file,
// with or without a display name: judge and explain give the same account,
// and Ban Sender bans the author, never the list.
TEST(JudgeCommand, TheSenderIsTheAuthorOnStandardInputAndInTheMaildir) {
  CliHome home;
  // Allowing the list's domain makes a wrong choice of sender visible: taking Sender: or
  // Return-Path: would subtract 1000 from the 6.00 of the subject hit and turn the expected junk
  // verdict round.
  home.data().Write(kAllowFileName, "1\r\nlists.example\r\n");
  for (const char* from : {"ann@example.org", "Ann Author <ann@example.org>"}) {
    const std::string post = MailText("cheap pills", "see the list", from,
                                      "Sender: fork-admin@lists.example\n"
                                      "Return-Path: <fork-admin@lists.example>\n");
    Outcome judged = RunCommand({"judge", "--explain"}, post);
    EXPECT_EQ(judged.status, 1) << from << ": " << judged.err;
    EXPECT_THAT(judged.out, HasSubstr("Sender check: 0 (on neither list)\n")) << from;
    // The first letter of the author gives the names 1.a and 1.A, so the second post gets a file
    // of its own.
    const std::string path = home.Put("", std::string("1.") + from[0], post);
    Outcome explained = RunCommand({"explain", path});
    // The whole text is compared, so the two commands must agree on each line of the account and
    // not just on the total.
    EXPECT_EQ(explained.out, judged.out) << from;
  }
  Outcome banned = RunCommand(
      {"ban", "--yes",
       home.Put("", "2.a",
                MailText("x", "y", "ann@example.org", "Sender: fork-admin@lists.example\n"))});
  EXPECT_EQ(banned.status, 0) << banned.err;
  // The line break on each side shows that the bare address fills a whole line of the ban file.
  EXPECT_THAT(home.data().Read(kBanFileName), HasSubstr("\nann@example.org\r\n"));
  EXPECT_THAT(home.data().Read(kBanFileName), Not(HasSubstr("lists.example")));
}

// The account comes from the verdict's own code path: on every fixture
// message as the command line reads it, with weights and lists that make
// every part count, its total is the verdict's total bit for bit.
TEST(Explain, TotalIsTheVerdictsBitForBitOnEveryFixtureMessage) {
  // Values such as 0.7f and 0.13f have no exact binary form, so adding or scaling them in another
  // order can change the last bits of the sum. The texts are short enough to turn up in ordinary
  // mail, and categories 0 to 8 all occur.
  const std::vector<PhraseRecord> phrases = {
      {"the", 0.7f, 7},       {"a", 0.13f, 2},       {"you", 1.1f, 3},    {"free", 0.9f, 4},
      {"money", 2.1f, 5},     {"e", 0.3f, 6},        {"i", 0.01f, 1},     {"o", 0.17f, 8},
      {"n", -0.4f, 0},        {"meeting", -1.3f, 0}, {"test", 0.33f, 7},  {"s", 0.1f, 8},
      {"\xc3\xa9", 0.77f, 3}, {"<html", 0.21f, 2},   {"report", 0.9f, 6}, {"x", 0.011f, 1},
  };
  // No two categories share a weight, so applying one category's factor to another would show in
  // the total.
  const std::pair<std::string_view, std::string_view> weights[] = {
      {"General", "5"}, {"Adult", "3"},    {"Money", "7"}, {"Free", "2"},
      {"Debt", "9"},    {"Personal", "4"}, {"Casino", "6"}};
  int judged = 0;
  const std::filesystem::path root = std::string(QZ_SOURCE_DIR) + "/tests/fixtures";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    cli::LooseMessage message(std::string(std::istreambuf_iterator<char>(in), {}));
    // Something that is not mail gets no verdict, so there is no total to compare. It is not
    // counted in judged either.
    if (!message.is_mail()) continue;

    // Settings, state and host objects are built anew for each message, so no result can depend on
    // the order in which the directory is walked.
    MemorySettingsStore settings;
    for (const auto& [key, value] : weights) SaveWeight(settings, key, value);
    ScriptedUi ui;
    TestMessageLoop loop;
    RecordingShell shell;
    // The lambda refers to message and does not copy it, so message has to outlive the state built
    // from these services. Its earlier declaration in the loop body sees to that.
    Services services{
        settings, ui, loop, shell, message.components(), [&] { return message.application(); }, ""};
    AddinState s(services);
    SetPhraseTable(s, phrases);
    // The lists are filled by hand instead of being read from files, so each count has to be set
    // to match its list.
    s.BannedList = {"example"};
    s.BannedCount = 1;
    s.AllowedList = {"nobody-at-all"};
    s.AllowedCount = 1;

    // Both calls use the same state, one after the other, so judging must leave nothing behind
    // that would change the score Explain arrives at.
    const Verdict plain = JudgeMail(s, message.item());
    const Explanation explained = Explain(s, message.item());
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(explained.total_seen) << name;
    // Comparing bits is stricter than comparing floats, where 0.0 equals -0.0. The total is
    // checked in three places: as observed during the run, in the returned verdict, and read back
    // from the text, which therefore needs enough digits to restore the same binary32 value.
    EXPECT_EQ(std::bit_cast<uint32_t>(explained.observed_total),
              std::bit_cast<uint32_t>(plain.total))
        << name;
    EXPECT_EQ(std::bit_cast<uint32_t>(explained.verdict.total),
              std::bit_cast<uint32_t>(plain.total))
        << name;
    EXPECT_EQ(std::bit_cast<uint32_t>(ExplainedTotal(explained.text)),
              std::bit_cast<uint32_t>(plain.total))
        << name << "\n"
        << explained.text;
    EXPECT_EQ(explained.verdict.junk, plain.junk) << name;
    EXPECT_TRUE(ui.boxes.empty()) << name;
    ++judged;
  }
  // Without a lower bound the test would pass with nothing compared if the loop came to skip all
  // the files.
  EXPECT_GE(judged, 15);
}

}  // namespace
}  // namespace qz::test

namespace qz::test {
namespace {

// --format=json gives programs the verdict's exact score (the binary32 value
// itself), the account's lines, and what clean moved.
TEST(JsonOutput, JudgeExplainAndCleanForPrograms) {
  // The scores are chosen to give a total that two decimals cannot hold: 1.3 + 0.77 x 1.4 is about
  // 2.378, which is under 3 and so not junk.
  CliHome home({{"cheap pills", "1.3", "8"}, {"offer", "0.77", "7"}});
  const std::string message = MailText("Hello", "cheap pills, offer", "p@junk.example");
  Outcome r = RunCommand({"judge", "--format=json"}, message);
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json judged = nlohmann::json::parse(r.out);
  Outcome explained = RunCommand({"judge", "--explain"}, message);
  const float exact = ExplainedTotal(explained.out);
  // The float is widened to double before comparing, so a score rounded for display, such as 2.38,
  // would fail.
  EXPECT_EQ(judged["score"].get<double>(), static_cast<double>(exact));
  EXPECT_EQ(judged["junk"], false);
  EXPECT_EQ(judged["judged"], true);
  EXPECT_EQ(judged["required"], 3.0);

  const std::string path = home.Put("", "1.a", message);
  r = RunCommand({"explain", "--format", "json", path});
  nlohmann::json account = nlohmann::json::parse(r.out);
  ASSERT_TRUE(account["account"].is_array());
  // The last line of the account shows the score twice, rounded for people and then exactly, and
  // both are rebuilt here from the same float.
  EXPECT_EQ(account["account"].back(), "Total: " + ScoreForPeople(exact) +
                                           " < 3.00: not junk (exactly " + ScoreText(exact) + ")");
  EXPECT_EQ(account["score"], judged["score"]);

  // Here the phrase counts 2.6 in the subject and 1.3 in the body, 3.9 together, so this message
  // is junk. The first one is still in the inbox at about 2.378, which is why clean looks at two
  // messages and moves one.
  home.Put("", "2.a", MailText("Hi, cheap pills", "cheap pills", "x@junk.example"));
  r = RunCommand({"clean", "--yes", "--format=json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json cleaned = nlohmann::json::parse(r.out);
  EXPECT_EQ(cleaned["folder"], "Inbox");
  EXPECT_EQ(cleaned["messages"], 2);
  EXPECT_EQ(cleaned["moved"], nlohmann::json::array({"x@junk.example  Hi, cheap pills"}));
  EXPECT_EQ(cleaned["cancelled"], false);

  r = RunCommand({"judge", "--format=json"}, "");
  EXPECT_EQ(r.status, 2);
  // With JSON output a failure is reported on standard output as an object too, where the plain
  // form prints nothing there.
  EXPECT_EQ(nlohmann::json::parse(r.out)["failed"], true);
}

}  // namespace
}  // namespace qz::test
