#include "learning/learner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/verdict.h"
#include "learning/learner_state_file.h"
#include "platform/text.h"
#include "store/learned_phrases.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/environment.h"
#include "support/failure_number.h"
#include "support/phrase_records.h"
#include "support/standard_mailbox.h"
#include "support/weights.h"

namespace qz::learning {
namespace {

struct Sample {
  std::string subject;
  std::string body;
  std::string html_body;
  Label label;
};

// Normal mail that the built-in table alone takes for junk and junk it lets
// through, in both parts and in the HTML body; phrases that occur inside
// longer words ("watch" in "watches"), in subject and body at once, and in
// upper case.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"cheap watches today", "Buy replica watches cheap, today only", "", Label::kJunk},
      {"Re: the budget meeting", "Free lunch at the budget meeting, see you there", "",
       Label::kNormal},
      {"", "", "<p>Replica WATCHES and cheap pills online</p>", Label::kJunk},
      {"Minutes of the budget review", "The budget review found nothing cheap to cut", "",
       Label::kNormal},
      {"pills online cheap", "Cheap pills online, no prescription", "", Label::kJunk},
      {"Free entry: team lunch", "Free entry to the team lunch, the watch party after", "",
       Label::kNormal},
  };
  return samples;
}

class LearnerTest : public ::testing::Test {
 protected:
  LearnerTest() {
    test::SetAllWeights(env.settings, "5");
    // "free" and "cheap" are signs of junk to the built-in table, "meeting"
    // a sign of normal mail; "viagra" is weighted (so the early stop could
    // cut categories short) and in no sample.
    base = {{"free", 3.5f, 8}, {"cheap", 1.5f, 8}, {"meeting", -1.0f, 0}, {"viagra", 2.0f, 1}};
    SetPhraseTable(s, base);
    for (const Sample& m : Samples()) {
      items.push_back(test::AddMail(env.inbox, m.subject, m.body, "someone@example.com", "Some One",
                                    m.html_body));
    }
  }

  static LearnerOptions Options() {
    LearnerOptions options;
    options.step = 4.0;
    return options;
  }

  // The learner's own decision function for sample i: the built-in table's
  // total plus, for every record, its score times the times the verdict
  // adds it (once for the body, twice for the subject), found here by plain
  // search of the lower-cased texts.
  double OwnTotal(const std::vector<PhraseRecord>& records, size_t i) {
    AddinState plain(env.services);
    SetPhraseTable(plain, base);
    double total = JudgeMail(plain, items[i]).total;
    const Sample& m = Samples()[i];
    const std::string body = LowerCase(m.body.empty() ? m.html_body : m.body);
    const std::string subject = LowerCase(m.subject);
    for (const PhraseRecord& r : records) {
      if (body.find(r.Phrase) != std::string::npos) total += r.Score;
      if (subject.find(r.Phrase) != std::string::npos) total += 2.0 * r.Score;
    }
    return total;
  }

  // Learns every sample three times over, a new run of the program after
  // each pass; after every step, for every message: the records in the
  // table are the learner's, and the verdict is the learner's decision
  // function.
  void LearnThreePasses(Learner& learner) {
    const LearnerOptions options = learner.options();
    for (int pass = 0; pass < 3; ++pass) {
      for (size_t i = 0; i < items.size(); ++i) {
        LearnSample(learner, i);
        EXPECT_TRUE(test::SameRecords(
            learner.Records(),
            std::vector<PhraseRecord>(s.PhraseTable.end() - s.LearnedCount, s.PhraseTable.end())));
        for (size_t k = 0; k < items.size(); ++k) {
          const double own = OwnTotal(learner.Records(), k);
          const Verdict verdict = JudgeMail(s, items[k]);
          EXPECT_NEAR(verdict.total, own, 1e-4) << "sample " << k;
          EXPECT_EQ(verdict.junk, own >= 3.0) << "sample " << k;
        }
      }
      learner = Learner(learner.state(), options);
    }
  }

  static double WeightOf(const Learner& learner, std::string_view phrase) {
    auto it = learner.state().index.find(phrase);
    return it == learner.state().index.end() ? 0.0 : learner.state().features[it->second].weight;
  }

  LearnOutcome LearnSample(Learner& learner, size_t i) {
    return learner.Learn(s, items[i], Samples()[i].label, "key" + std::to_string(i));
  }

  test::TestEnvironment env;
  AddinState s{env.services};
  std::vector<PhraseRecord> base;
  std::vector<host::Ref<host::MailItem>> items;
};

