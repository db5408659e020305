#include "learning/learner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
  explicit LearningObserver(int first_learned) : first_learned_(first_learned) {}

  void OnSenderResult(int16_t result) override { sender = result; }
  void OnPhraseHit(const PhraseHit& hit) override {
    if (hit.record < first_learned_) return;
    learned_hits.push_back({std::string(hit.phrase), hit.where == TextPart::kSubject ? 2 : 1});
  }
  void OnPhraseScore(int16_t /*category*/, float /*sum*/, const Failure* failure) override {
    if (failure != nullptr) failed = true;
  }
  void OnTotal(float t, bool /*junk*/) override { total = t; }

  int16_t sender = 0;
  float total = 0.0f;
  bool failed = false;
  // (phrase, 1 for a body hit, 2 for each of the two subject hits).
  std::vector<std::pair<std::string, int>> learned_hits;

 private:
  int first_learned_;
};

double Sigmoid(double z) { return 1.0 / (1.0 + std::exp(-z)); }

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
  scores_.reserve(state_.features.size());
  for (const Feature& f : state_.features) scores_.push_back(ScoreOf(f.weight));
}

float Learner::ScoreOf(double weight) const {
  if (!(std::fabs(weight) >= options_.min_record_weight)) return 0.0f;
  return ScoreOfLearnedText(LearnedScoreText(weight));
}

uint32_t Learner::FeatureOf(std::string_view phrase) {
  std::string key(phrase);
  auto [it, added] = state_.index.try_emplace(key, static_cast<uint32_t>(state_.features.size()));
  if (added) {
    state_.features.push_back({std::move(key), 0.0, 0, 0});
    scores_.push_back(0.0f);
  }
  return it->second;
}

void Learner::Change(uint32_t feature, double weight) {
  state_.features[feature].weight = weight;
  scores_[feature] = ScoreOf(weight);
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
  if (known != state_.corrections.end()) {
    if (known->second.label == label) {
      outcome.known = true;
      outcome.total = JudgeMail(s, item).total;
      return outcome;
    }
    TakeBack(known->second);
    state_.corrections.erase(known);
    outcome.relabelled = true;
    SetLearnedPhrases(s, Records());
  }

  const int first_learned = static_cast<int>(s.PhraseTable.size()) - s.LearnedCount + 1;
  LearningObserver observer(first_learned);
  const Verdict verdict = JudgeMail(s, item, &observer);
  outcome.total = verdict.total;

  Correction correction;
  correction.label = label;
  const double y = label == Label::kJunk ? 1.0 : -1.0;
  const double margin = static_cast<double>(verdict.total) - verdict.sender - kJunkThreshold;
  const double logit = margin / options_.temperature;
  if (!observer.failed && y * logit < options_.thick_threshold) {
    // The message's features: its candidates, then the learned phrases the
    // verdict found, each with the verdict's count.
    std::string body = item->Body();
    if (body.empty()) body = item->HTMLBody();
    const std::string lower_body = LowerCase(body);
    const std::string lower_subject = LowerCase(item->Subject());
    std::unordered_map<std::string_view, size_t> seen;
    std::vector<std::pair<std::string_view, int>> values;
    auto add = [&](std::string_view phrase, int part) {
      auto [it, added] = seen.try_emplace(phrase, values.size());
      if (added) values.push_back({phrase, 0});
      values[it->second].second |= part;
    };
    const FragmentGuard& guard = BuiltInFragmentGuard();
    const PhraseSet& common =
        options_.common_phrases ? *options_.common_phrases : BuiltInCommonPhraseSet();
    auto candidates = [&](const std::string& text, int part) {
      ForEachCandidate(text, options_.candidates, [&](std::string_view c) {
        if (!guard.FiresInsideWords(c) && !common.Contains(c)) add(c, part);
      });
    };
    candidates(lower_body, 1);
    candidates(lower_subject, 2);
    // The verdict's count overrides: a learned phrase may be found where it
    // is no candidate (inside a longer word).
    std::unordered_map<std::string_view, int> hit_values;
    for (const auto& [phrase, part] : observer.learned_hits) hit_values[phrase] |= part;
    for (const auto& [phrase, part] : observer.learned_hits) {
      auto [it, added] = seen.try_emplace(phrase, values.size());
      if (added) values.push_back({phrase, 0});
      values[it->second].second = hit_values[phrase];
    }
    if (!values.empty()) {
      const double g =
          options_.step * Sigmoid(-y * logit) / std::sqrt(static_cast<double>(values.size()));
      correction.deltas.reserve(values.size());
      for (const auto& [phrase, value] : values) {
        const uint32_t i = FeatureOf(phrase);
        Feature& f = state_.features[i];
        const double before = f.weight;
        Change(i, before + g * y * value);
        correction.deltas.push_back({i, f.weight - before});
        (label == Label::kJunk ? f.junk_messages : f.normal_messages)++;
      }
      ++state_.updates;
      outcome.updated = true;
    }
  }
  state_.corrections.emplace(key, std::move(correction));
  if (outcome.updated) SetLearnedPhrases(s, Records());
  return outcome;
}

bool Learner::Forget(AddinState& s, const std::string& key) {
  auto known = state_.corrections.find(key);
  if (known == state_.corrections.end()) return false;
  const bool changed = !known->second.deltas.empty();
  TakeBack(known->second);
  state_.corrections.erase(known);
  if (changed) SetLearnedPhrases(s, Records());
  return true;
}

std::vector<PhraseRecord> Learner::Records() const {
  std::vector<uint32_t> chosen;
  for (uint32_t i = 0; i < scores_.size(); ++i) {
    if (scores_[i] != 0.0f) chosen.push_back(i);
  }
  if (chosen.size() > static_cast<size_t>(kLearnedRecordCap)) {
    auto larger = [&](uint32_t a, uint32_t b) {
      const double wa = std::fabs(state_.features[a].weight);
      const double wb = std::fabs(state_.features[b].weight);
      return wa != wb ? wa > wb : a < b;
    };
    std::nth_element(chosen.begin(), chosen.begin() + kLearnedRecordCap, chosen.end(), larger);
    chosen.resize(kLearnedRecordCap);
    std::sort(chosen.begin(), chosen.end());
  }
  std::vector<PhraseRecord> records;
  records.reserve(chosen.size());
  for (uint32_t i : chosen) {
    const Feature& f = state_.features[i];
    records.push_back({f.phrase, scores_[i], static_cast<int16_t>(f.weight > 0 ? 8 : 0)});
  }
  return records;
}

}  // namespace qz::learning
