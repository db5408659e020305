/*
 * Checks how a mail gets its junk verdict: phrase hits in its texts are summed per category, seven
 * of the categories are scaled by a stored weight, and the sender check adds or subtracts a
 * thousand. JudgeMail returns the parts and the total, IsJunkMail the yes or no, and
 * GetPhraseScore the raw sum of one category. The tests feed all three through an AddinState that
 * holds the phrase table and the sender lists. A table has to be set, even an empty one, before a
 * mail is judged.
 */
#include "engine/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "platform/failure.h"
#include "store/categories.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/environment.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using host::memory::Op;

// The members are built in declaration order, so env has to stand before s, which takes
// env.services. A test may replace s with its own AddinState over other settings and still make
// its mails with Mail().
class VerdictTest : public ::testing::Test {
 protected:
  // With weight 5 a weighted category multiplies its phrase score by 1.4, and with 10 by 2.8,
  // which is where the odd totals in the tests come from.
  VerdictTest() { test::SetAllWeights(env.settings, "5"); }

  // Returns the mail as the host interface the verdict code takes, and keeps the in-memory item in
  // last_item so that a test can inject faults or edit the text. Each call replaces last_item, so
  // after two calls it refers to the second mail.
  host::Ref<host::MailItem> Mail(std::string subject, std::string body, std::string html = "",
                                 std::string address = "someone@example.com") {
    last_item = test::AddMail(env.inbox, std::move(subject), std::move(body), std::move(address),
                              "Some One", std::move(html));
    return last_item;
  }

  test::TestEnvironment env;
  AddinState s{env.services};
  test::Ref<test::MemoryItem> last_item;
};

// All three cases score one phrase of value 1 in category 7 at factor 1.4. A body hit counts once
// (1.4), a subject hit twice (2.8), both together three times (4.2), and only the last reaches the
// junk limit of 3.
TEST_F(VerdictTest, WorkedExampleOfOneGeneralPhrase) {
  SetPhraseTable(s, {{"great offer", 1.0f, 7}});
  struct Case {
    const char* subject;
    const char* body;
    float total;
    bool junk;
  };
  for (Case c : {Case{"Hello", "a GREAT offer for you", 1.4f, false},
                 Case{"A great offer", "nothing here", 2.8f, false},
                 Case{"Great Offer", "great offer inside", 4.2f, true}}) {
    Verdict v = JudgeMail(s, Mail(c.subject, c.body));
    EXPECT_EQ(v.total, c.total) << c.subject;
    EXPECT_EQ(v.junk, c.junk) << c.subject;
    EXPECT_EQ(IsJunkMail(s, last_item), c.junk);
  }
}

// The limit is inclusive. Category 8 carries no weight, so the phrase's own score arrives unscaled
// and can be placed exactly on the limit or just below it.
TEST_F(VerdictTest, ExactlyThreeIsJunk) {
  for (auto [score, junk] : {std::pair{3.0f, true}, std::pair{2.99f, false}}) {
    SetPhraseTable(s, {{"decider", score, 8}});
    EXPECT_EQ(IsJunkMail(s, Mail("", "the decider")), junk) << score;
  }
}

TEST_F(VerdictTest, SubjectCountsTwiceBodyOnceAndHtmlOnlyWithoutABody) {
  SetPhraseTable(s, {{"free gift", 1.0f, 8}, {"<b>bold", 0.25f, 8}});
  struct Case {
    const char* subject;
    const char* body;
    const char* html;
    float score;
  };
  const std::vector<Case> cases = {
      {"", "free gift", "", 1.0f},
      {"free gift", "", "", 2.0f},
      {"FREE GIFT", "Free Gift", "", 3.0f},
      {"", "free gift, free gift, free gift", "", 1.0f},  // once per text
      {"", "", "<p>a free gift</p>", 1.0f},               // the HTML body when no body
      {"", "", "<b>BOLD</b>", 0.25f},                     // markup searched as it stands
      {"", "plain text", "<p>free gift</p>", 0.0f},       // HTML ignored beside a body
      {"", "", "", 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPhraseScore(s, Mail(c.subject, c.body, c.html), 8), c.score)
        << c.subject << "|" << c.body << "|" << c.html;
  }
}