void ExpectSameWeights(const LearnerState& a, const LearnerState& b) {
  for (const Feature& f : a.features) {
    auto it = b.index.find(f.phrase);
    const double other = it == b.index.end() ? 0.0 : b.features[it->second].weight;
    EXPECT_EQ(f.weight, other) << f.phrase;
  }
  for (const Feature& f : b.features) {
    if (a.index.count(f.phrase) == 0) {
      EXPECT_EQ(f.weight, 0.0) << f.phrase;
    }
  }
}

TEST_F(LearnerTest, TheVerdictWithTheLearnedRecordsIsTheLearnersOwnDecision) {
  std::vector<bool> wrong_before;
  for (size_t i = 0; i < items.size(); ++i) {
    wrong_before.push_back(JudgeMail(s, items[i]).junk != (Samples()[i].label == Label::kJunk));
  }
  ASSERT_TRUE(wrong_before[2] && wrong_before[5])
      << "the samples should hold mistakes of the built-in table";

  Learner learner({}, Options());
  LearnThreePasses(learner);
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(JudgeMail(s, items[i]).junk, Samples()[i].label == Label::kJunk) << "sample " << i;
  }

  // The state file holds all of it: a learner read back from it makes the
  // same records, and the same table judges the same, bit for bit.
  const Learner reread(ParseLearnerState(SerializeLearnerState(learner.state())), Options());
  EXPECT_TRUE(test::SameRecords(learner.Records(), reread.Records()));
  AddinState fresh(env.services);
  SetPhraseTable(fresh, base);
  SetLearnedPhrases(fresh, reread.Records());
  for (size_t i = 0; i < items.size(); ++i) {
    const float a = JudgeMail(s, items[i]).total;
    const float b = JudgeMail(fresh, items[i]).total;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "sample " << i;
  }
}

