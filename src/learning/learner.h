#ifndef QUENZIL_LEARNING_LEARNER_H_
#define QUENZIL_LEARNING_LEARNER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/object_model.h"
#include "learning/candidates.h"
#include "learning/common_phrases.h"
#include "store/state.h"

// Learning from the user's corrections. The learner is an online linear
// model whose features are phrases exactly as the verdict matches them
// (lower-cased substrings of the subject and of the body the verdict reads,
// counted once per text, the subject twice), and whose decision function is
// the verdict's own total without the sender lists' points, compared with
// 3.0. Its weights become the learned phrase records: positive ones in
// category 8 (signs of junk), negative ones in category 0 (signs of normal
// mail), appended to the phrase table after the built-in phrases and the
// custom filters. The built-in table is the model before any correction.
namespace qz::learning {

enum class Label { kNormal, kJunk };

// One phrase the learner has a weight for.
struct Feature {
  std::string phrase;            // lower-cased, as the verdict searches it
  double weight = 0.0;           // points per hit, the score its record carries
  uint32_t junk_messages = 0;    // learned junk messages it occurred in
  uint32_t normal_messages = 0;  // learned normal messages it occurred in
};

// What one learned message taught: its label and the weight changes it made
// (feature index, change), so that forgetting it takes them back.
struct Correction {
  Label label = Label::kJunk;
  std::vector<std::pair<uint32_t, double>> deltas;
};

// Everything the learner knows; the state file holds exactly this.
struct LearnerState {
  static constexpr uint32_t kVersion = 1;
  std::vector<Feature> features;  // a feature's index never changes
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>>
      index;                                      // phrase -> position in features
  std::map<std::string, Correction> corrections;  // message key -> what it taught
  uint64_t updates = 0;                           // weight updates made so far
};

// How a candidate of a text becomes a learned phrase. The verdict finds a
// phrase anywhere in a text, also inside a longer word; a phrase written
// with a blank on each side (" cheap pills ") only fires on whole words
// between blanks.
enum class PhraseForm {
  kSubstring,       // as it stands, when it passes the fragment guard
  kWholeWords,      // between blanks, where the text has it so
  kGuarded,         // as it stands when it passes the guard, else between blanks
  kJunkWholeWords,  // between blanks when learning junk, as it stands when normal mail
};

// How the learner learns. Margins are in points of the verdict: the total
// without the sender lists' points, minus 3.0; the logit is the margin over
// `temperature`. The defaults were chosen on the training mail streamed in
// date order (bench/learning/tune), each part from a table that never saw
// it, with the common phrases measured on the other part. Leaving out the
// common phrases is what counts: it halves the normal mail junked when only
// mistakes are corrected. Steps from 1 to 2 and temperatures from 1 to 3 do
// about as well; step 1.4 catches a little more spam than 0.7. A thick
// threshold of 2 keeps a third fewer normal messages out of the junk folder
// than 1 when every message is corrected, at no cost in spam caught (only
// mistakes are learned from when only mistakes are corrected, whatever it
// is). Fewer or more words per phrase, a minimum length, a minimum number
// of messages a feature was learned from before it makes a record, and
// phrases that may not begin or end with digits or marks made no difference
// beyond a message or two. Phrases between blanks (PhraseForm::kWholeWords)
// junk twice the normal mail: the signs of normal mail learned so fire on
// fewer messages. Between blanks only where the guard would refuse the
// phrase, or only when learning junk, steps that shrink with a feature's
// use or with the message's size, made no difference or did worse; a
// feature born in its second junk message keeps 4 or 5 normal messages out
// of the junk folder when only mistakes are corrected, for 4 % of the spam.
// Short words between blanks changed a message or two either way. The
// table's own phrases as features junk more normal mail (twice as much when
// only mistakes are corrected); learned anew only from normal mail, they
// catch 1 to 2 % more spam when only mistakes are corrected, for 1 to 3
// more normal messages junked.
struct LearnerOptions {
  // The step: a feature of an updated message changes by
  // step * sigma(-y * logit) * value / sqrt(features) points (y is +1 for
  // junk, -1 for normal mail; value 1 when the body holds the phrase, 2 the
  // subject, 3 both, as the verdict counts it), in whole multiples of 2^-40
  // points, so that taking a correction back restores the weights exactly.
  double step = 1.4;
  // A message is learned from when y * logit is below this: mistakes and
  // right answers by a thin margin.
  double thick_threshold = 2.0;
  double temperature = 2.0;  // points per logit
  // Features whose weight is smaller than this (in points, either sign)
  // make no record.
  double min_record_weight = 0.01;
  // The candidates of a message's texts.
  CandidateLimits candidates = {3, 40, 2, 4, 4};
  // How a candidate becomes a phrase.
  PhraseForm form = PhraseForm::kSubstring;
  // A single word shorter than this many bytes is learned between blanks
  // whatever the form.
  int short_words = 0;
  // The phrases of the table's other records that the verdict found are
  // features as well, so that learning can weigh the built-in phrases anew:
  // never, when learning either label, or only when learning normal mail.
  enum class TablePhrases { kNever, kAlways, kNormalMail };
  TablePhrases table_phrases = TablePhrases::kNever;
  // A feature's step shrinks with the messages it was learned from before:
  // divided by (1 + n)^count_decay.
  double count_decay = 0.0;
  // A feature gets weight only from the birth_messages-th learned message
  // it occurs in on.
  int birth_messages = 1;
  // A message's change is spread over its n features as 1 / n^spread.
  double spread = 0.5;
  // Candidates that are never learned (too common in normal mail); null:
  // the built-in list.
  std::shared_ptr<const PhraseSet> common_phrases;
};

// What one Learn did.
struct LearnOutcome {
  bool known = false;       // already learned with this label: nothing changed
  bool relabelled = false;  // had been learned with the other label: that was taken back first
  bool updated = false;     // weights changed
};

// Phrases looked up in one flat table (open addressing, a slot per phrase
// holding part of its hash and its number), for the features and a
// message's candidates: a message has a few thousand candidates, the
// learner a few hundred thousand features, and a map of strings spends
// more time allocating and chasing its nodes than comparing.
class PhraseIndex {
 public:
  // The number of `phrase`, whose numbers' phrases `phrase_of` gives; -1
  // when it has none.
  template <typename PhraseOf>
  int64_t Find(std::string_view phrase, const PhraseOf& phrase_of) const {
    if (slots_.empty()) return -1;
    const uint64_t tag = TagOf(phrase);
    const size_t mask = slots_.size() - 1;
    for (size_t at = tag & mask;; at = (at + 1) & mask) {
      const uint64_t slot = slots_[at];
      if (slot == 0) return -1;
      const auto number = static_cast<uint32_t>(slot) - 1;
      if ((slot >> 32) == tag && std::string_view(phrase_of(number)) == phrase) return number;
    }
  }
  // Gives `phrase` (which has none) the number `number`.
  void Add(uint32_t number, std::string_view phrase);
  void Reserve(size_t phrases);