// An empty phrase follows the ordinary counting: 0.5 for the body plus twice 0.5 for the subject
// gives 1.5. An empty text holds no hit, not even for the empty phrase.
TEST_F(VerdictTest, EmptyPhraseOccursInEveryNonEmptyText) {
  SetPhraseTable(s, {{"", 0.5f, 8}});
  EXPECT_EQ(GetPhraseScore(s, Mail("s", "b"), 8), 1.5f);
  EXPECT_EQ(GetPhraseScore(s, Mail("", "b"), 8), 0.5f);
  EXPECT_EQ(GetPhraseScore(s, Mail("", ""), 8), 0.0f);
}

// Entries filed under 9, -1 or 100 are accepted into the table but add nothing, although each
// would pass the limit on its own. The category number must therefore not be used unchecked as an
// index into CategoryScore.
TEST_F(VerdictTest, OnlyCategoriesZeroToEightScore) {
  SetPhraseTable(s, {{"spam", 5.0f, 9}, {"spam", 5.0f, -1}, {"spam", 5.0f, 100}});
  Verdict v = JudgeMail(s, Mail("spam", "spam"));
  EXPECT_EQ(v.total, 0.0f);
  EXPECT_FALSE(v.junk);
}

TEST_F(VerdictTest, SumsInTableOrderInSinglePrecision) {
  // 1e8 + 1 - 1e8 is 0 in single precision when added in this order, 1 in
  // any wider or reordered sum.
  SetPhraseTable(s, {{"a", 1e8f, 8}, {"b", 1.0f, 8}, {"c", -1e8f, 8}});
  EXPECT_EQ(GetPhraseScore(s, Mail("", "a b c"), 8), 0.0f);
  SetPhraseTable(s, {{"a", 1e8f, 8}, {"c", -1e8f, 8}, {"b", 1.0f, 8}});
  EXPECT_EQ(GetPhraseScore(s, Mail("", "a b c"), 8), 1.0f);
}

// The same mail is judged four times with only the setting changed, so a weight cached between
// verdicts would fail here. An empty or non-numeric weight counts as zero and raises no failure.
TEST_F(VerdictTest, WeightsAreReadAtEveryVerdictAndAbsentMeansZero) {
  SetPhraseTable(s, {{"casino", 1.0f, 1}});
  auto item = Mail("", "casino night");
  EXPECT_EQ(JudgeMail(s, item).CategoryScore[1], 1.4f);
  SaveWeight(env.settings, keys::kCasino, "10");
  EXPECT_EQ(JudgeMail(s, item).CategoryScore[1], 2.8f);
  SaveWeight(env.settings, keys::kCasino, "");
  EXPECT_EQ(JudgeMail(s, item).CategoryScore[1], 0.0f);
  SaveWeight(env.settings, keys::kCasino, "heavy");
  EXPECT_EQ(JudgeMail(s, item).CategoryScore[1], 0.0f);
}

// With no weights stored, the 5.0 in category 3 is multiplied by zero, while categories 8 and 0
// add 1.0 and 2.5 without any weight. A mail can thus still be junk when the settings are empty.
TEST_F(VerdictTest, AnEmptyStoreWeighsEveryCategoryZero) {
  MemorySettingsStore empty;
  Services services{empty, env.ui, env.loop, env.shell, env.host.components(), {}, ""};
  AddinState bare(services);
  SetPhraseTable(bare, {{"money", 5.0f, 3}, {"boost", 1.0f, 8}, {"cure", 2.5f, 0}});
  Verdict v = JudgeMail(bare, Mail("", "money boost cure"));
  EXPECT_EQ(v.CategoryScore[3], 0.0f);
  EXPECT_EQ(v.total, 3.5f);  // the unweighted 8 and 0 still count
}

// General is the first weighted category searched. Here it scores (2 + 1) x 1.4 = 4.2, which
// passes the limit and ends the search, and the recorded reads prove that no further weight was
// fetched.
TEST_F(VerdictTest, EarlyStopLeavesLaterCategoriesUnsearchedAndTheirWeightsUnread) {
  test::RecordingSettings recording(env.settings);
  Services services{recording, env.ui, env.loop, env.shell, env.host.components(), {}, ""};
  AddinState st(services);
  SetPhraseTable(st, {{"win big", 1.0f, 7}, {"hot", 1.0f, 2}, {"casino", 1.0f, 1}});
  Verdict v = JudgeMail(st, Mail("win big", "win big hot casino"));
  EXPECT_EQ(recording.reads, std::vector<std::string>{"Weights/General"});
  EXPECT_EQ(v.CategoryScore[7], 4.2f);
  EXPECT_EQ(v.CategoryScore[2], 0.0f);  // Adult: found in the text, never searched
  EXPECT_EQ(v.CategoryScore[1], 0.0f);
  EXPECT_TRUE(v.junk);

  // Casino never counts for the stop: a Casino score alone lets every
  // category be searched.
  recording.reads.clear();
  SetPhraseTable(st, {{"casino", 3.0f, 1}});
  JudgeMail(st, Mail("", "casino"));
  // Casino scores 3 x 1.4 = 4.2, above the limit, yet the weights of all seven weighted categories
  // are read.
  EXPECT_EQ(recording.reads.size(), 7u);
}