// The other ways of choosing and weighting phrases keep the verdict the
// learner's decision: whole words between blanks (the samples hold words
// at the start and end of texts and before commas, where such a phrase does
// not fire), a feature born late, steps that shrink.
TEST_F(LearnerTest, EveryWayOfLearningKeepsTheVerdictTheLearnersDecision) {
  using TablePhrases = LearnerOptions::TablePhrases;
  struct Case {
    const char* name;
    PhraseForm form;
    int short_words;
    TablePhrases table_phrases;
    int birth;
    double count_decay;
    double spread;
  };
  const Case cases[] = {
      {"whole words", PhraseForm::kWholeWords, 0, TablePhrases::kNever, 1, 0.0, 0.5},
      {"guarded", PhraseForm::kGuarded, 0, TablePhrases::kNever, 1, 0.0, 0.5},
      {"junk in whole words", PhraseForm::kJunkWholeWords, 0, TablePhrases::kNever, 1, 0.0, 0.5},
      {"short words whole", PhraseForm::kSubstring, 6, TablePhrases::kNever, 1, 0.0, 0.5},
      {"table phrases", PhraseForm::kSubstring, 0, TablePhrases::kAlways, 1, 0.0, 0.5},
      {"table phrases from normal mail", PhraseForm::kSubstring, 0, TablePhrases::kNormalMail, 1,
       0.0, 0.5},
      {"born in the second junk message", PhraseForm::kSubstring, 0, TablePhrases::kNever, 2, 0.0,
       0.5},
      {"shrinking steps", PhraseForm::kSubstring, 0, TablePhrases::kNever, 1, 0.5, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPhraseTable(s, base);  // no learned records
    LearnerOptions options = Options();
    options.form = c.form;
    options.short_words = c.short_words;
    options.table_phrases = c.table_phrases;
    options.birth_messages = c.birth;
    options.count_decay = c.count_decay;
    options.spread = c.spread;
    Learner learner({}, options);
    LearnThreePasses(learner);
    EXPECT_FALSE(learner.Records().empty());
    for (const PhraseRecord& r : learner.Records()) {
      const bool whole = r.Phrase.size() >= 5 && r.Phrase.front() == ' ' && r.Phrase.back() == ' ';
      if (c.form == PhraseForm::kWholeWords) {
        EXPECT_TRUE(whole) << "\"" << r.Phrase << "\"";
      }
      if (c.short_words > 0 && r.Phrase.find(' ') == std::string::npos) {
        EXPECT_GE(r.Phrase.size(), static_cast<size_t>(c.short_words)) << r.Phrase;
      }
    }
    // The table's phrases, learned anew: "free" (a sign of junk to the table)
    // in the normal samples.
    const std::vector<PhraseRecord> records = learner.Records();
    const bool has_free = std::any_of(records.begin(), records.end(),
                                      [](const PhraseRecord& r) { return r.Phrase == "free"; });
    EXPECT_EQ(has_free, c.table_phrases != TablePhrases::kNever);
  }
}

TEST_F(LearnerTest, AWholeWordPhraseDoesNotFireInsideALongerWord) {
  LearnerOptions options = Options();
  options.form = PhraseForm::kWholeWords;
  Learner learner({}, options);
  const auto junk =
      test::AddMail(env.inbox, "offer", "get cheap pills here now", "a@example.com", "A", "");
  learner.Learn(s, junk, Label::kJunk, "junk");
  auto weight = [&](std::string_view phrase) { return WeightOf(learner, phrase); };
  EXPECT_GT(weight(" cheap pills "), 0.0);
  EXPECT_GT(weight(" pills "), 0.0);
  EXPECT_EQ(weight("pills"), 0.0);  // never as it stands
  EXPECT_EQ(weight(" get "), 0.0);  // the start of the body has no blank before it
  EXPECT_EQ(weight(" now "), 0.0);  // nor its end one after it

  // "pills" inside "spillsover", "cheap" inside "cheapest": no learned hit.
  AddinState prior(env.services);
  SetPhraseTable(prior, base);
  for (const char* body : {"the spillsover cheapest pillsbury", "a cheap, pills."}) {
    const auto item = test::AddMail(env.inbox, "x", body, "b@example.com", "B", "");
    const float with = JudgeMail(s, item).total;
    const float without = JudgeMail(prior, item).total;
    EXPECT_EQ(std::memcmp(&with, &without, sizeof with), 0) << body;
  }
  const auto whole = test::AddMail(env.inbox, "x", "a cheap pills offer", "b@example.com", "B", "");
  EXPECT_GT(JudgeMail(s, whole).total, JudgeMail(prior, whole).total);
}

TEST_F(LearnerTest, ThePhraseBornLateHasNoWeightUntilItsSecondJunkMessage) {
  LearnerOptions options = Options();
  options.birth_messages = 2;
  Learner learner({}, options);
  auto weight = [&](std::string_view phrase) { return WeightOf(learner, phrase); };
  const auto first = test::AddMail(env.inbox, "", "replica watches", "a@example.com", "A", "");
  const auto second = test::AddMail(env.inbox, "", "replica bags", "a@example.com", "A", "");
  learner.Learn(s, first, Label::kJunk, "first");
  EXPECT_EQ(weight("replica"), 0.0);
  EXPECT_TRUE(learner.Records().empty());
  learner.Learn(s, second, Label::kJunk, "second");
  EXPECT_GT(weight("replica"), 0.0);
  EXPECT_EQ(weight("bags"), 0.0);
}

TEST_F(LearnerTest, TheSameMessageTwiceCountsOnceAndRelabellingMovesIt) {
  Learner learner({}, Options());
  const LearnOutcome first = learner.Learn(s, items[1], Label::kJunk, "m");
  ASSERT_TRUE(first.updated);
  const LearnerState after_first = learner.state();
  const std::vector<PhraseRecord> records = learner.Records();

  const LearnOutcome again = learner.Learn(s, items[1], Label::kJunk, "m");
  EXPECT_TRUE(again.known);
  EXPECT_FALSE(again.updated);
  EXPECT_EQ(learner.state().updates, after_first.updates);
  ExpectSameWeights(after_first, learner.state());
  EXPECT_TRUE(test::SameRecords(records, learner.Records()));

  // Relabelled: as if it had only ever been learned as normal mail.
  const LearnOutcome moved = learner.Learn(s, items[1], Label::kNormal, "m");
  EXPECT_TRUE(moved.relabelled);
  EXPECT_FALSE(moved.known);
  AddinState other(env.services);
  SetPhraseTable(other, base);
  Learner only_normal({}, Options());
  only_normal.Learn(other, items[1], Label::kNormal, "m");
  ExpectSameWeights(only_normal.state(), learner.state());
  EXPECT_TRUE(test::SameRecords(only_normal.Records(), learner.Records()));
  ASSERT_EQ(learner.state().corrections.size(), 1u);
  EXPECT_EQ(learner.state().corrections.at("m").label, Label::kNormal);
}

// A phrase score that fails is shown in a box and scores 0; the verdict
// goes on, but nothing may be learned from it.
TEST_F(LearnerTest, AFailedPhraseScoreLearnsNothingAndKeepsTheOldLabel) {
  Learner learner({}, Options());
  const auto message =
      test::AddMail(env.inbox, "Re: the budget meeting", "Free lunch at the budget meeting");
  ASSERT_TRUE(learner.Learn(s, message, Label::kJunk, "m").updated);
  const LearnerState before = learner.state();
  const std::vector<PhraseRecord> records = learner.Records();
  message->faults().Fail(host::memory::Op::kSubject, err::kRefused);

  EXPECT_EQ(test::FailureNumber([&] { learner.Learn(s, message, Label::kNormal, "m"); }),
            err::kRefused);
  EXPECT_FALSE(env.ui.boxes.empty());
  ExpectSameWeights(before, learner.state());
  ASSERT_EQ(learner.state().corrections.count("m"), 1u);
  EXPECT_EQ(learner.state().corrections.at("m").label, Label::kJunk);
  EXPECT_TRUE(test::SameRecords(records, learner.Records()));
  EXPECT_TRUE(test::SameRecords(
      records,
      std::vector<PhraseRecord>(s.PhraseTable.end() - s.LearnedCount, s.PhraseTable.end())));

  // Never learned before: it stays unknown, so a later try learns it.
  EXPECT_EQ(test::FailureNumber([&] { learner.Learn(s, message, Label::kJunk, "new"); }),
            err::kRefused);
  EXPECT_EQ(learner.state().corrections.count("new"), 0u);
  message->faults().HealAll();
  EXPECT_FALSE(learner.Learn(s, message, Label::kJunk, "new").known);
}

TEST_F(LearnerTest, AVerdictThatFailsWhileRelabellingKeepsTheOldLabel) {
  Learner learner({}, Options());
  ASSERT_TRUE(learner.Learn(s, items[1], Label::kJunk, "m").updated);
  const LearnerState before = learner.state();
  // The table's total now overflows single precision on this message.
  std::vector<PhraseRecord> table = base;
  table.push_back({"see you", 3e38f, 8});
  table.push_back({"lunch at", 3e38f, 0});
  SetPhraseTable(s, table);
  SetLearnedPhrases(s, learner.Records());

  EXPECT_EQ(test::FailureNumber([&] { learner.Learn(s, items[1], Label::kNormal, "m"); }),
            err::kOverflow);
  ExpectSameWeights(before, learner.state());
  ASSERT_EQ(learner.state().corrections.count("m"), 1u);
  EXPECT_EQ(learner.state().corrections.at("m").label, Label::kJunk);
  EXPECT_TRUE(test::SameRecords(
      learner.Records(),
      std::vector<PhraseRecord>(s.PhraseTable.end() - s.LearnedCount, s.PhraseTable.end())));
}

TEST_F(LearnerTest, ForgettingTakesBackExactlyWhatAMessageTaught) {
  Learner learner({}, Options());
  LearnSample(learner, 0);
  const LearnerState after_one = learner.state();
  const std::vector<PhraseRecord> records = learner.Records();
  std::vector<float> totals;
  for (const auto& item : items) totals.push_back(JudgeMail(s, item).total);

  for (size_t i = 1; i < items.size(); ++i) LearnSample(learner, i);
  ASSERT_NE(learner.Records().size(), records.size());
  // In another order than they were learned.
  for (int i : {5, 3, 1, 4, 2}) EXPECT_TRUE(learner.Forget(s, "key" + std::to_string(i))) << i;
  EXPECT_FALSE(learner.Forget(s, "key1"));
  EXPECT_FALSE(learner.Forget(s, "never learned"));

  ExpectSameWeights(after_one, learner.state());
  EXPECT_TRUE(test::SameRecords(records, learner.Records()));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(JudgeMail(s, items[i]).total, totals[i]) << "sample " << i;
  }
  EXPECT_EQ(learner.state().corrections.size(), 1u);
  for (const Feature& f : learner.state().features) {
    const auto it = after_one.index.find(f.phrase);
    const uint32_t junk =
        it == after_one.index.end() ? 0 : after_one.features[it->second].junk_messages;
    EXPECT_EQ(f.junk_messages, junk) << f.phrase;
    EXPECT_EQ(f.normal_messages, 0u) << f.phrase;
  }
}

