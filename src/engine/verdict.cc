#include "engine/verdict.h"

#include <algorithm>
#include <map>
#include <memory>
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

// One phrase table prepared for scoring: per category, its phrases lower-cased
// in one matcher, with their scores in table order. It copies what it needs,
// so a table replaced while a verdict yields does not change that verdict.
struct PreparedPhraseTable {
  struct Category {
    std::vector<float> scores;  // score of the category's j-th phrase in table order
    std::unique_ptr<PhraseMatcher> matcher;
  };
  uint64_t version = 0;
  const PhraseRecord* source = nullptr;
  size_t source_size = 0;
  std::map<int16_t, Category> categories;
};

namespace {

std::shared_ptr<const PreparedPhraseTable> Prepare(const AddinState& s) {
  auto prepared = std::make_shared<PreparedPhraseTable>();
  prepared->version = s.PhraseTableVersion;
  prepared->source = s.PhraseTable.data();
  prepared->source_size = s.PhraseTable.size();
  const size_t count =
      std::min(s.PhraseTable.size(), static_cast<size_t>(std::max<int16_t>(0, s.PhraseCount)));
  std::map<int16_t, std::vector<std::string>> phrases;
  for (size_t i = 0; i < count; ++i) {
    const PhraseRecord& record = s.PhraseTable[i];
    phrases[record.Category].push_back(LowerCase(record.Phrase));
    prepared->categories[record.Category].scores.push_back(record.Score);
  }
  for (auto& [id, category] : prepared->categories) {
    category.matcher = std::make_unique<PhraseMatcher>(phrases[id]);
  }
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

}  // namespace

float GetPhraseScore(AddinState& s, host::Ref<host::MailItem> item, int16_t category) {
  std::string body;
  std::string subject;
  // Held until the end: nested verdicts in the yields below may replace the
  // state's prepared table, never this one.
  std::shared_ptr<const PreparedPhraseTable> table;
  float sum = 0.0f;
  Steps steps(ReportAndEnd(s.env.ui, "GetPhraseScore"));
  steps(1, [&] {
    body = item->Body();
    if (body.empty()) body = item->HTMLBody();
  });
  steps(2, [&] { subject = item->Subject(); });
  steps(3, [&] {
    subject = LowerCase(subject);
    body = LowerCase(body);
  });
  steps(4, [&] { table = PreparedFor(s); });
  steps(5, [&] {
    auto it = table->categories.find(category);
    if (it == table->categories.end()) return;
    const PreparedPhraseTable::Category& phrases = it->second;
    std::vector<uint32_t> in_body;
    std::vector<uint32_t> in_subject;
    phrases.matcher->Find(body, in_body);
    phrases.matcher->Find(subject, in_subject);
    std::sort(in_body.begin(), in_body.end());
    std::sort(in_subject.begin(), in_subject.end());
    // Walk the hits in table order, as a search of one phrase after the
    // other would find them: body first, then the subject, counted twice.
    auto b = in_body.begin();
    auto t = in_subject.begin();
    while (b != in_body.end() || t != in_subject.end()) {
      const uint32_t j = (t == in_subject.end() || (b != in_body.end() && *b <= *t)) ? *b : *t;
      const float score = phrases.scores[j];
      if (b != in_body.end() && *b == j) {
        ++b;
        sum = AddSingle(sum, score);
        s.env.loop.DoEvents();
      }
      if (t != in_subject.end() && *t == j) {
        ++t;
        sum = AddSingle(sum, score);
        s.env.loop.DoEvents();
        sum = AddSingle(sum, score);
        s.env.loop.DoEvents();
      }
    }
  });
  return steps.ended() ? 0.0f : sum;
}

Verdict JudgeMail(AddinState& s, host::Ref<host::MailItem> item) {
  Verdict v;
  v.sender = CheckSender(s, item);
  float total = static_cast<float>(v.sender);
  v.CategoryScore[kFirstCategory] = GetPhraseScore(s, item, kFirstCategory);
  float running = v.CategoryScore[kFirstCategory];
  for (int16_t id : kWeightedOrder) {
    const double weight = GetWeight(s.env.settings, *WeightKeyOf(id));
    const float score = GetPhraseScore(s, item, id);
    v.CategoryScore[id] = ToSingle(static_cast<double>(score) * (weight * 0.2) * 1.4);
    if (id == kWeightedOrder.back()) break;  // Casino never counts for the early stop
    running = AddSingle(running, v.CategoryScore[id]);
    if (running >= kJunkThreshold) break;
  }
  v.category0 = GetPhraseScore(s, item, kLastCategory);
  total = AddSingle(total, v.category0);
  for (int n = 1; n <= 8; ++n) total = AddSingle(total, v.CategoryScore[n]);
  v.total = total;
  v.junk = total >= kJunkThreshold;
  return v;
}

bool IsJunkMail(AddinState& s, host::Ref<host::MailItem> item) { return JudgeMail(s, item).junk; }

}  // namespace qz
