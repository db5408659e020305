#include "learning/learner.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "engine/verdict.h"
#include "engine/verdict_observer.h"
#include "platform/text.h"
#include "store/learned_phrases.h"
#include "store/phrase_table.h"

namespace qz::learning {
namespace {

// What the learner needs of one verdict: its total, the sender lists' part,
// and every hit on a learned record.
class LearningObserver : public VerdictObserver {
 public:
  // With `table_phrases`, the hits on the table's other records count too.
  LearningObserver(int first_learned, bool table_phrases)
      : first_learned_(first_learned), table_phrases_(table_phrases) {}

  void OnSenderResult(int16_t result) override { sender = result; }
  void OnPhraseHit(const PhraseHit& hit) override {
    if (hit.record < first_learned_ && !table_phrases_) return;
    learned_hits.push_back({LowerCase(hit.phrase), hit.where == TextPart::kSubject ? 2 : 1});
  }
  void OnPhraseScore(int16_t /*category*/, float /*sum*/, const Failure* failure) override {
    if (failure != nullptr && !failed) failed = *failure;
  }
  void OnTotal(float t, bool /*junk*/) override { total = t; }

  int16_t sender = 0;
  float total = 0.0f;
  // The first failure a category's phrase score reported (in a box, scoring
  // it 0).
  std::optional<Failure> failed;
  // (phrase, 1 for a body hit, 2 for each of the two subject hits).
  std::vector<std::pair<std::string, int>> learned_hits;