// The learned records in s's table, handed over change by change, must be
// the learner's records exactly, and the verdict the one of a table built
// whole: below the cap and at it (where records come and go that did not
// change), through relabelling and forgetting, and after another writer
// replaced the records.
TEST_F(LearnerTest, TheTableHoldsTheLearnersRecordsAfterEveryCorrection) {
  std::mt19937 rng(3);
  std::vector<std::string> words;
  for (int i = 0; i < 40000; ++i) {
    std::string w = "q";
    for (int k = 0; k < 5; ++k) w += static_cast<char>('a' + rng() % 26);
    words.push_back(w);
  }
  std::vector<host::Ref<host::MailItem>> mail;
  for (int i = 0; i < 40; ++i) {
    std::string body;
    for (int k = 0; k < (i < 20 ? 150 : 2500); ++k) body += words[rng() % words.size()] + " ";
    mail.push_back(
        test::AddMail(env.inbox, words[rng() % words.size()], body, "a@example.com", "A"));
  }
  LearnerOptions options;
  options.step = 10.0;
  options.thick_threshold = 1e9;  // every correction changes the weights
  Learner learner({}, options);
  auto tail = [&] {
    return std::vector<PhraseRecord>(s.PhraseTable.end() - s.LearnedCount, s.PhraseTable.end());
  };
  bool capped = false;
  for (int step = 0; step < 110; ++step) {
    // Short messages first (far below the cap), then long ones.
    const size_t i = step < 25 ? rng() % 20 : rng() % mail.size();
    const std::string key = "key" + std::to_string(i);
    if (step % 9 == 8) {
      learner.Forget(s, key);
    } else if (step == 20) {
      // As Teach does when another writer may have changed the records.
      SetLearnedPhrases(s, {{"another writer's", 1.0f, 8}});
      learner.Publish(s);
    } else {
      learner.Learn(s, mail[i], rng() % 3 == 0 ? Label::kNormal : Label::kJunk, key);
    }
    const std::vector<PhraseRecord> records = learner.Records();
    ASSERT_TRUE(test::SameRecords(tail(), records)) << "step " << step;
    capped = capped || records.size() == static_cast<size_t>(kLearnedRecordCap);
    if (step % 10 == 0) {
      AddinState whole(env.services);
      std::vector<PhraseRecord> table = base;
      table.insert(table.end(), records.begin(), records.end());
      SetPhraseTable(whole, table);
      const float expected = JudgeMail(whole, mail[i]).total;
      const float got = JudgeMail(s, mail[i]).total;
      EXPECT_EQ(std::memcmp(&expected, &got, sizeof(float)), 0) << "step " << step;
    }
  }
  EXPECT_TRUE(capped) << "the records never reached the cap";
}

