#include "engine/verdict.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/phrase_matcher.h"
#include "engine/sender_check.h"
#include "platform/number.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "store/categories.h"
#include "store/settings_keys.h"

namespace qz {

// One phrase table prepared for scoring: per category, its phrases with
// their scores in table order, and one matcher over every phrase lower-cased.
// It copies what it needs, so a table replaced while a verdict yields does
// not change that verdict.
struct PreparedPhraseTable {
  struct Category {
    std::vector<float> scores;         // score of the category's j-th phrase in table order
    std::vector<int> records;          // its position in the table, from 1
    std::vector<std::string> phrases;  // its text as the table holds it
  };
  // A phrase found: its category and its place j in that category.
  using Hit = std::pair<int16_t, uint32_t>;

  // The phrases found in `text` (not yet lower-cased), sorted. A verdict
  // searches the same subject and body once per category, so the last
  // search of each `slot` (0 body, 1 subject) is kept and a text equal to
  // it is not searched again. The result is valid until the next Search.
  const std::vector<Hit>& Search(const std::string& text, int slot) const {
    LastSearch& last = last_[slot];
    if (last.valid && last.text == text) return last.hits;
    std::vector<uint32_t> found;
    matcher->Find(LowerCase(text), found);
    last.hits.clear();
    for (uint32_t pattern : found) last.hits.push_back(hit_of[pattern]);
    std::sort(last.hits.begin(), last.hits.end());
    last.text = text;
    last.valid = true;
    return last.hits;
  }

  uint64_t version = 0;
  const PhraseRecord* source = nullptr;
  size_t source_size = 0;
  std::map<int16_t, Category> categories;
  std::unique_ptr<PhraseMatcher> matcher;
  std::vector<Hit> hit_of;  // of the matcher's pattern p

