#include "engine/verdict.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/engine_state.h"
#include "engine/phrase_matcher.h"
#include "engine/sender_check.h"
#include "platform/number.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "store/categories.h"
#include "store/settings_keys.h"

namespace qz {

// The learned phrases' texts in one matcher, immutable once built and shared
// by the preparations that follow, so that a changed weight or a few new
// phrases do not rebuild it.
struct LearnedPatterns {
  std::vector<std::string> phrases;               // as the table holds them
  std::unordered_map<std::string, uint32_t> ids;  // phrase -> position in phrases
  std::unique_ptr<LazyPhraseMatcher> matcher;     // over the lower-cased phrases

  explicit LearnedPatterns(std::vector<std::string> texts) : phrases(std::move(texts)) {
    std::vector<std::string> lower;
    lower.reserve(phrases.size());
    for (uint32_t i = 0; i < phrases.size(); ++i) {
      ids.emplace(phrases[i], i);
      lower.push_back(LowerCase(phrases[i]));
    }
    matcher = std::make_unique<LazyPhraseMatcher>(std::move(lower));
  }
};

// A phrase found: its category and its place in that category's list (or,
// for a learned record, in the learned tail).
using Hit = std::pair<int16_t, uint32_t>;

// The last search of one text, kept: a verdict searches the same subject and
// body once per category.
struct LastSearch {
  bool valid = false;
  std::string text;
  std::vector<Hit> hits;
};

// The learned records at the end of the table: their texts in a large
// matcher rebuilt now and then and a small one of the texts added since,
// with the records' categories and scores beside them.
struct LearnedTail {
  std::shared_ptr<const LearnedPatterns> large;
  std::shared_ptr<const LearnedPatterns> recent;
  std::vector<int16_t> categories;  // the k-th record's category, in table order
  std::vector<float> scores;        // its score
  std::vector<uint32_t> patterns;   // its text: into large, then recent
  size_t live_large = 0;            // records whose text is in large
  // The records of pattern p: pattern_records[pattern_first[p], pattern_first[p + 1]),
  // ascending.
  std::vector<uint32_t> pattern_first;
  std::vector<uint32_t> pattern_records;

  size_t large_size() const { return large ? large->phrases.size() : 0; }
  size_t recent_size() const { return recent ? recent->phrases.size() : 0; }
  std::string_view pattern_phrase(uint32_t p) const {
    const size_t n = large_size();
    return p < n ? large->phrases[p] : recent->phrases[p - n];
  }

  // The records found in `text` (not yet lower-cased) as (category, k),
  // sorted; the last search of each `slot` (0 body, 1 subject) is kept. The
  // result is valid until the next Search.
  const std::vector<Hit>& Search(const std::string& text, int slot) const {
    LastSearch& last = last_[slot];
    if (last.valid && last.text == text) return last.hits;
    const std::string lower = LowerCase(text);
    std::vector<uint32_t> found;
    if (large) large->matcher->Find(lower, found);
    const size_t from_large = found.size();
    if (recent) recent->matcher->Find(lower, found);
    last.hits.clear();
    for (size_t i = 0; i < found.size(); ++i) {
      const uint32_t p = i < from_large ? found[i] : found[i] + static_cast<uint32_t>(large_size());
      for (uint32_t r = pattern_first[p]; r < pattern_first[p + 1]; ++r) {
        const uint32_t k = pattern_records[r];
        last.hits.emplace_back(categories[k], k);
      }
    }
    std::sort(last.hits.begin(), last.hits.end());
    last.text = text;
    last.valid = true;
    return last.hits;
  }

