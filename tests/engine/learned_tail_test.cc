// The learned records at the end of the phrase table, replaced again and
// again by SetLearnedPhrases: the verdict must be the one a table built
// whole gives, however the engine keeps its preparation up to date.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/verdict.h"
#include "engine_test_util.h"
#include "store/phrase_table.h"
#include "support/environment.h"

namespace qz {
namespace {

// Every addition the verdict makes, as the observer sees it.
class HitLog : public VerdictObserver {
 public:
  void OnPhraseHit(const PhraseHit& hit) override {
    hits.push_back(std::string(hit.phrase) + "|" + std::to_string(hit.record) + "|" +
                   std::to_string(static_cast<int>(hit.where)) + "|" +
                   std::to_string(hit.category) + "|" + std::to_string(hit.score));
  }
  std::vector<std::string> hits;
};

struct Outcome {
  Verdict verdict;
  std::vector<std::string> hits;
};

Outcome Judge(AddinState& s, host::Ref<host::MailItem> item) {
  HitLog log;
  Outcome o{JudgeMail(s, item, &log), {}};
  o.hits = std::move(log.hits);
  return o;
}

void ExpectSame(const Outcome& a, const Outcome& b, const std::string& where) {
  EXPECT_EQ(std::memcmp(&a.verdict.total, &b.verdict.total, sizeof(float)), 0) << where;
  EXPECT_EQ(a.verdict.CategoryScore, b.verdict.CategoryScore) << where;
  EXPECT_EQ(a.verdict.category0, b.verdict.category0) << where;
  EXPECT_EQ(a.hits, b.hits) << where;
}

class LearnedTailTest : public ::testing::Test {
 protected:
  LearnedTailTest() : rng(5) {
    test::SetAllWeights(env.settings, "5");
    for (int i = 0; i < 60; ++i) words.push_back("w" + std::to_string(i) + "x");
    // Built-in and custom records in every category, small scores so that no
    // early stop cuts the work short; an upper-cased custom filter.
    for (int i = 0; i < 40; ++i) {
      base.push_back(
          {Phrase(), 0.01f * static_cast<float>(i % 7) - 0.02f, static_cast<int16_t>(i % 9)});
    }
    base.push_back({"W1X W2X", 0.5f, 8});
    for (int i = 0; i < 8; ++i) {
      std::string subject = Phrase();
      std::string body;
      for (int k = 0; k < 80; ++k) body += words[rng() % words.size()] + (k % 9 == 0 ? ". " : " ");
      items.push_back(test::AddMail(env.inbox, subject, body, "a@example.com", "A"));
    }
  }

  // One to three words, now and then as part of a longer word.
  std::string Phrase() {
    std::string p = words[rng() % words.size()];
    for (int extra = static_cast<int>(rng() % 3); extra > 0; --extra) {
      p += " " + words[rng() % words.size()];
    }
    if (rng() % 10 == 0) p = p.substr(1);
    return p;
  }

  // The verdicts of every item with the table built whole.
  std::vector<Outcome> Whole(const std::vector<PhraseRecord>& learned) {
    AddinState whole(env.services);
    std::vector<PhraseRecord> table = base;
    table.insert(table.end(), learned.begin(), learned.end());
    SetPhraseTable(whole, table);
    std::vector<Outcome> outcomes;
    for (const auto& item : items) outcomes.push_back(Judge(whole, item));
    return outcomes;
  }

