/*
 * Scores messages with a trained phrase table and counts how well the scores separate spam from
 * normal mail. Judging finds the table's phrases in body and subject, sums their scores per
 * category and combines the sums into one total, which means junk from 3 upwards. Cross-validation
 * trains a fresh table for each fold and judges just the messages left out of it.
 */
#include "table_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace qz::train {
namespace {

std::vector<std::string> Phrases(const std::vector<TrainedPhrase>& table) {
  std::vector<std::string> out;
  for (const TrainedPhrase& p : table) out.push_back(p.phrase);
  return out;
}

}  // namespace

// The matcher is built from table_, not from the moved-from parameter, so table_ must be declared
// before matcher_. Judge uses the matcher's hits as indices into table_.
TableCheck::TableCheck(std::vector<TrainedPhrase> table)
    : table_(std::move(table)), matcher_(std::make_unique<PhraseMatcher>(Phrases(table_))) {}

TableCheck::Result TableCheck::Judge(const Sample& sample) const {
  std::vector<bool> in_body(table_.size()), in_subject(table_.size());
  std::vector<uint32_t> found;
  matcher_->Find(sample.body, found);
  for (uint32_t i : found) in_body[i] = true;
  found.clear();
  matcher_->Find(sample.subject, found);
  for (uint32_t i : found) in_subject[i] = true;
  std::array<float, 9> sum{};
  for (size_t i = 0; i < table_.size(); ++i) {
    int16_t id = table_[i].category;
    if (id < 0 || id > 8) continue;
    if (in_body[i]) sum[id] += table_[i].score;
    // A subject hit counts double, so a score of 1.5 gives 1.5 in the body, 3 in the subject and
    // 4.5 in both, however often the phrase is repeated.
    if (in_subject[i]) sum[id] += table_[i].score;
    if (in_subject[i]) sum[id] += table_[i].score;
  }
  Result r;
  r.category[8] = sum[8];
  float running = sum[8];
  for (int16_t id : {7, 2, 3, 4, 5, 6, 1}) {
    const double weight = 5.0;
    // The factor comes to 1.4. Categories join in the listed order until the running sum reaches
    // 3, and later ones are not computed: with 1 in category 8 and 2 in category 7, running is 1 +
    // 2.8 = 3.8, so category 2 is not reached.
    r.category[id] = static_cast<float>(static_cast<double>(sum[id]) * (weight * 0.2) * 1.4);
    if (id == 1) break;
    running += r.category[id];
    if (running >= 3.0f) break;
  }
  r.category[0] = sum[0];
  float total = 0.0f;
  // Category 0 joins only here, so it has no influence on where the loop above stopped.
  total += sum[0];
  for (int id = 1; id <= 8; ++id) total += r.category[id];
  r.total = total;
  return r;
}

SplitFigures Measure(const TableCheck& check, const std::vector<Sample>& samples) {
  SplitFigures f;
  for (const Sample& s : samples) {
    TableCheck::Result r = check.Judge(s);
    bool junk = r.total >= 3.0f;
    (s.spam ? f.spam : f.ham)++;
    if (s.spam && junk) f.spam_caught++;
    if (!s.spam && junk) f.ham_junked++;
    for (int id = 0; id <= 8; ++id) (s.spam ? f.spam_points : f.ham_points)[id] += r.category[id];
  }
  return f;
}

std::vector<float> CrossValidate(const std::vector<Sample>& samples, const TopicLexicon& lexicon,
                                 const TrainOptions& options, int folds,
                                 const std::vector<std::string>& interleaved, double by_campaign,
                                 std::ostream& log) {
  const std::vector<PlaceInGroup> place = PlacesInGroups(samples);
  std::vector<int32_t> campaign(samples.size(), -1);
  if (by_campaign > 0) campaign = Campaigns(samples, by_campaign);
  std::vector<int> fold(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const PlaceInGroup& p = place[i];
    bool dealt = std::find(interleaved.begin(), interleaved.end(), p.group) != interleaved.end();
    // Dealt groups spread neighbours over the folds, others are cut into consecutive blocks: with
    // 4 folds, rank 5 of 10 is dealt to 5 % 4 = 1 but lies in block 5 * 4 / 10 = 2. The product is
    // 64-bit so it cannot overflow.
    fold[i] = dealt ? p.rank % folds : static_cast<int>(int64_t{p.rank} * folds / p.size);
    // A campaign number overrides both, keeping its messages in one fold so that none is judged by
    // a table trained on the others.
    if (campaign[i] >= 0) fold[i] = campaign[i] % folds;
  }
  std::vector<float> totals(samples.size());
  for (int k = 0; k < folds; ++k) {
    std::vector<Sample> fit;
    for (size_t i = 0; i < samples.size(); ++i) {
      if (fold[i] != k) fit.push_back(samples[i]);
    }
    std::ostringstream quiet;
    TableCheck check(Train(fit, lexicon, options, quiet));
    for (size_t i = 0; i < samples.size(); ++i) {
      if (fold[i] == k) totals[i] = check.Judge(samples[i]).total;
    }
    log << "fold " << k + 1 << " of " << folds << " done\n";
  }
  return totals;
}

void PrintTradeOff(const std::vector<Sample>& samples, const std::vector<float>& totals,
                   int max_junked, std::ostream& out) {
  std::vector<float> ham, spam;
  for (size_t i = 0; i < samples.size(); ++i) (samples[i].spam ? spam : ham).push_back(totals[i]);
  std::sort(ham.begin(), ham.end(), std::greater<float>());
  char line[120];
  for (int k = 0; k <= max_junked && k < static_cast<int>(ham.size()); ++k) {
    // With normal totals 4, 2.5 and 1, k = 1 gives the limit 2.5, and spam must exceed it to count
    // as caught.
    float limit = ham[k];  // a threshold just above it junks k normal messages
    int caught = 0;
    for (float t : spam) caught += t > limit;
    std::snprintf(line, sizeof line,
                  "  junking %d of %zu normal: threshold %.2f catches %d of %zu (%.1f %%)\n", k,
                  ham.size(), limit, caught, spam.size(), 100.0 * caught / spam.size());
    out << line;
  }
}

void Print(const std::string& name, const SplitFigures& f, std::ostream& out) {
  char line[200];
  std::snprintf(line, sizeof line,
                "%-12s spam caught %4d of %4d (%5.1f %%)  ham junked %3d of %4d (%4.2f %%)\n",
                name.c_str(), f.spam_caught, f.spam, f.spam ? 100.0 * f.spam_caught / f.spam : 0.0,
                f.ham_junked, f.ham, f.ham ? 100.0 * f.ham_junked / f.ham : 0.0);
  out << line;
}

}  // namespace qz::train