 private:
  int first_learned_;
  bool table_phrases_;
};

double Sigmoid(double z) { return 1.0 / (1.0 + std::exp(-z)); }

// Changes are whole multiples of 2^-40 points and weights stay within 2^12
// points, so every sum of them is exact: taking a correction back restores
// the weights bit for bit, whatever corrections came and went meanwhile.
constexpr int kQuantumBits = 40;
constexpr double kWeightLimit = 4096.0;

double Quantised(double weight, double change) {
  if (!std::isfinite(change)) return 0.0;
  double q = std::ldexp(std::nearbyint(std::ldexp(change, kQuantumBits)), -kQuantumBits);
  if (weight + q > kWeightLimit) q = kWeightLimit - weight;
  if (weight + q < -kWeightLimit) q = -kWeightLimit - weight;
  return q;
}

// The message's features with their values, as the verdict counts them
// once each is a record: 1 when the body holds the phrase, 2 when the
// subject does, 3 when both do (a subject hit is added twice). The features
// are the learned phrases the verdict found (with the parts it found them
// in; they need not be candidates: "cheap watch" inside "cheap watches"),
// then the candidates of the texts the verdict reads, lower-cased as it
// does, but for those too common in normal mail.
struct MessageFeatures {
  std::string body;                                      // lower-cased
  std::string subject;                                   // lower-cased
  std::vector<std::pair<std::string_view, int>> values;  // views into the texts or the hits
};

void FeatureValues(host::MailItem& item, const CandidateLimits& limits, PhraseForm form,
                   size_t short_words, const PhraseSet& common,
                   const std::vector<std::pair<std::string, int>>& learned_hits,
                   MessageFeatures& out) {
  MessageTexts texts = TextsOf(item);
  out.body = std::move(texts.body);
  out.subject = std::move(texts.subject);
  auto& values = out.values;
  PhraseIndex seen;  // into values
  seen.Reserve(out.body.size() / 4 + 64);
  auto phrase_of = [&](uint32_t i) { return values[i].first; };
  for (const auto& [phrase, part] : learned_hits) {
    int64_t i = seen.Find(phrase, phrase_of);
    if (i < 0) {
      i = static_cast<int64_t>(values.size());
      seen.Add(static_cast<uint32_t>(i), phrase);
      values.push_back({phrase, 0});
    }
    values[static_cast<size_t>(i)].second |= part;
  }
  const FragmentGuard& guard = BuiltInFragmentGuard();
  auto candidates = [&](std::string_view text, std::string_view other, int part, int other_part) {
    ForEachCandidate(text, limits, [&](std::string_view c) {
      if (common.Contains(c)) return;
      std::string_view phrase = c;
      const bool short_word = c.size() < short_words && c.find(' ') == std::string_view::npos;
      if (form == PhraseForm::kWholeWords || short_word ||
          (form == PhraseForm::kGuarded && guard.FiresInsideWords(c))) {
        // This occurrence between blanks, or none.
        const size_t begin = static_cast<size_t>(c.data() - text.data());
        const size_t end = begin + c.size();
        if (begin == 0 || text[begin - 1] != ' ' || end >= text.size() || text[end] != ' ') {
          return;
        }
        phrase = text.substr(begin - 1, c.size() + 2);
      } else if (guard.FiresInsideWords(c)) {
        return;
      }
      if (seen.Find(phrase, phrase_of) >= 0) return;
      seen.Add(static_cast<uint32_t>(values.size()), phrase);
      values.push_back({phrase, part | (Occurs(phrase, other) ? other_part : 0)});
    });
  };
  candidates(out.body, out.subject, 1, 2);
  candidates(out.subject, out.body, 2, 1);
}

// FNV-1a over `text`, from `basis`, then mixed (splitmix64's finaliser).
uint64_t Hash64(std::string_view text, uint64_t basis) {
  uint64_t h = basis;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

std::string Hex128(std::string_view text) {
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx",
                static_cast<unsigned long long>(Hash64(text, 0xcbf29ce484222325ULL)),
                static_cast<unsigned long long>(Hash64(text, 0x84222325cbf29ce4ULL)));
  return std::string(out, 32);
}

}  // namespace

// A slot's place comes from its tag (the top 32 bits of the phrase's hash),
// which the slot keeps, so that growing hashes no phrase again.
uint64_t PhraseIndex::TagOf(std::string_view phrase) {
  return (std::hash<std::string_view>{}(phrase)*0x9e3779b97f4a7c15ULL) >> 32;
}

void PhraseIndex::Add(uint32_t number, std::string_view phrase) {
  if (2 * (size_ + 1) > slots_.size()) Grow(std::max<size_t>(1024, slots_.size() * 2));
  const uint64_t tag = TagOf(phrase);
  const size_t mask = slots_.size() - 1;
  size_t at = tag & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = tag << 32 | (uint64_t{number} + 1);
  ++size_;
}

void PhraseIndex::Reserve(size_t phrases) {
  size_t slots = 1024;
  while (slots < 2 * phrases) slots *= 2;
  if (slots > slots_.size()) Grow(slots);
}

void PhraseIndex::Grow(size_t slots) {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(slots, 0);
  const size_t mask = slots_.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    size_t at = (slot >> 32) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::string MessageKey(std::string_view message_id, std::string_view subject,
                       std::string_view body) {
  std::string_view id = TrimBlanks(message_id);
  if (!id.empty()) return "id-" + Hex128(id);
  std::string content;
  content.reserve(subject.size() + body.size() + 1);
  content.append(subject);
  content.push_back('\0');
  content.append(body);
  return "text-" + Hex128(content);
}

Learner::Learner(LearnerState state, LearnerOptions options)
    : state_(std::move(state)), options_(options) {
  if (state_.index.size() != state_.features.size()) {
    state_.index.clear();
    for (uint32_t i = 0; i < state_.features.size(); ++i) {
      state_.index.emplace(state_.features[i].phrase, i);
    }
  }
  index_.Reserve(state_.features.size());
  for (uint32_t i = 0; i < state_.features.size(); ++i) {
    // As in state_.index, the first of equal phrases is the one found.
    const std::string& phrase = state_.features[i].phrase;
    if (Known(phrase) < 0) index_.Add(i, phrase);
  }
  scores_.reserve(state_.features.size());
  sizes_.reserve(state_.features.size());
  for (const Feature& f : state_.features) {
    scores_.push_back(ScoreOf(f.weight));
    sizes_.push_back(SizeOf(f.weight));
    if (scores_.back() != 0.0f) ++scored_;
  }
  published_records_.resize(state_.features.size());
  changed_.resize((state_.features.size() + 63) / 64);
}

float Learner::ScoreOf(double weight) const {
  if (!(std::fabs(weight) >= options_.min_record_weight)) return 0.0f;
  return LearnedScore(weight);
}

int64_t Learner::Known(std::string_view phrase) const {
  return index_.Find(phrase,
                     [&](uint32_t i) -> const std::string& { return state_.features[i].phrase; });
}

uint32_t Learner::FeatureOf(std::string_view phrase) {
  const int64_t known = Known(phrase);
  if (known >= 0) return static_cast<uint32_t>(known);
  const auto i = static_cast<uint32_t>(state_.features.size());
  state_.index.emplace(std::string(phrase), i);
  index_.Add(i, phrase);
  state_.features.push_back({std::string(phrase), 0.0, 0, 0});
  scores_.push_back(0.0f);
  sizes_.push_back(0);
  published_records_.emplace_back();
  if (changed_.size() * 64 <= i) changed_.push_back(0);
  return i;
}

void Learner::Change(uint32_t feature, double weight) {
  state_.features[feature].weight = weight;
  const float score = ScoreOf(weight);
  scored_ = scored_ + (score != 0.0f) - (scores_[feature] != 0.0f);
  scores_[feature] = score;
  sizes_[feature] = SizeOf(weight);
  changed_[feature / 64] |= uint64_t{1} << (feature % 64);
}

void Learner::Apply(const Correction& correction) {
  for (const auto& [feature, delta] : correction.deltas) {
    if (feature >= state_.features.size()) continue;
    Feature& f = state_.features[feature];
    Change(feature, f.weight + delta);
    (correction.label == Label::kJunk ? f.junk_messages : f.normal_messages)++;
  }
}

void Learner::TakeBack(const Correction& correction) {
  for (const auto& [feature, delta] : correction.deltas) {
    if (feature >= state_.features.size()) continue;
    Feature& f = state_.features[feature];
    Change(feature, f.weight - delta);
    uint32_t& count = correction.label == Label::kJunk ? f.junk_messages : f.normal_messages;
    if (count > 0) --count;
  }
}

LearnOutcome Learner::Learn(AddinState& s, host::Ref<host::MailItem> item, Label label,
                            const std::string& key) {
  LearnOutcome outcome;
  auto known = state_.corrections.find(key);
  std::optional<Correction> taken_back;  // the other label's, until this one is learned
  if (known != state_.corrections.end()) {
    if (known->second.label == label) {
      outcome.known = true;
      return outcome;
    }
    taken_back = std::move(known->second);
    state_.corrections.erase(known);
    TakeBack(*taken_back);
    outcome.relabelled = true;
  }

  Verdict verdict;
  LearningObserver observer(0, false);
  try {
    if (taken_back) Publish(s);
    observer =
        LearningObserver(static_cast<int>(s.PhraseTable.size()) - s.LearnedCount + 1,
                         options_.table_phrases == LearnerOptions::TablePhrases::kAlways ||
                             (options_.table_phrases == LearnerOptions::TablePhrases::kNormalMail &&
                              label == Label::kNormal));
    verdict = JudgeMail(s, item, &observer);
    // A verdict with a category left out would teach what the message is
    // not; it fails as a thrown one does.
    if (observer.failed) throw *observer.failed;
  } catch (...) {
    // A verdict that fails loses no correction: the old label stays.
    if (taken_back) {
      Apply(*taken_back);
      state_.corrections.emplace(key, std::move(*taken_back));
      Publish(s);
    }
    throw;
  }

  Correction correction;
  correction.label = label;
  const double y = label == Label::kJunk ? 1.0 : -1.0;
  const double margin = static_cast<double>(verdict.total) - verdict.sender - kJunkThreshold;
  const double logit = margin / options_.temperature;
  if (y * logit < options_.thick_threshold) {
    MessageFeatures features;
    const PhraseSet& common =
        options_.common_phrases ? *options_.common_phrases : BuiltInCommonPhraseSet();
    PhraseForm form = options_.form;
    if (form == PhraseForm::kJunkWholeWords) {
      form = label == Label::kJunk ? PhraseForm::kWholeWords : PhraseForm::kSubstring;
    }
    FeatureValues(*item, options_.candidates, form,
                  static_cast<size_t>(std::max(0, options_.short_words)), common,
                  observer.learned_hits, features);
    const auto& values = features.values;
    if (!values.empty()) {
      const double g = options_.step * Sigmoid(-y * logit) /
                       std::pow(static_cast<double>(values.size()), options_.spread);
      correction.deltas.reserve(values.size());
      for (const auto& [phrase, value] : values) {
        const int64_t known = Known(phrase);
        const Feature* before = known >= 0 ? &state_.features[static_cast<size_t>(known)] : nullptr;
        const uint32_t learned_in =
            before != nullptr ? before->junk_messages + before->normal_messages : 0;
        const uint32_t junk_in = before != nullptr ? before->junk_messages : 0;
        double change = g * y * value;
        if (options_.count_decay > 0.0) {
          change /= std::pow(1.0 + learned_in, options_.count_decay);
        }
        const bool unborn =
            label == Label::kJunk && junk_in + 1 < static_cast<uint32_t>(options_.birth_messages);
        if (unborn) change = 0.0;
        // A change too small to count makes no new feature (but one still
        // being born is counted).
        if (before == nullptr && !unborn && Quantised(0.0, change) == 0.0) continue;
        const uint32_t i = before != nullptr ? static_cast<uint32_t>(known) : FeatureOf(phrase);
        Feature& f = state_.features[i];
        const double delta = Quantised(f.weight, change);
        Change(i, f.weight + delta);
        correction.deltas.push_back({i, delta});
        (label == Label::kJunk ? f.junk_messages : f.normal_messages)++;
        if (delta != 0.0) outcome.updated = true;
      }
      ++state_.updates;
    }
  }
  state_.corrections.emplace(key, std::move(correction));
  if (outcome.updated) Publish(s);
  return outcome;
}

bool Learner::Forget(AddinState& s, const std::string& key) {
  auto known = state_.corrections.find(key);
  if (known == state_.corrections.end()) return false;
  const bool changed = !known->second.deltas.empty();
  TakeBack(known->second);
  state_.corrections.erase(known);
  if (changed) Publish(s);
  return true;
}

// The bits of |weight|: for doubles that are not negative, their order as
// whole numbers is their order as numbers.
uint64_t Learner::SizeOf(double weight) {
  const double size = std::fabs(weight);
  uint64_t bits;
  std::memcpy(&bits, &size, sizeof bits);
  return bits;
}

bool Learner::Larger(uint32_t a, uint32_t b) const {
  return sizes_[a] != sizes_[b] ? sizes_[a] > sizes_[b] : a < b;
}

std::vector<uint32_t> Learner::Chosen() const {
  std::vector<uint32_t> chosen;
  chosen.reserve(scored_);
  for (uint32_t i = 0; i < scores_.size(); ++i) {
    if (scores_[i] != 0.0f) chosen.push_back(i);
  }
  return Capped(std::move(chosen));
}

std::vector<uint32_t> Learner::Capped(std::vector<uint32_t> chosen) const {
  const size_t cap = static_cast<size_t>(kLearnedRecordCap);
  if (chosen.size() <= cap) return chosen;
  // The cap largest by size, the lower index first among equals: the
  // sizes' top 16 bits say which are surely in, surely out, and which
  // group the last one kept is in; that group is sorted out exactly.
  std::vector<uint32_t> count(size_t{1} << 16, 0);
  for (uint32_t i : chosen) ++count[sizes_[i] >> 48];
  size_t above = 0;
  uint32_t group = static_cast<uint32_t>(count.size() - 1);
  while (above + count[group] < cap) above += count[group--];
  std::vector<uint32_t> members;
  for (uint32_t i : chosen) {
    if ((sizes_[i] >> 48) == group) members.push_back(i);
  }
  auto larger = [&](uint32_t a, uint32_t b) { return Larger(a, b); };
  const size_t wanted = cap - above;  // from the group, at least 1
  std::nth_element(members.begin(), members.begin() + (wanted - 1), members.end(), larger);
  const uint32_t last = members[wanted - 1];
  std::erase_if(chosen, [&](uint32_t i) {
    const uint64_t top = sizes_[i] >> 48;
    return top < group || (top == group && Larger(last, i));
  });
  return chosen;
}

// The features published last were the cap largest, down to
// published_last_ (as it was then); every other feature with a score was
// smaller. Those that did not change since are as they were, so when
// enough of the published ones and the changed ones still reach that
// size, the cap largest are among them alone.
std::vector<uint32_t> Learner::ChosenSincePublished() const {
  auto reaches = [&](uint32_t f) {
    return sizes_[f] != published_last_size_ ? sizes_[f] > published_last_size_
                                             : f <= published_last_;
  };
  std::vector<uint32_t> candidates;  // by index
  candidates.reserve(published_.size() + 1024);
  size_t reaching = 0;
  size_t r = 0;  // into published_
  auto keep_until = [&](uint32_t f) {
    for (; r < published_.size() && published_[r] < f; ++r) {
      candidates.push_back(published_[r]);
      ++reaching;
    }
  };
  for (size_t w = 0; w < changed_.size(); ++w) {
    for (uint64_t bits = changed_[w]; bits != 0; bits &= bits - 1) {
      const auto f = static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
      keep_until(f);
      if (r < published_.size() && published_[r] == f) ++r;
      if (scores_[f] == 0.0f) continue;
      candidates.push_back(f);
      if (reaches(f)) ++reaching;
    }
  }
  keep_until(std::numeric_limits<uint32_t>::max());
  if (reaching < static_cast<size_t>(kLearnedRecordCap)) return Chosen();
  return Capped(std::move(candidates));
}

int16_t Learner::CategoryOf(uint32_t feature) const {
  return static_cast<int16_t>(state_.features[feature].weight > 0 ? 8 : 0);
}

PhraseRecord Learner::RecordOf(uint32_t feature) const {
  return {state_.features[feature].phrase, scores_[feature], CategoryOf(feature)};
}

std::vector<PhraseRecord> Learner::Records() const {
  std::vector<PhraseRecord> records;
  for (uint32_t i : Chosen()) records.push_back(RecordOf(i));
  return records;
}

bool Learner::Published(const AddinState& s) const {
  return published_to_ == &s && published_table_version_ == s.PhraseTableVersion &&
         published_learned_version_ == s.LearnedPhrasesVersion;
}

void Learner::Publish(AddinState& s) {
  const size_t cap = static_cast<size_t>(kLearnedRecordCap);
  std::vector<uint32_t> now;  // the features that make records now
  std::vector<LearnedRecordChange> changes;
  std::vector<uint32_t> handed;  // the features whose records changes hand over
  auto hand = [&](uint32_t at, bool removes, uint32_t f) {
    changes.push_back({at, removes, RecordOf(f)});
    handed.push_back(f);
  };
  auto changed = [&](uint32_t f) { return (changed_[f / 64] >> (f % 64) & 1) != 0; };
  auto differs = [&](uint32_t f) {
    return published_records_[f] != std::pair<float, int16_t>(scores_[f], CategoryOf(f));
  };
  const bool whole = !Published(s);
  if (whole) {
    now = Chosen();
  } else if (!published_capped_ && scored_ <= cap) {
    // Every feature with a score makes a record, before and now: only the
    // changed ones can come, go or differ.
    now.reserve(scored_);
    size_t r = 0;  // into published_, the old positions
    for (size_t w = 0; w < changed_.size(); ++w) {
      for (uint64_t bits = changed_[w]; bits != 0; bits &= bits - 1) {
        const auto f = static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
        for (; r < published_.size() && published_[r] < f; ++r) now.push_back(published_[r]);
        const bool was = r < published_.size() && published_[r] == f;
        const bool is = scores_[f] != 0.0f;
        const auto at = static_cast<uint32_t>(r);
        if (was && is && differs(f)) hand(at, true, f);
        if (was && !is) changes.push_back({at, true, std::nullopt});
        if (!was && is) hand(at, false, f);
        if (is) now.push_back(f);
        if (was) ++r;
      }
    }
    now.insert(now.end(), published_.begin() + static_cast<std::ptrdiff_t>(r), published_.end());
  } else {
    // The cap chooses: records come and go that did not change.
    now = published_capped_ ? ChosenSincePublished() : Chosen();
    size_t r = 0;
    for (uint32_t f : now) {
      for (; r < published_.size() && published_[r] < f; ++r) {
        changes.push_back({static_cast<uint32_t>(r), true, std::nullopt});
      }
      const bool was = r < published_.size() && published_[r] == f;
      const auto at = static_cast<uint32_t>(r);
      if (!was) hand(at, false, f);
      if (was && changed(f) && differs(f)) hand(at, true, f);
      if (was) ++r;
    }
    for (; r < published_.size(); ++r) {
      changes.push_back({static_cast<uint32_t>(r), true, std::nullopt});
    }
  }
  try {
    if (whole) {
      std::vector<PhraseRecord> records;
      records.reserve(now.size());
      for (uint32_t f : now) records.push_back(RecordOf(f));
      SetLearnedPhrases(s, std::move(records));
      handed = now;
    } else {
      ChangeLearnedPhrases(s, std::move(changes));
    }
  } catch (...) {
    published_to_ = nullptr;  // s's records are not known: the next Publish hands them whole
    throw;
  }
  // Only the records of features in published_ are ever compared, and
  // those not handed over now are as they were.
  for (uint32_t f : handed) published_records_[f] = {scores_[f], CategoryOf(f)};
  published_ = std::move(now);
  published_capped_ = scored_ > published_.size();
  if (published_capped_) {
    // The smallest published: the last the cap kept.
    published_last_ = published_.front();
    for (uint32_t f : published_) {
      if (Larger(published_last_, f)) published_last_ = f;
    }
    published_last_size_ = sizes_[published_last_];
  }
  std::fill(changed_.begin(), changed_.end(), 0);
  published_to_ = &s;
  published_table_version_ = s.PhraseTableVersion;
  published_learned_version_ = s.LearnedPhrasesVersion;
}

}  // namespace qz::learning