  test::TestEnvironment env;
  AddinState s{env.services};
  std::mt19937 rng;
  std::vector<std::string> words;
  std::vector<PhraseRecord> base;
  std::vector<host::Ref<host::MailItem>> items;
};

TEST_F(LearnedTailTest, NoLearnedRecordsIsTheVerdictWithout) {
  SetPhraseTable(s, base);
  std::vector<Outcome> before;
  for (const auto& item : items) before.push_back(Judge(s, item));
  SetLearnedPhrases(s, {});
  EXPECT_EQ(s.LearnedCount, 0);
  EXPECT_EQ(s.PhraseCount, static_cast<int16_t>(base.size()));
  for (size_t i = 0; i < items.size(); ++i) ExpectSame(Judge(s, items[i]), before[i], "empty tail");
}

TEST_F(LearnedTailTest, ATailChangedStepByStepJudgesAsATableBuiltWhole) {
  SetPhraseTable(s, base);
  std::vector<PhraseRecord> learned;
  for (int step = 0; step < 120; ++step) {
    // Scores change, records go, records come (enough, over the steps, for
    // the engine to merge what it keeps), signs flip, texts repeat and the
    // table's own phrases come back as learned ones.
    std::vector<PhraseRecord> next;
    for (const PhraseRecord& r : learned) {
      const unsigned roll = rng() % 100;
      if (roll < (step > 80 ? 40u : 8u)) continue;
      PhraseRecord changed = r;
      if (roll < 40) changed.Score += 0.125f;
      if (roll >= 95) changed.Category = r.Category == 8 ? 0 : 8;
      next.push_back(changed);
    }
    const int added = step < 80 ? 25 : 3;
    for (int k = 0; k < added; ++k) {
      std::string phrase = rng() % 20 == 0 ? base[rng() % base.size()].Phrase : Phrase();
      const bool junk = rng() % 2 == 0;
      next.push_back({phrase, junk ? 0.25f : -0.25f, static_cast<int16_t>(junk ? 8 : 0)});
    }
    learned = next;
    SetLearnedPhrases(s, learned);
    ASSERT_EQ(s.LearnedCount, static_cast<int16_t>(learned.size()));
    if (step % 10 != 9 && step != 0) {
      // Judge one item only: the next step changes a preparation that the
      // others have not seen.
      const size_t i = static_cast<size_t>(step) % items.size();
      ExpectSame(Judge(s, items[i]), Whole(learned)[i], "step " + std::to_string(step));
      continue;
    }
    const std::vector<Outcome> whole = Whole(learned);
    for (size_t i = 0; i < items.size(); ++i) {
      ExpectSame(Judge(s, items[i]), whole[i],
                 "step " + std::to_string(step) + ", item " + std::to_string(i));
    }
  }
  // Emptied again: the table without learned records.
  SetLearnedPhrases(s, {});
  const std::vector<Outcome> whole = Whole({});
  for (size_t i = 0; i < items.size(); ++i) ExpectSame(Judge(s, items[i]), whole[i], "emptied");
}

TEST_F(LearnedTailTest, ATailChangedByItsChangesJudgesAsATableBuiltWhole) {
  SetPhraseTable(s, base);
  std::vector<PhraseRecord> learned;
  for (int step = 0; step < 150; ++step) {
    // Records replaced (a new score, another category, another text), removed
    // and put in anywhere, now and then two at one place; every so often the
    // whole tail set at once, or two changes with no verdict between them.
    std::vector<LearnedRecordChange> changes;
    std::vector<PhraseRecord> next;
    auto fresh = [&] {
      std::string phrase = rng() % 20 == 0 ? base[rng() % base.size()].Phrase : Phrase();
      const bool junk = rng() % 2 == 0;
      return PhraseRecord{phrase, junk ? 0.25f : -0.25f, static_cast<int16_t>(junk ? 8 : 0)};
    };
    const size_t inserts = step < 100 ? 20 : 3;  // on average, each step
    for (uint32_t k = 0; k <= learned.size(); ++k) {
      while (rng() % (learned.size() + 1) < inserts && rng() % 4 != 0) {
        changes.push_back({k, false, fresh()});
        next.push_back(*changes.back().record);
      }
      if (k == learned.size()) break;
      const unsigned roll = rng() % 100;
      if (roll < (step > 100 ? 30u : 6u)) {
        changes.push_back({k, true, std::nullopt});
        continue;
      }
      PhraseRecord changed = learned[k];
      if (roll < 20) changed.Score += 0.125f;
      if (roll >= 95) changed.Category = changed.Category == 8 ? 0 : 8;
      if (roll == 50) changed = fresh();
      if (roll < 20 || roll >= 95 || roll == 50) changes.push_back({k, true, changed});
      next.push_back(changed);
    }
    learned = next;
    if (step % 25 == 24) {
      SetLearnedPhrases(s, learned);
    } else {
      ChangeLearnedPhrases(s, changes);
    }
    ASSERT_EQ(s.LearnedCount, static_cast<int16_t>(learned.size()));
    ASSERT_EQ(s.PhraseCount, static_cast<int16_t>(base.size() + learned.size()));
    for (size_t k = 0; k < learned.size(); ++k) {
      const PhraseRecord& r = s.PhraseTable[base.size() + k];
      ASSERT_TRUE(r.Phrase == learned[k].Phrase && r.Score == learned[k].Score &&
                  r.Category == learned[k].Category)
          << "step " << step << ", record " << k;
    }
    if (step % 7 == 3) continue;
    const std::vector<Outcome> whole = Whole(learned);
    const size_t from = step % 10 == 9 ? 0 : static_cast<size_t>(step) % items.size();
    const size_t to = step % 10 == 9 ? items.size() : from + 1;
    for (size_t i = from; i < to; ++i) {
      ExpectSame(Judge(s, items[i]), whole[i],
                 "step " + std::to_string(step) + ", item " + std::to_string(i));
    }
  }
}

TEST_F(LearnedTailTest, ChangesOutsideTheTailOrOutOfOrderChangeNothing) {
  SetPhraseTable(s, base);
  SetLearnedPhrases(s, {{"alpha", 1.0f, 8}, {"beta", 2.0f, 8}});
  const std::vector<PhraseRecord> table = s.PhraseTable;
  struct Case {
    const char* what;
    std::vector<LearnedRecordChange> changes;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"removed past the end", {{2, true, std::nullopt}}, err::kInvalidProcedureCall},
      {"put past the end",
       {{3, false, PhraseRecord{"gamma", 1.0f, 8}}},
       err::kInvalidProcedureCall},
      {"out of order",
       {{1, true, std::nullopt}, {0, true, std::nullopt}},
       err::kInvalidProcedureCall},
      {"a record put after the one removed there",
       {{0, true, std::nullopt}, {0, false, PhraseRecord{"gamma", 1.0f, 8}}},
       err::kInvalidProcedureCall},
      {"beyond the table's limit",
       std::vector<LearnedRecordChange>(32767, {0, false, PhraseRecord{"gamma", 1.0f, 8}}),
       err::kOverflow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::FailureNumber([&] { ChangeLearnedPhrases(s, c.changes); }), c.error) << c.what;
    EXPECT_EQ(s.LearnedCount, 2) << c.what;
    ASSERT_EQ(s.PhraseTable.size(), table.size()) << c.what;
    EXPECT_EQ(s.PhraseTable.back().Phrase, "beta") << c.what;
  }
  // Put at the end, and in front of the first.
  ChangeLearnedPhrases(
      s, {{0, false, PhraseRecord{"zero", 0.5f, 0}}, {2, false, PhraseRecord{"gamma", 3.0f, 8}}});
  ASSERT_EQ(s.LearnedCount, 4);
  EXPECT_EQ(s.PhraseTable[base.size()].Phrase, "zero");
  EXPECT_EQ(s.PhraseTable.back().Phrase, "gamma");
}

TEST_F(LearnedTailTest, AVerdictKeepsItsLearnedRecordsWhenTheyAreReplacedInAYield) {
  SetPhraseTable(s, {{"alpha", 1.0f, 8}});
  SetLearnedPhrases(s, {{"beta", 1.0f, 8}});
  auto outer = test::AddMail(env.inbox, "", "alpha beta gamma");
  float nested = -1.0f;
  env.loop.PostAtYield(1, [&] {
    // A correction learned while the verdict is between hits.
    SetLearnedPhrases(s, {{"beta", 5.0f, 8}, {"gamma", 7.0f, 8}});
    nested = GetPhraseScore(s, outer, 8);
  });
  EXPECT_EQ(GetPhraseScore(s, outer, 8), 2.0f);
  EXPECT_EQ(nested, 13.0f);
  EXPECT_EQ(GetPhraseScore(s, outer, 8), 13.0f);
}

}  // namespace
}  // namespace qz