TEST_F(VerdictTest, EarlyStopCountsCategoryEightButNotTheSenderOrCategoryZero) {
  test::RecordingSettings recording(env.settings);
  Services services{recording, env.ui, env.loop, env.shell, env.host.components(), {}, ""};
  AddinState st(services);
  SetPhraseTable(st, {{"urgent", 3.0f, 8}, {"agenda", 5.0f, 0}});
  // The sender lists carry their length in a separate count, so a test that fills a list sets
  // both.
  st.AllowedList = {"example.com"};
  st.AllowedCount = 1;
  Verdict v = JudgeMail(st, Mail("", "urgent agenda"));
  // The stop is tested after each weighted category: General is still
  // searched, nothing after it.
  EXPECT_EQ(recording.reads, std::vector<std::string>{"Weights/General"});
  // The -1000 of the allowed sender is kept out of the stop test. If it were included, the 3.0 of
  // category 8 could not end the search after General.
  EXPECT_EQ(v.sender, -1000);
  EXPECT_EQ(v.total, -1000.0f + 5.0f + 3.0f);
  EXPECT_FALSE(v.junk);  // an allowed sender outweighs the phrases
}

// Filter id 1 lands in General, not in category 1, which is Casino. Setting the two weights to 10
// and 0 tells them apart: the hit scores 2.8 through General and would score 0 through Casino.
TEST_F(VerdictTest, CustomFiltersAreWeighedByTheSliderOfTheirName) {
  // Filter id 1 "General Junkmail" as LoadPhraseTable files it.
  SetPhraseTable(s, {{"CHEAP", 1.0f, VerdictCategoryOfFilterId(1)}});
  SaveWeight(env.settings, keys::kGeneral, "10");
  SaveWeight(env.settings, keys::kCasino, "0");
  EXPECT_EQ(JudgeMail(s, Mail("", "cheap")).total, 2.8f);
}

// A failure inside GetPhraseScore is shown in a box and turned into a zero score, so JudgeMail
// carries on. Since every score is zero, the early stop does not apply and all nine categories, 0
// to 8, are tried, giving nine identical boxes. The 1000 from the banned sender does not end the
// search either.
TEST_F(VerdictTest, EveryFailingCallShowsItsOwnBoxAndScoresZero) {
  SetPhraseTable(s, {{"spam", 1.0f, 8}});
  s.BannedList = {"example.com"};
  s.BannedCount = 1;
  auto item = Mail("spam", "spam");
  last_item->faults().Fail(Op::kBody, err::kRefused);
  Verdict v = JudgeMail(s, item);
  const std::string box =
      "There was a GetPhraseScore Error: " + std::string(DescriptionOf(err::kRefused)) +
      "\r\nNumber: 287\r\nLine: 1";
  EXPECT_EQ(env.ui.BoxTexts(), std::vector<std::string>(9, box));
  EXPECT_EQ(env.ui.boxes.front().title, "Quenzil");
  EXPECT_EQ(env.ui.boxes.front().buttons, MsgBoxButtons::kOkOnly);
  EXPECT_EQ(v.total, 1000.0f);  // the sender check alone
  EXPECT_TRUE(v.junk);
}

// The body hit gives 3e38 and the subject would add twice that, beyond the single-precision
// maximum of about 3.4e38. The whole category falls to zero instead of keeping the 3e38, and
// category 0 is still scored with 1.0.
TEST_F(VerdictTest, AnOverflowingSumIsAFailureOfThatCallAndItsPartialSumIsDropped) {
  SetPhraseTable(s, {{"big", 3e38f, 8}, {"small", 1.0f, 0}});
  Verdict v = JudgeMail(s, Mail("big", "big small"));
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].text,
            "There was a GetPhraseScore Error: Overflow\r\nNumber: 6\r\nLine: 5");
  EXPECT_EQ(v.CategoryScore[8], 0.0f);
  EXPECT_EQ(v.total, 1.0f);
}