TEST(LearnerRecordsTest, TheCapKeepsTheLargestWeightsInFeatureOrder) {
  const int n = kLearnedRecordCap + 5000;
  // Magnitudes all different, in a scrambled order; and only 40 different
  // ones, so that the last one kept is among many equal ones (the lower
  // feature index goes first). Both signs, and a few too small to make a
  // record at all.
  for (int distinct : {n, 40}) {
    LearnerState state;
    for (int i = 0; i < n; ++i) {
      const double magnitude = 0.02 + static_cast<double>((i * 7919) % distinct) / 1000.0;
      const double weight = i % 50 == 0 ? 0.001 : (i % 2 == 0 ? magnitude : -magnitude);
      state.features.push_back({"phrase " + std::to_string(i), weight, 1, 0});
    }
    LearnerOptions options;
    const Learner learner(state, options);
    const std::vector<PhraseRecord> records = learner.Records();

    std::vector<int> expected;
    for (int i = 0; i < n; ++i) {
      if (std::fabs(state.features[i].weight) >= options.min_record_weight) expected.push_back(i);
    }
    std::sort(expected.begin(), expected.end(), [&](int a, int b) {
      const double wa = std::fabs(state.features[a].weight);
      const double wb = std::fabs(state.features[b].weight);
      return wa != wb ? wa > wb : a < b;
    });
    expected.resize(kLearnedRecordCap);
    std::sort(expected.begin(), expected.end());

    ASSERT_EQ(records.size(), expected.size()) << distinct;
    for (size_t k = 0; k < records.size(); ++k) {
      const int i = expected[k];
      const double w = state.features[i].weight;
      EXPECT_EQ(records[k].Phrase, state.features[i].phrase) << distinct;
      EXPECT_EQ(records[k].Category, w > 0 ? 8 : 0);
      EXPECT_EQ(records[k].Score, ScoreOfLearnedText(LearnedScoreText(w)));
    }
  }
}

}  // namespace
}  // namespace qz::learning