 private:
  struct LastSearch {
    bool valid = false;
    std::string text;
    std::vector<Hit> hits;
  };
  mutable LastSearch last_[2];
};

namespace {

std::shared_ptr<const PreparedPhraseTable> Prepare(const AddinState& s) {
  auto prepared = std::make_shared<PreparedPhraseTable>();
  prepared->version = s.PhraseTableVersion;
  prepared->source = s.PhraseTable.data();
  prepared->source_size = s.PhraseTable.size();
  const size_t count =
      std::min(s.PhraseTable.size(), static_cast<size_t>(std::max<int16_t>(0, s.PhraseCount)));
  std::vector<std::string> patterns;
  for (size_t i = 0; i < count; ++i) {
    const PhraseRecord& record = s.PhraseTable[i];
    PreparedPhraseTable::Category& category = prepared->categories[record.Category];
    patterns.push_back(LowerCase(record.Phrase));
    prepared->hit_of.emplace_back(record.Category, static_cast<uint32_t>(category.scores.size()));
    category.scores.push_back(record.Score);
    category.records.push_back(static_cast<int>(i + 1));
    category.phrases.push_back(record.Phrase);
  }
  prepared->matcher = std::make_unique<PhraseMatcher>(patterns);
  return prepared;
}

// The prepared form of the current table, prepared once per table.
std::shared_ptr<const PreparedPhraseTable> PreparedFor(AddinState& s) {
  const auto& p = s.PreparedPhrases;
  if (!p || p->version != s.PhraseTableVersion || p->source != s.PhraseTable.data() ||
      p->source_size != s.PhraseTable.size()) {
    s.PreparedPhrases = Prepare(s);
  }
  return s.PreparedPhrases;
}

// GetPhraseScore, told the weight factor JudgeMail applies to the category
// (for the observer's hits); sets `failed` when it reported a failure.
float ScorePhrases(AddinState& s, host::Ref<host::MailItem> item, int16_t category,
                   VerdictObserver* observer, std::optional<double> weight_factor, bool& failed) {
  std::string body;
  std::string subject;
  TextPart body_part = TextPart::kBody;
  // Held until the end: nested verdicts in the yields below may replace the
  // state's prepared table, never this one.
  std::shared_ptr<const PreparedPhraseTable> table;
  float sum = 0.0f;
  std::optional<Failure> failure;
  Steps::Policy report = ReportAndEnd(s.env.ui, "GetPhraseScore");
  Steps steps([&](const Failure& f, int line) {
    if (observer != nullptr) failure = f;
    return report(f, line);
  });
  steps(1, [&] {
    body = item->Body();
    if (body.empty()) {
      body = item->HTMLBody();
      body_part = TextPart::kHtmlBody;
    }
  });
  steps(2, [&] { subject = item->Subject(); });
  // The texts are lower-cased by the search (LowerCase cannot fail).
  steps(4, [&] { table = PreparedFor(s); });
  steps(5, [&] {
    auto it = table->categories.find(category);
    if (it == table->categories.end()) return;
    const PreparedPhraseTable::Category& phrases = it->second;
    // Copied out: a nested verdict in the yields below searches again.
    auto of_category = [category](const std::vector<PreparedPhraseTable::Hit>& hits) {
      auto [from, to] =
          std::equal_range(hits.begin(), hits.end(), PreparedPhraseTable::Hit{category, 0},
                           [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<uint32_t> places;
      for (auto h = from; h != to; ++h) places.push_back(h->second);
      return places;
    };
    const std::vector<uint32_t> in_body = of_category(table->Search(body, 0));
    const std::vector<uint32_t> in_subject = of_category(table->Search(subject, 1));
    // One hit: the addition, the observer, then the yield.
    auto hit = [&](uint32_t j, TextPart where) {
      sum = AddSingle(sum, phrases.scores[j]);
      if (observer != nullptr) {
        observer->OnPhraseHit({phrases.phrases[j], phrases.records[j], where, phrases.scores[j],
                               category, weight_factor});
      }
      s.env.loop.DoEvents();
    };
    // Walk the hits in table order, as a search of one phrase after the
    // other would find them: body first, then the subject, counted twice.
    auto b = in_body.begin();
    auto t = in_subject.begin();
    while (b != in_body.end() || t != in_subject.end()) {
      const uint32_t j = (t == in_subject.end() || (b != in_body.end() && *b <= *t)) ? *b : *t;
      if (b != in_body.end() && *b == j) {
        ++b;
        hit(j, body_part);
      }
      if (t != in_subject.end() && *t == j) {
        ++t;
        hit(j, TextPart::kSubject);
        hit(j, TextPart::kSubject);
      }
    }
  });
  failed = steps.ended();
  const float result = failed ? 0.0f : sum;
  if (observer != nullptr) observer->OnPhraseScore(category, result, failure ? &*failure : nullptr);
  return result;
}

}  // namespace

float GetPhraseScore(AddinState& s, host::Ref<host::MailItem> item, int16_t category,
                     VerdictObserver* observer) {
  bool failed = false;
  return ScorePhrases(s, item, category, observer, std::nullopt, failed);
}

Verdict JudgeMail(AddinState& s, host::Ref<host::MailItem> item, VerdictObserver* observer) {
  // Without the phrases every message would come out "not junk 0": no
  // verdict rather than a wrong one.
  if (s.PhraseTableUnusable) throw *s.PhraseTableUnusable;
  Verdict v;
  v.sender = CheckSender(s, item, observer);
  float total = static_cast<float>(v.sender);
  bool failed = false;  // set by each ScorePhrases for the category it scored
  auto report = [&](int16_t id, float phrase_score, std::optional<double> weight,
                    std::optional<double> factor, float score) {
    if (observer != nullptr) {
      observer->OnCategory({id, phrase_score, failed, weight, factor, score});
    }
  };

  v.CategoryScore[kFirstCategory] =
      ScorePhrases(s, item, kFirstCategory, observer, std::nullopt, failed);
  report(kFirstCategory, v.CategoryScore[kFirstCategory], std::nullopt, std::nullopt,
         v.CategoryScore[kFirstCategory]);
  float running = v.CategoryScore[kFirstCategory];
  for (size_t k = 0; k < kWeightedOrder.size(); ++k) {
    const int16_t id = kWeightedOrder[k];
    const double weight = GetWeight(s.env.settings, *WeightKeyOf(id));  // as the dialog shows it
    const double factor = (weight * 0.2) * 1.4;
    const float score = ScorePhrases(s, item, id, observer, factor, failed);
    v.CategoryScore[id] = ToSingle(static_cast<double>(score) * (weight * 0.2) * 1.4);
    report(id, score, weight, factor, v.CategoryScore[id]);
    if (id == kWeightedOrder.back()) break;  // Casino never counts for the early stop
    running = AddSingle(running, v.CategoryScore[id]);
    if (running >= kJunkThreshold) {
      if (observer != nullptr) {
        observer->OnEarlyStop(id, running, std::span(kWeightedOrder).subspan(k + 1));
      }
      break;
    }
  }
  v.category0 = ScorePhrases(s, item, kLastCategory, observer, std::nullopt, failed);
  report(kLastCategory, v.category0, std::nullopt, std::nullopt, v.category0);
  total = AddSingle(total, v.category0);
  for (int n = 1; n <= 8; ++n) total = AddSingle(total, v.CategoryScore[n]);
  v.total = total;
  v.junk = total >= kJunkThreshold;
  if (observer != nullptr) observer->OnTotal(v.total, v.junk);
  return v;
}

bool IsJunkMail(AddinState& s, host::Ref<host::MailItem> item, VerdictObserver* observer) {
  return JudgeMail(s, item, observer).junk;
}

}  // namespace qz
