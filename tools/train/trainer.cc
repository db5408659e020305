// The trainer's pipeline:
//  1. candidates: every run of whole tokens in every subject and body,
//     counted once per message, kept when it occurs in enough spam (or
//     enough normal mail) and does not fire inside ordinary words;
//  2. features: each candidate's real occurrences, found by substring search
//     as the verdict searches (a candidate cut from one message also occurs
//     inside longer tokens of others), counted 1 for the body and 2 for the
//     subject; candidates with identical occurrences keep the most readable;
//  3. a sparse logistic model over those counts, spam phrases with positive
//     weights and normal-mail phrases (category 0) with negative ones;
//  4. scaling: the model's junk logit becomes the verdict's 3.0, the points
//     of a weighted phrase are divided by the first-run factor 1.4.
#include "trainer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "engine/phrase_matcher.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::train {
namespace {

struct Counts {
  int32_t spam = 0;
  int32_t ham = 0;
  // The fewer of a side's messages in the earlier and in the later half.
  std::array<int32_t, 2> spam_half{}, ham_half{};
  int32_t SpamInBothHalves() const { return std::min(spam_half[0], spam_half[1]); }
  int32_t HamInBothHalves() const { return std::min(ham_half[0], ham_half[1]); }
  void Add(bool spam, bool late) {
    (spam ? this->spam : ham)++;
    (spam ? spam_half : ham_half)[late ? 1 : 0]++;
  }
};

// More readable first: fewer bytes, then alphabetical.
bool MoreReadable(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool IsPrintableAscii(std::string_view s) {
  for (char c : s) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// A year ("1999", "2002") dates a message; it says nothing about spam.
bool HasYear(std::string_view s) {
  for (size_t i = 0; i + 4 <= s.size(); ++i) {
    bool starts = i == 0 || !std::isdigit(static_cast<unsigned char>(s[i - 1]));
    bool ends = i + 4 == s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 4]));
    if (!starts || !ends) continue;
    std::string_view y = s.substr(i, 4);
    if ((y.substr(0, 2) == "19" || y.substr(0, 2) == "20") &&
        std::isdigit(static_cast<unsigned char>(y[2])) &&
        std::isdigit(static_cast<unsigned char>(y[3]))) {
      return true;
    }
  }
  return false;
}

// Signs of normal mail are language: markup and addresses would teach the
// table which newsletters the corpus subscribed to.
bool IsPlainLanguage(std::string_view s) {
  bool letter = false;
  for (char c : s) {
    if (std::strchr("<>=\"&#/\\@%{}[]|^~`*+_", c)) return false;
    letter = letter || std::isalpha(static_cast<unsigned char>(c));
  }
  return letter;
}

// True when `s` occurs inside one of `words` without being all of it, or the
// word with an inflection ("discount" in "discounted" is the same word).
bool InsideAny(std::string_view s, const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w.size() <= s.size()) continue;
    for (size_t at = w.find(s); at != std::string::npos; at = w.find(s, at + 1)) {
      if (at > 0 || !IsInflection(std::string_view(w).substr(s.size()))) return true;
    }
  }
  return false;
}

bool ContainsAny(std::string_view s, const std::vector<std::string>& terms) {
  for (const std::string& t : terms) {
    if (s.find(t) != std::string_view::npos) return true;
  }
  return false;
}

