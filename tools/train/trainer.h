#ifndef QUENZIL_TOOLS_TRAIN_TRAINER_H_
#define QUENZIL_TOOLS_TRAIN_TRAINER_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "learner.h"
#include "learning/candidates.h"
#include "lexicon.h"
#include "samples.h"

namespace qz::train {

using learning::CandidateLimits;
using learning::Candidates;
using learning::FragmentGuard;
using learning::IsInflection;
using learning::Words;

struct TrainOptions {
  CandidateLimits limits;
  int min_spam_messages = 4;           // a spam phrase occurs in at least this many spam messages
  int min_ham_messages = 12;           // a normal-mail phrase in at least this many normal ones
  int min_ordinary_word_messages = 2;  // a word of normal mail found this often is ordinary
  int min_common_word_messages = 20;   // and this often, common
  // A phrase must also occur in this many messages of its side in the
  // earlier half of the training mail and in as many in the later half
  // (each group's messages are in date order), so the table keeps what
  // lasts rather than one season's campaigns. 0 leaves it to the totals.
  int min_messages_each_half = 0;
  // Phrases containing one of these are never chosen (see corpus-artifacts.txt).
  std::vector<std::string> excluded_terms;
  // Phrases occurring inside one of these words (but not equal to it) are
  // never chosen (see src/learning/ordinary-words.txt).
  std::vector<std::string> ordinary_words;
  // Phrases offered to the model however rarely they occur in the training
  // mail (see seed-phrases.txt); keeping one costs `seed_penalty` times the
  // usual sparsity penalty.
  std::vector<std::string> seed_phrases;
  double seed_penalty = 0.3;
  // Above 0, a seed's weight (logit units) before the training mail is
  // heard: a seed the training mail never shows keeps it.
  double seed_prior = 0.0;
  // Keeping a sign of normal mail (category 0) costs this many times the
  // usual sparsity penalty. Above 1 the table keeps fewer, broader signs of
  // normal mail, which long spam collects less of by chance.
  double normal_mail_penalty = 1.0;
  LearnerOptions learner;
  // The model's logit at which a message becomes junk; higher is stricter.
  double junk_logit = 2.0;
  // Scores are rounded to this step (points), so the table stays readable.
  double score_step = 0.01;
};

// Reads a list of terms, one per line; blank lines and '#' lines are
// comments. Terms are lower-cased.
std::vector<std::string> ReadTermList(const std::string& path);

// Where a sample stands in time among the samples of its group: the group
// is the message file's name up to its first '.', and a group's samples
// come in name order, which is roughly date order in the corpus.
struct PlaceInGroup {
  std::string group;
  int32_t rank = 0;  // 0 for the group's first sample
  int32_t size = 0;  // samples in the group
};
std::vector<PlaceInGroup> PlacesInGroups(const std::vector<Sample>& samples);

// The campaign of each spam sample (-1 for normal mail): spam messages
// linked by word overlaps (Jaccard) of at least `similarity`, numbered from
// 0 in the order of their first message.
std::vector<int32_t> Campaigns(const std::vector<Sample>& samples, double similarity);

// One phrase of the trained table.
struct TrainedPhrase {
  std::string phrase;
  float score = 0.0f;  // as stored: the weighted categories are scaled by 1.4 when judged
  int16_t category = 0;
};

// Chooses phrases and scores from `samples`. Deterministic: the same samples
// and options give the same table. Progress goes to `log`.
std::vector<TrainedPhrase> Train(const std::vector<Sample>& samples, const TopicLexicon& lexicon,
                                 const TrainOptions& options, std::ostream& log);

// The table sorted for reading: by category (8 and the weighted ones first,
// 0 last), then by score from the strongest, then by phrase.
void SortForReading(std::vector<TrainedPhrase>& table);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_TRAINER_H_