 private:
  static uint64_t TagOf(std::string_view phrase);
  void Grow(size_t slots);

  std::vector<uint64_t> slots_;  // tag << 32 | (number + 1); 0: free
  size_t size_ = 0;
};

class Learner {
 public:
  explicit Learner(LearnerState state = {}, LearnerOptions options = {});

  // Judges `item` with s's phrase table as JudgeMail does (boxes and yields
  // included), learns it under `key` as `label`, and puts the new learned
  // records into s (SetLearnedPhrases). A failure of that verdict (thrown,
  // or a phrase score's shown in a box) reaches the caller with nothing
  // learned; a message being relabelled keeps its
  // old label. A message already learned under `label` is not judged again.
  LearnOutcome Learn(AddinState& s, host::Ref<host::MailItem> item, Label label,
                     const std::string& key);
  // Takes back what `key` taught and updates s's learned records; false when
  // never learned.
  bool Forget(AddinState& s, const std::string& key);
  // The learned records, at most kLearnedRecordCap, in table order: the
  // features whose weight reaches options.min_record_weight (the largest
  // ones when there are more), by feature index, each scored
  // ScoreOfLearnedText(LearnedScoreText(weight)), in category 8 when its
  // weight is positive and 0 otherwise.
  std::vector<PhraseRecord> Records() const;
  // Makes s's learned records Records(): when they are the ones this
  // learner put there last, by the records that changed since
  // (ChangeLearnedPhrases), otherwise whole (SetLearnedPhrases).
  void Publish(AddinState& s);
  const LearnerState& state() const { return state_; }
  const LearnerOptions& options() const { return options_; }

 private:
  float ScoreOf(double weight) const;
  static uint64_t SizeOf(double weight);
  int64_t Known(std::string_view phrase) const;  // the feature's index; -1: none
  uint32_t FeatureOf(std::string_view phrase);
  void Change(uint32_t feature, double weight);
  void Apply(const Correction& correction);
  void TakeBack(const Correction& correction);

  // The features that make records, by index.
  std::vector<uint32_t> Chosen() const;
  // The cap largest of `chosen` (by index), in its order.
  std::vector<uint32_t> Capped(std::vector<uint32_t> chosen) const;
  // Chosen(), from the features published last and those changed since.
  std::vector<uint32_t> ChosenSincePublished() const;
  // Whether feature a's weight is larger than b's, the lower index first
  // among equal ones: the order the cap keeps them in.
  bool Larger(uint32_t a, uint32_t b) const;
  PhraseRecord RecordOf(uint32_t feature) const;
  int16_t CategoryOf(uint32_t feature) const;
  bool Published(const AddinState& s) const;

  LearnerState state_;
  LearnerOptions options_;
  PhraseIndex index_;            // state_.index, flat
  std::vector<float> scores_;    // each feature's record score; 0: no record
  std::vector<uint64_t> sizes_;  // each feature's SizeOf(weight)
  size_t scored_ = 0;            // features whose score is not 0

  // What the last Publish put into which state's table, so that the next
  // one hands over only what changed: the features it made records of (by
  // index), the score and category each feature's record had (0: none),
  // whether the cap left some out, the features whose weight changed since
  // (a bit each), and the versions of the table then.
  std::vector<uint32_t> published_;
  std::vector<std::pair<float, int16_t>> published_records_;
  bool published_capped_ = false;
  uint32_t published_last_ = 0;       // when capped: the smallest published feature
  uint64_t published_last_size_ = 0;  // and its size then
  std::vector<uint64_t> changed_;
  const AddinState* published_to_ = nullptr;
  uint64_t published_table_version_ = 0;
  uint64_t published_learned_version_ = 0;
};

// The key a message is learned under: the same message always gives the same
// key (whatever its file is called), different messages different ones.
std::string MessageKey(std::string_view message_id, std::string_view subject,
                       std::string_view body);

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_LEARNER_H_