std::vector<std::string> OrdinaryWords(const std::vector<Sample>& samples, int min_messages) {
  std::unordered_map<std::string_view, int32_t> df;
  for (const Sample& s : samples) {
    if (s.spam) continue;
    std::vector<std::string_view> words = Words(s.body);
    for (std::string_view w : Words(s.subject)) words.push_back(w);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (std::string_view w : words) ++df[w];
  }
  std::vector<std::string> out;
  for (const auto& [w, n] : df) {
    if (n >= min_messages) out.emplace_back(w);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<int32_t> Campaigns(const std::vector<Sample>& samples, double similarity) {
  // Each spam message's distinct words, as sorted ids.
  std::unordered_map<std::string_view, int32_t> ids;
  std::vector<size_t> spam;
  std::vector<std::vector<int32_t>> words;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (!samples[i].spam) continue;
    spam.push_back(i);
    std::vector<int32_t> w;
    for (const std::string* text : {&samples[i].body, &samples[i].subject}) {
      for (std::string_view t : Words(*text)) {
        w.push_back(ids.emplace(t, static_cast<int32_t>(ids.size())).first->second);
      }
    }
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    words.push_back(std::move(w));
  }
  std::vector<size_t> parent(spam.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto root = [&](size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  // Every pair is compared: quadratic, but a training corpus has a few
  // thousand spam messages at most.
  for (size_t a = 0; a < words.size(); ++a) {
    for (size_t b = a + 1; b < words.size(); ++b) {
      const auto &x = words[a], &y = words[b];
      if (x.empty() || y.empty()) continue;
      // Jaccard similarity can't reach `similarity` when the sizes differ too much.
      double small = static_cast<double>(std::min(x.size(), y.size()));
      if (small < similarity * static_cast<double>(std::max(x.size(), y.size()))) continue;
      size_t common = 0;
      for (size_t i = 0, j = 0; i < x.size() && j < y.size();) {
        if (x[i] == y[j])
          ++common, ++i, ++j;
        else if (x[i] < y[j])
          ++i;
        else
          ++j;
      }
      double jaccard =
          static_cast<double>(common) / static_cast<double>(x.size() + y.size() - common);
      if (jaccard >= similarity) parent[root(a)] = root(b);
    }
  }
  // Campaigns numbered in the order of their first message.
  std::map<size_t, int32_t> number;
  std::vector<int32_t> campaign(samples.size(), -1);
  for (size_t a = 0; a < spam.size(); ++a) {
    campaign[spam[a]] = number.emplace(root(a), static_cast<int32_t>(number.size())).first->second;
  }
  return campaign;
}

std::vector<PlaceInGroup> PlacesInGroups(const std::vector<Sample>& samples) {
  std::map<std::string, int32_t> size, seen;
  auto group_of = [](const Sample& s) { return s.name.substr(0, s.name.find('.')); };
  for (const Sample& s : samples) size[group_of(s)]++;
  std::vector<PlaceInGroup> places(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    std::string g = group_of(samples[i]);
    places[i] = {g, seen[g]++, size[g]};
  }
  return places;
}

std::vector<std::string> ReadTermList(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Raise(err::kFileNotFound, "cannot read " + path);
  std::vector<std::string> terms;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view t = TrimBlanks(line);
    if (t.empty() || t[0] == '#') continue;
    terms.push_back(LowerCase(t));
  }
  return terms;
}

std::vector<TrainedPhrase> Train(const std::vector<Sample>& samples, const TopicLexicon& lexicon,
                                 const TrainOptions& options, std::ostream& log) {
  int32_t n_spam = 0, n_ham = 0;
  for (const Sample& s : samples) (s.spam ? n_spam : n_ham)++;

  // 1. Candidates.
  std::vector<bool> late(samples.size());
  {
    const std::vector<PlaceInGroup> place = PlacesInGroups(samples);
    for (size_t i = 0; i < samples.size(); ++i) late[i] = 2 * place[i].rank >= place[i].size;
  }
  const int32_t each_half = options.min_messages_each_half;
  std::unordered_map<std::string_view, Counts> counts;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    std::vector<std::string_view> found = Candidates(s.body, options.limits);
    for (std::string_view c : Candidates(s.subject, options.limits)) found.push_back(c);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (std::string_view c : found) counts[c].Add(s.spam, late[i]);
  }
  FragmentGuard guard(OrdinaryWords(samples, options.min_ordinary_word_messages),
                      OrdinaryWords(samples, options.min_common_word_messages));
  const double spam_rate = (n_spam + 1.0) / (n_spam + n_ham + 2.0);
  std::vector<std::string> candidates;
  size_t fragments = 0;
  for (const auto& [c, k] : counts) {
    double rate = (k.spam + spam_rate) / (k.spam + k.ham + 1.0);
    bool spammy = k.spam >= options.min_spam_messages && k.SpamInBothHalves() >= each_half &&
                  rate > spam_rate;
    bool hammy =
        k.ham >= options.min_ham_messages && k.HamInBothHalves() >= each_half && rate < spam_rate;
    if (!spammy && !hammy) continue;
    if (!IsPrintableAscii(c) || HasYear(c) || ContainsAny(c, options.excluded_terms)) continue;
    if (!spammy && !IsPlainLanguage(c)) continue;
    if (guard.FiresInsideWords(c) || InsideAny(c, options.ordinary_words)) {
      ++fragments;
      continue;
    }
    candidates.emplace_back(c);
  }
  // Seeds join whatever their counts, under the same guards.
  std::unordered_set<std::string> seeds;
  size_t seeds_kept = 0;
  for (const std::string& seed : options.seed_phrases) {
    if (seed.size() < static_cast<size_t>(options.limits.min_bytes) || !IsPrintableAscii(seed) ||
        ContainsAny(seed, options.excluded_terms) || guard.FiresInsideWords(seed) ||
        InsideAny(seed, options.ordinary_words) || !seeds.insert(seed).second) {
      continue;
    }
    ++seeds_kept;
    candidates.push_back(seed);
  }
  std::sort(candidates.begin(), candidates.end(), MoreReadable);
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  log << "candidates: " << counts.size() << " distinct, " << candidates.size() << " kept ("
      << seeds_kept << " seeds), " << fragments << " dropped as fragments of ordinary words\n";
  counts.clear();

  // 2. Features: real occurrences.
  PhraseMatcher matcher(candidates);
  std::vector<uint32_t> found;
  std::vector<FeatureColumn> columns(candidates.size());
  std::vector<bool> labels;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    labels.push_back(s.spam);
    std::map<int32_t, uint8_t> hits;
    found.clear();
    matcher.Find(s.body, found);
    for (uint32_t p : found) hits[static_cast<int32_t>(p)] += 1;
    found.clear();
    matcher.Find(s.subject, found);
    for (uint32_t p : found) hits[static_cast<int32_t>(p)] += 2;
    for (auto [p, x] : hits) {
      columns[p].messages.push_back(static_cast<int32_t>(i));
      columns[p].counts.push_back(x);
    }
  }
  // Keep a feature once per distinct occurrence pattern, and decide its side
  // on its real counts.
  std::map<std::pair<std::vector<int32_t>, std::vector<uint8_t>>, size_t> seen;
  std::vector<FeatureColumn> features;
  std::vector<std::string> names;
  for (size_t p = 0; p < candidates.size(); ++p) {
    FeatureColumn& col = columns[p];
    Counts k;
    for (int32_t m : col.messages) k.Add(samples[m].spam, late[m]);
    const int32_t spam = k.spam, ham = k.ham;
    double rate = (spam + spam_rate) / (spam + ham + 1.0);
    const bool seed = seeds.count(candidates[p]) > 0;
    if (seed) col.penalty = options.seed_penalty;
    if (seed && options.seed_prior > 0) {
      // A seed starts from its prior weight and keeps it unless the
      // training mail argues, even when the training mail never shows it.
      col.prior = options.seed_prior;
      features.push_back(std::move(col));
      names.push_back(candidates[p]);
      continue;
    }
    if (((spam >= options.min_spam_messages && k.SpamInBothHalves() >= each_half) ||
         (seed && spam > 0)) &&
        rate > spam_rate) {
      col.sign = 1;
    } else if (ham >= options.min_ham_messages && k.HamInBothHalves() >= each_half &&
               rate < spam_rate && IsPlainLanguage(candidates[p])) {
      col.sign = -1;
      col.penalty *= options.normal_mail_penalty;
    } else {
      continue;
    }
    auto key = std::make_pair(col.messages, col.counts);
    if (!seen.emplace(std::move(key), features.size()).second) continue;
    features.push_back(std::move(col));
    names.push_back(candidates[p]);
  }
  columns.clear();
  log << "features: " << features.size() << " distinct occurrence patterns\n";

  // 3. The model.
  LearnerOptions learner = options.learner;
  learner.max_bias = std::min(learner.max_bias, options.junk_logit - 1.0);
  LinearModel model = FitLogistic(features, labels, learner);

  // 4. Scores. The verdict calls a message junk at 3.0 points; the model at
  // bias + sum >= junk_logit, so one logit unit is 3 / (junk_logit - bias)
  // points.
  double span = options.junk_logit - model.bias;
  if (span <= 0) span = 1e-9;
  const double points_per_logit = 3.0 / span;
  std::vector<TrainedPhrase> table;
  for (size_t j = 0; j < features.size(); ++j) {
    double w = model.weights[j];
    if (w == 0.0) continue;
    TrainedPhrase p;
    p.phrase = names[j];
    p.category = features[j].sign > 0 ? lexicon.CategoryOf(p.phrase) : category::kNormalMail;
    double points = w * points_per_logit;
    if (IsWeighted(p.category)) points /= 1.4;
    double rounded = std::round(points / options.score_step) * options.score_step;
    if (rounded == 0.0) continue;
    p.score = static_cast<float>(rounded);
    table.push_back(std::move(p));
  }
  log << "model: bias " << model.bias << ", " << table.size() << " phrases, " << points_per_logit
      << " points per logit\n";
  SortForReading(table);
  return table;
}

void SortForReading(std::vector<TrainedPhrase>& table) {
  auto rank = [](int16_t c) { return c == category::kNormalMail ? 99 : (c == 8 ? 0 : c); };
  std::stable_sort(table.begin(), table.end(), [&](const TrainedPhrase& a, const TrainedPhrase& b) {
    if (rank(a.category) != rank(b.category)) return rank(a.category) < rank(b.category);
    if (std::fabs(a.score) != std::fabs(b.score)) return std::fabs(a.score) > std::fabs(b.score);
    return a.phrase < b.phrase;
  });
}

}  // namespace qz::train