// The raw score of 3e38 still fits, but multiplying it by the factor for weight 100 does not. That
// product is formed outside GetPhraseScore, so the failure leaves JudgeMail rather than becoming a
// box and a zero.
TEST_F(VerdictTest, AWeightedScoreBeyondSinglePrecisionReachesTheCaller) {
  SetPhraseTable(s, {{"x", 3e38f, 7}});
  SaveWeight(env.settings, keys::kGeneral, "100");
  EXPECT_EQ(test::FailureNumber([&] { JudgeMail(s, Mail("", "x")); }), err::kOverflow);
}

// Yielding runs other work in the middle of a search, and that work may replace the table. The
// running call has to keep hold of the table it started with: it finishes with 4.0 from alpha and
// beta, while the nested call scores 2.0 from gamma.
TEST_F(VerdictTest, YieldsAfterEveryHitAndNestedVerdictsKeepTheirOwnTable) {
  SetPhraseTable(s, {{"alpha", 1.0f, 8}, {"beta", 1.0f, 8}});
  auto outer = Mail("alpha", "alpha beta");  // alpha: body + subject twice; beta: body
  auto inner = Mail("", "gamma");
  float nested = -1.0f;
  env.loop.PostAtYield(1, [&] {
    // A settings save reloads the table while the outer call is between hits.
    SetPhraseTable(s, {{"gamma", 2.0f, 8}});
    nested = GetPhraseScore(s, inner, 8);
  });
  const int before = env.loop.yields();
  EXPECT_EQ(GetPhraseScore(s, outer, 8), 4.0f);
  EXPECT_EQ(nested, 2.0f);
  EXPECT_EQ(env.loop.yields() - before, 4 + 1);  // four hits outside, one inside
  // The next call uses the new table.
  EXPECT_EQ(GetPhraseScore(s, outer, 8), 0.0f);
}

TEST_F(VerdictTest, TextsAreReadAfreshAtEveryCall) {
  SetPhraseTable(s, {{"offer", 1.0f, 8}});
  auto item = Mail("", "no");
  EXPECT_EQ(GetPhraseScore(s, item, 8), 0.0f);
  last_item->message().body = "an offer";
  EXPECT_EQ(GetPhraseScore(s, item, 8), 1.0f);
}

// Matching folds Ä to ä as well as the ASCII letters. A phrase counts once per text, so even two
// spellings of the same word in one body give 1.0, not 2.0.
TEST_F(VerdictTest, CaseIsFoldedBeyondAscii) {
  SetPhraseTable(s, {{"ÄRGER LOS", 1.0f, 8}, {"straße", 1.0f, 0}});
  Verdict v = JudgeMail(s, Mail("", "kein ärger los in der STRASSE, aber Straße"));
  EXPECT_EQ(v.CategoryScore[8], 1.0f);
  EXPECT_EQ(v.category0, 1.0f);
}

// A failed load leaves the state unable to judge, and JudgeMail raises a failure instead of
// calling the mail clean. The failure's detail names the data file, so the cause can be traced.
// Setting a table afterwards makes the same state usable again.
TEST_F(VerdictTest, NoVerdictWhileNoPhraseTableCanBeUsed) {
  test::TempFolder folder;
  s.DataFolder = folder.folder();
  test::WriteBytes(folder.File("Orvane.Dat"), "garbage\r\n");
  test::WriteBytes(folder.File("OrvaneCust.Dat"), "0\r\n");
  EXPECT_EQ(test::FailureNumber([&] { LoadPhraseTable(s); }), err::kInvalidFileFormat);
  auto mail = Mail("Hello", "cheap pills");
  try {
    JudgeMail(s, mail);
    ADD_FAILURE() << "judged without a phrase table";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), err::kNoPhraseTable);
    EXPECT_EQ(f.description(), "No phrase table is loaded");
    EXPECT_NE(f.detail().find(folder.File("Orvane.Dat")), std::string::npos) << f.detail();
  }
  SetPhraseTable(s, {{"cheap pills", 3.0f, 8}});
  EXPECT_TRUE(JudgeMail(s, mail).junk);
}

// An empty table is a valid one, unlike having none: phrases score zero and the list match alone
// decides. The entry is a bare domain and matches the part of the address after the @.
TEST_F(VerdictTest, AnEmptyTableLeavesTheSenderCheckAlone) {
  SetPhraseTable(s, {});
  s.BannedList = {"bad.example"};
  s.BannedCount = 1;
  EXPECT_TRUE(IsJunkMail(s, Mail("hi", "hello", "", "x@bad.example")));
  EXPECT_FALSE(IsJunkMail(s, Mail("hi", "hello", "", "x@good.example")));
}

}  // namespace
}  // namespace qz