 private:
  mutable LastSearch last_[2];
};

// The places of `category`'s hits among `hits` (sorted), copied out: a
// nested verdict in the yields that follow searches again.
std::vector<uint32_t> PlacesOf(const std::vector<Hit>& hits, int16_t category) {
  auto [from, to] = std::equal_range(hits.begin(), hits.end(), Hit{category, 0},
                                     [](const Hit& a, const Hit& b) { return a.first < b.first; });
  std::vector<uint32_t> places;
  for (auto h = from; h != to; ++h) places.push_back(h->second);
  return places;
}

// The built-in and custom records prepared for scoring: per category, their
// phrases with their scores in table order, and one matcher over every
// phrase lower-cased. Immutable but for the last search it remembers, and
// shared by the preparations that follow while only the learned records
// change.
struct PreparedBase {
  struct Category {
    std::vector<float> scores;         // score of the category's j-th phrase in table order
    std::vector<int> records;          // its position in the table, from 1
    std::vector<std::string> phrases;  // its text as the table holds it
  };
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

  std::map<int16_t, Category> categories;
  std::unique_ptr<LazyPhraseMatcher> matcher;
  std::vector<Hit> hit_of;  // of the matcher's pattern p

 private:
  mutable LastSearch last_[2];
};

// One phrase table prepared for scoring: the built-in and custom records,
// and the learned records at the end of the table apart, so that a change of
// them keeps the rest. It copies (or shares, immutable)
// what it needs, so a table replaced while a verdict yields does not change
// that verdict.
struct PreparedPhraseTable {
  uint64_t version = 0;
  uint64_t learned_version = 0;
  const PhraseRecord* source = nullptr;
  size_t source_size = 0;
  std::shared_ptr<const PreparedBase> base;
  int first_learned = 0;       // record number of the learned tail's first record
  bool learned_whole = false;  // the tail ends the table (none left beyond PhraseCount)
  LearnedTail learned;
};

namespace {

// The learned tail starts after the built-in and custom records; only the
// first PhraseCount records of the table count.
struct TableParts {
  size_t base = 0;           // records [0, base)
  size_t learned_begin = 0;  // learned records [learned_begin, end)
  size_t end = 0;
};

TableParts PartsOf(const AddinState& s) {
  TableParts parts;
  parts.end =
      std::min(s.PhraseTable.size(), static_cast<size_t>(std::max<int16_t>(0, s.PhraseCount)));
  const size_t learned =
      std::min(s.PhraseTable.size(), static_cast<size_t>(std::max<int16_t>(0, s.LearnedCount)));
  parts.learned_begin = std::min(parts.end, s.PhraseTable.size() - learned);
  parts.base = parts.learned_begin;
  return parts;
}

std::shared_ptr<const PreparedBase> PrepareBase(const AddinState& s, size_t count) {
  auto prepared = std::make_shared<PreparedBase>();
  std::vector<std::string> patterns;
  patterns.reserve(count);
  prepared->hit_of.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const PhraseRecord& record = s.PhraseTable[i];
    PreparedBase::Category& category = prepared->categories[record.Category];
    patterns.push_back(LowerCase(record.Phrase));
    prepared->hit_of.emplace_back(record.Category, static_cast<uint32_t>(category.scores.size()));
    category.scores.push_back(record.Score);
    category.records.push_back(static_cast<int>(i + 1));
    category.phrases.push_back(record.Phrase);
  }
  prepared->matcher = std::make_unique<LazyPhraseMatcher>(std::move(patterns));
  return prepared;
}

// Texts not in the large matcher go to the recent one; once it holds more
// than this share of the large one's (and at least kRecentMinimum), both are
// merged into a new large one.
constexpr size_t kRecentMinimum = 512;
constexpr size_t kRecentShare = 4;  // recent > large / kRecentShare: merge

// Gives each learned record the pattern of its text: one of the matchers'
// (reused), or a new text numbered from 0 in `added` until the matchers
// are made.
struct TailPatterns {
  explicit TailPatterns(LearnedTail& tail) : prepared(tail) {}

