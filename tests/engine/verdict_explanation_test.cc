/*
 * Compares the written account that Explain gives of a verdict with the verdict JudgeMail reaches
 * on the same mail. Two tests pin the whole text, down to rounding and line order, for a mail that
 * stops early and for one that searches every category. The totals are compared as bit patterns in
 * three forms: the one observed, the one in the returned verdict and the one ExplainedTotal reads
 * back out of the text.
 */
#include "engine/verdict_explanation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/verdict.h"
#include "engine_test_util.h"
#include "store/phrase_table.h"
#include "support/environment.h"
#include "support/explained_total.h"

namespace qz {
namespace {

class VerdictExplanationTest : public ::testing::Test {
 protected:
  // Every weighted category starts at weight 5, which the texts below show as a factor of 1.4. A
  // test that needs other weights saves them over these.
  VerdictExplanationTest() { test::SetAllWeights(env.settings, "5"); }

  test::TestEnvironment env;
  AddinState s{env.services};
};

// An allowed sender matched by name, hits in the HTML body, the early stop
// with its running sum, and a negative category (the subject is searched
// twice, so its hit counts twice and is listed once with "×2"). Scores have
// two decimals; the total gives its exact value once.
TEST_F(VerdictExplanationTest, NamesTheHtmlBodyAndAnAllowedName) {
  // The phrase scores reach 2.00 + 1.00 x 1.4 = 3.40, so the search stops after category 7. The
  // sender's -1000 is left out of that sum, or the limit of 3 would not be reached. Category 0 is
  // searched in spite of the stop and adds 2 x -0.25 = -0.50, which makes the total -1000 + 3.40 -
  // 0.50 = -997.10.
  SetPhraseTable(s, {{"<b>winner", 2.0f, 8}, {"prize", 1.0f, 7}, {"meeting", -0.25f, 0}});
  s.AllowedList = {"ANN EXAMPLE"};
  s.AllowedCount = 1;
  // The plain body is empty and the HTML one filled, so the hits must name the HTML body. The
  // allowed entry has a blank where the address has "@", so only the name matches and a single
  // sender line is expected.
  auto item = test::AddMail(env.inbox, "A meeting", "", "ann@example.com", "Ann Example",
                            "<b>WINNER</b> of a prize");
  const Explanation explained = Explain(s, item->AsMailItem());
  EXPECT_EQ(explained.text,
            "  allowed entry 1 \"ANN EXAMPLE\" matches the sender's name \"Ann Example\": -1000\n"
            "Sender check: -1000 (allowed)\n"
            "category 8 (unweighted):\n"
            "  +2.00  \"<b>winner\" in the HTML body (phrase 1, category 8 (unweighted))\n"
            "  = 2.00\n"
            "category 7 (General):\n"
            "  +1.00  \"prize\" in the HTML body (phrase 2, category 7 (General), weight factor "
            "1.4)\n"
            "  = 1.00 x 1.4 (weight 5) = 1.40\n"
            "Early stop after category 7 (General): the phrase scores reached 3.40, 3 or more; not "
            "searched: 2 (Adult) 3 (Money) 4 (Free) 5 (Debt) 6 (Personal) 1 (Casino)\n"
            "category 0 (unweighted):\n"
            "  -0.25 \u00d72  \"meeting\" in the subject (phrase 3, category 0 (unweighted))\n"
            "  = -0.50\n"
            "Total: -997.10 < 3.00: not junk (exactly -997.1)\n");
  EXPECT_FALSE(explained.verdict.junk);
  // Explaining a mail must not put a message box in front of the user.
  EXPECT_TRUE(env.ui.boxes.empty());
}

// The account comes from the verdict's own code path: with weights and
// phrases that make every part count, its total is the verdict's bit for
// bit, and so is the total it prints.
TEST_F(VerdictExplanationTest, TotalIsTheVerdictsBitForBit) {
  // Most of these scores have no exact single-precision value, so adding them in another order or
  // in double precision can change the last bits of the total. The short phrases occur in nearly
  // any text, which gives many categories something to add.
  SetPhraseTable(s, {{"the", 0.7f, 7},
                     {"a", 0.13f, 2},
                     {"you", 1.1f, 3},
                     {"free", 0.9f, 4},
                     {"money", 2.1f, 5},
                     {"e", 0.3f, 6},
                     {"i", 0.01f, 1},
                     {"o", 0.17f, 8},
                     {"n", -0.4f, 0},
                     {"\xc3\xa9", 0.77f, 3},
                     {"<html", 0.21f, 2},
                     {"x", 0.011f, 1}});
  // All seven weights differ, so a weight applied to the wrong category would change its score.
  const std::pair<std::string_view, std::string_view> weights[] = {
      {"General", "5"}, {"Adult", "3"},    {"Money", "7"}, {"Free", "2"},
      {"Debt", "9"},    {"Personal", "4"}, {"Casino", "6"}};
  for (const auto& [key, value] : weights) SaveWeight(env.settings, key, value);
  s.BannedList = {"example"};
  s.BannedCount = 1;
  s.AllowedList = {"nobody-at-all"};
  s.AllowedCount = 1;
  struct Case {
    std::string subject, body, address, html;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"Free money for you", "the money is free", "a@example.com", ""},
      {"Caf\xc3\xa9", "n n n n n n n n n n", "x@elsewhere.test", ""},
      {"", "", "x@elsewhere.test", "<html><body>the prize, you</body></html>"},
      {"oooooooooooooooooooo", "ixixixixixixixix", "", "<html>eeeeeeeeeeeeee</html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject + "|" + c.body);
    auto item = test::AddMail(env.inbox, c.subject, c.body, c.address, "", c.html)->AsMailItem();
    // Judged first without an explanation, to have a total that explaining cannot have influenced.
    const Verdict plain = JudgeMail(s, item);
    const Explanation explained = Explain(s, item);
    ASSERT_TRUE(explained.total_seen);
    // Comparing bits is stricter than comparing floats, for which 0.0 and -0.0 are equal. The
    // assertion before it ends the test if no total was reported, since there would be nothing to
    // compare.
    EXPECT_EQ(std::bit_cast<uint32_t>(explained.observed_total),
              std::bit_cast<uint32_t>(plain.total));
    EXPECT_EQ(std::bit_cast<uint32_t>(explained.verdict.total),
              std::bit_cast<uint32_t>(plain.total));
    // This holds only if the text prints enough digits for the float to be read back unchanged;
    // the two decimals of the rounded total would not do.
    EXPECT_EQ(std::bit_cast<uint32_t>(test::ExplainedTotal(explained.text)),
              std::bit_cast<uint32_t>(plain.total))
        << explained.text;
    EXPECT_EQ(explained.verdict.junk, plain.junk);
  }
}

// Learned phrases, the table's last LearnedCount records, are shown as
// learned, in both of their categories; the total still adds up bit for bit.
TEST_F(VerdictExplanationTest, MarksLearnedPhrasesAndStillAddsUp) {
  // With LearnedCount at 2 the last two of the four records, phrases 3 and 4, are the learned
  // ones. The scores 1.50 + 0.84 = 2.34 stay below 3, so there is no early stop and the categories
  // without hits are listed too. "agenda" counts twice for the subject: 2 x -0.3125 = -0.625,
  // shown as -0.62. The total is 2.34 - 0.625, which in single precision is 1.7149999 and not
  // 1.715.
  SetPhraseTable(s, {{"pills", 1.5f, 8},
                     {"meeting", -0.25f, 0},
                     {"meds online", 0.84f, 8},
                     {"agenda", -0.3125f, 0}});
  s.LearnedCount = 2;
  auto item =
      test::AddMail(env.inbox, "Agenda", "pills, meds online", "x@example.com")->AsMailItem();
  const Explanation explained = Explain(s, item);
  EXPECT_EQ(explained.text,
            "Sender check: 0 (on neither list)\n"
            "category 8 (unweighted):\n"
            "  +1.50  \"pills\" in the body (phrase 1, category 8 (unweighted))\n"
            "  learned: +0.84  \"meds online\" in the body (phrase 3, category 8 (unweighted))\n"
            "  = 2.34\n"
            "category 7 (General):\n"
            "  = 0.00 x 1.4 (weight 5) = 0.00\n"
            "category 2 (Adult):\n"
            "  = 0.00 x 1.4 (weight 5) = 0.00\n"
            "category 3 (Money):\n"
            "  = 0.00 x 1.4 (weight 5) = 0.00\n"
            "category 4 (Free):\n"
            "  = 0.00 x 1.4 (weight 5) = 0.00\n"
            "category 5 (Debt):\n"
            "  = 0.00 x 1.4 (weight 5) = 0.00\n"
            "category 6 (Personal):\n"
            "  = 0.00 x 1.4 (weight 5) = 0.00\n"
            "category 1 (Casino):\n"
            "  = 0.00 x 1.4 (weight 5) = 0.00\n"
            "category 0 (unweighted):\n"
            "  learned: -0.31 \u00d72  \"agenda\" in the subject (phrase 4, category 0 "
            "(unweighted))\n"
            "  = -0.62\n"
            "Total: 1.71 < 3.00: not junk (exactly 1.7149999)\n");
  EXPECT_EQ(std::bit_cast<uint32_t>(test::ExplainedTotal(explained.text)),
            std::bit_cast<uint32_t>(JudgeMail(s, item).total));
}

}  // namespace
}  // namespace qz