  void Place(size_t k, const std::string& phrase) {
    uint32_t& pattern = prepared.patterns[k];
    if (prepared.large) {
      auto it = prepared.large->ids.find(phrase);
      if (it != prepared.large->ids.end()) {
        pattern = it->second;
        ++live_large;
        return;
      }
    }
    if (prepared.recent) {
      auto it = prepared.recent->ids.find(phrase);
      if (it != prepared.recent->ids.end()) {
        pattern = static_cast<uint32_t>(prepared.large_size() + it->second);
        return;
      }
    }
    auto [it, fresh] = added_ids.try_emplace(phrase, static_cast<uint32_t>(added.size()));
    if (fresh) added.push_back(phrase);
    pattern = it->second;  // into `added` for now
    pending.push_back(k);
  }
  // A record whose pattern is known.
  void Keep(size_t k, uint32_t pattern) {
    prepared.patterns[k] = pattern;
    if (pattern < prepared.large_size()) ++live_large;
  }

  LearnedTail& prepared;
  std::vector<std::string> added;
  std::unordered_map<std::string_view, uint32_t> added_ids;
  std::vector<size_t> pending;  // records whose text is new
  size_t live_large = 0;        // records whose text is in the large matcher
};

// Makes the matchers of the new texts (or, when the large matcher holds
// too few live texts or the recent one too many, one large matcher of all
// the texts of `tail`) and the index from patterns to records.
void FinishLearnedTail(std::span<const PhraseRecord> tail, TailPatterns& placed) {
  LearnedTail& prepared = placed.prepared;
  const size_t count = tail.size();
  const size_t large = prepared.large_size();
  const bool merge = prepared.recent_size() + placed.added.size() >
                         std::max(kRecentMinimum, large / kRecentShare) ||
                     (large > kRecentMinimum && 2 * placed.live_large < large);
  if (merge) {
    // One large matcher of the texts the tail holds now, in table order.
    std::vector<std::string> texts;
    std::unordered_map<std::string_view, uint32_t> ids;
    for (size_t k = 0; k < count; ++k) {
      const std::string& phrase = tail[k].Phrase;
      auto [it, fresh] = ids.try_emplace(phrase, static_cast<uint32_t>(texts.size()));
      if (fresh) texts.push_back(phrase);
      prepared.patterns[k] = it->second;
    }
    prepared.large = count == 0 ? nullptr : std::make_shared<LearnedPatterns>(std::move(texts));
    prepared.recent = nullptr;
    placed.live_large = count;
  } else if (!placed.added.empty()) {
    std::vector<std::string> texts;
    if (prepared.recent) texts = prepared.recent->phrases;
    const uint32_t offset = static_cast<uint32_t>(large + texts.size());
    for (std::string& t : placed.added) texts.push_back(std::move(t));
    prepared.recent = std::make_shared<LearnedPatterns>(std::move(texts));
    for (size_t k : placed.pending) prepared.patterns[k] += offset;
  }
  prepared.live_large = placed.live_large;
  // The records of each pattern, in table order.
  const size_t patterns = prepared.large_size() + prepared.recent_size();
  prepared.pattern_first.assign(patterns + 1, 0);
  for (uint32_t p : prepared.patterns) ++prepared.pattern_first[p + 1];
  for (size_t p = 0; p < patterns; ++p) prepared.pattern_first[p + 1] += prepared.pattern_first[p];
  prepared.pattern_records.resize(count);
  std::vector<uint32_t> next(prepared.pattern_first.begin(), prepared.pattern_first.end() - 1);
  for (uint32_t k = 0; k < count; ++k) prepared.pattern_records[next[prepared.patterns[k]]++] = k;
}

// The learned records `tail` (in table order), reusing the matchers of
// `previous` (null: none).
void PrepareLearnedTail(std::span<const PhraseRecord> tail, const LearnedTail* previous,
                        LearnedTail& prepared) {
  if (previous != nullptr) {
    prepared.large = previous->large;
    prepared.recent = previous->recent;
  }
  const size_t count = tail.size();
  prepared.categories.resize(count);
  prepared.scores.resize(count);
  prepared.patterns.resize(count);
  TailPatterns placed(prepared);
  // Most records are where they were, give or take a few that came or went:
  // compared with the previous records near that place first, looked up
  // only when that fails.
  const size_t before = previous != nullptr ? previous->patterns.size() : 0;
  size_t j = 0;  // the previous record to compare next
  auto was_there = [&](size_t k, const std::string& phrase) {
    for (size_t d = 0; d < 3 && j + d < before; ++d) {
      if (previous->pattern_phrase(previous->patterns[j + d]) == phrase) {
        placed.Keep(k, previous->patterns[j + d]);
        j += d + 1;
        return true;
      }
    }
    return false;
  };
  for (size_t k = 0; k < count; ++k) {
    const PhraseRecord& record = tail[k];
    prepared.categories[k] = record.Category;
    prepared.scores[k] = record.Score;
    if (!was_there(k, record.Phrase)) placed.Place(k, record.Phrase);
  }
  FinishLearnedTail(tail, placed);
}

// The learned records `tail`, which `changes` made of those `previous` was
// prepared for: the records between the changes are taken over as they are.
void ChangeLearnedTail(std::span<const PhraseRecord> tail, const LearnedTail& previous,
                       const std::vector<LearnedRecordChange>& changes, LearnedTail& prepared) {
  prepared.large = previous.large;
  prepared.recent = previous.recent;
  const size_t count = tail.size();
  const size_t before = previous.patterns.size();
  prepared.categories.reserve(count);
  prepared.scores.reserve(count);
  prepared.patterns.reserve(count);
  TailPatterns placed(prepared);
  placed.live_large = previous.live_large;
  size_t next = 0;  // the previous record to take over next
  auto keep_until = [&](size_t position) {
    auto take = [&](const auto& from, auto& to) {
      to.insert(to.end(), from.begin() + next, from.begin() + position);
    };
    take(previous.categories, prepared.categories);
    take(previous.scores, prepared.scores);
    take(previous.patterns, prepared.patterns);
    next = position;
  };
  for (const LearnedRecordChange& c : changes) {
    keep_until(c.position);
    std::optional<uint32_t> gone;  // the pattern of the record removed
    if (c.removes) {
      gone = previous.patterns[next++];
      if (*gone < previous.large_size()) --placed.live_large;
    }
    if (!c.record) continue;
    const size_t k = prepared.patterns.size();
    const PhraseRecord& record = tail[k];
    prepared.categories.push_back(record.Category);
    prepared.scores.push_back(record.Score);
    prepared.patterns.push_back(0);
    if (gone && previous.pattern_phrase(*gone) == record.Phrase) {
      placed.Keep(k, *gone);
    } else {
      placed.Place(k, record.Phrase);
    }
  }
  keep_until(before);
  FinishLearnedTail(tail, placed);
}

// Whether `changes` (valid for the table they were made on) turn a tail of
// `before` records into one of `after`.
bool ChangesFit(const std::vector<LearnedRecordChange>& changes, size_t before, size_t after) {
  size_t size = before;
  for (const LearnedRecordChange& c : changes) {
    if (c.position > before || (c.removes && c.position >= before)) return false;
    size = size - (c.removes ? 1 : 0) + (c.record ? 1 : 0);
  }
  return size == after;
}

// The learned part of `prepared` for the records [begin, end) of s's table,
// reusing the matchers of `previous` (null: none), and taking only s's
// last learned changes into it when they are what came since `previous`.
void PrepareLearned(const AddinState& s, size_t begin, size_t end,
                    const PreparedPhraseTable* previous, PreparedPhraseTable& prepared) {
  prepared.first_learned = static_cast<int>(begin + 1);
  prepared.learned_whole = end == s.PhraseTable.size();
  const std::span<const PhraseRecord> tail(s.PhraseTable.data() + begin, end - begin);
  if (previous != nullptr && previous->learned_whole && prepared.learned_whole &&
      s.LearnedChangesTo == s.LearnedPhrasesVersion &&
      previous->learned_version + 1 == s.LearnedPhrasesVersion &&
      ChangesFit(s.LearnedChanges, previous->learned.patterns.size(), tail.size())) {
    ChangeLearnedTail(tail, previous->learned, s.LearnedChanges, prepared.learned);
    return;
  }
  PrepareLearnedTail(tail, previous != nullptr ? &previous->learned : nullptr, prepared.learned);
}

std::shared_ptr<const PreparedPhraseTable> Prepare(const AddinState& s,
                                                   const PreparedPhraseTable* previous) {
  auto prepared = std::make_shared<PreparedPhraseTable>();
  prepared->version = s.PhraseTableVersion;
  prepared->learned_version = s.LearnedPhrasesVersion;
  prepared->source = s.PhraseTable.data();
  prepared->source_size = s.PhraseTable.size();
  const TableParts parts = PartsOf(s);
  // The built-in and custom part is kept when only the learned records
  // changed (SetLearnedPhrases keeps the records before them).
  prepared->base = previous != nullptr ? previous->base : PrepareBase(s, parts.base);
  PrepareLearned(s, parts.learned_begin, parts.end, previous, *prepared);
  return prepared;
}

// The prepared form of the current table, prepared once per table and
// brought up to date when only its learned records changed.
std::shared_ptr<const PreparedPhraseTable> PreparedFor(AddinState& s) {
  std::shared_ptr<const PreparedPhraseTable>& p = EngineOf(s).prepared;
  if (p && p->version == s.PhraseTableVersion && p->learned_version == s.LearnedPhrasesVersion &&
      p->source == s.PhraseTable.data() && p->source_size == s.PhraseTable.size()) {
    return p;
  }
  const bool learned_only =
      p && p->version == s.PhraseTableVersion && p->learned_version != s.LearnedPhrasesVersion;
  p = Prepare(s, learned_only ? p.get() : nullptr);
  return p;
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
    // One hit: the addition, the observer, then the yield.
    auto hit = [&](float score, std::string_view phrase, int record, TextPart where) {
      sum = AddSingle(sum, score);
      if (observer != nullptr) {
        observer->OnPhraseHit({phrase, record, where, score, category, weight_factor});
      }
      s.env.loop.DoEvents();
    };
    // Walk the hits (ascending) in table order, as a search of one phrase
    // after the other would find them: body first, then the subject, counted
    // twice.
    auto walk = [&](const std::vector<uint32_t>& in_body, const std::vector<uint32_t>& in_subject,
                    const auto& one) {
      auto b = in_body.begin();
      auto t = in_subject.begin();
      while (b != in_body.end() || t != in_subject.end()) {
        const uint32_t j = (t == in_subject.end() || (b != in_body.end() && *b <= *t)) ? *b : *t;
        if (b != in_body.end() && *b == j) {
          ++b;
          one(j, body_part);
        }
        if (t != in_subject.end() && *t == j) {
          ++t;
          one(j, TextPart::kSubject);
          one(j, TextPart::kSubject);
        }
      }
    };
    const PreparedBase& base = *table->base;
    auto it = base.categories.find(category);
    if (it != base.categories.end()) {
      const PreparedBase::Category& phrases = it->second;
      const std::vector<uint32_t> in_body = PlacesOf(base.Search(body, 0), category);
      const std::vector<uint32_t> in_subject = PlacesOf(base.Search(subject, 1), category);
      walk(in_body, in_subject, [&](uint32_t j, TextPart where) {
        hit(phrases.scores[j], phrases.phrases[j], phrases.records[j], where);
      });
    }
    // The learned records come after all others in the table.
    const LearnedTail& tail = table->learned;
    if (tail.patterns.empty()) return;
    const std::vector<uint32_t> in_body = PlacesOf(tail.Search(body, 0), category);
    const std::vector<uint32_t> in_subject = PlacesOf(tail.Search(subject, 1), category);
    walk(in_body, in_subject, [&](uint32_t k, TextPart where) {
      hit(tail.scores[k], tail.pattern_phrase(tail.patterns[k]),
          table->first_learned + static_cast<int>(k), where);
    });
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
