#ifndef QUENZIL_TOOLS_TRAIN_TABLE_CHECK_H_
#define QUENZIL_TOOLS_TRAIN_TABLE_CHECK_H_

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/phrase_matcher.h"
#include "samples.h"
#include "trainer.h"

namespace qz::train {

// The verdict's arithmetic on a table, with the first-run weights (5 for
// every category), no sender lists and the early stop, for judging a table
// while it is chosen. The real verdict is measured by the evaluation tool.
class TableCheck {
 public:
  explicit TableCheck(std::vector<TrainedPhrase> table);

  struct Result {
    float total = 0.0f;
    std::array<float, 9> category{};  // what each category added to the total
  };
  Result Judge(const Sample& sample) const;

 private:
  std::vector<TrainedPhrase> table_;
  std::unique_ptr<PhraseMatcher> matcher_;
};

// Counts of one split.
struct SplitFigures {
  int spam = 0, ham = 0, spam_caught = 0, ham_junked = 0;
  std::array<double, 9> spam_points{}, ham_points{};  // summed per category
};

// Cross-validation on the training mail: the samples are cut into `folds`
// parts and each part is judged by a table trained on the others. The cut
// copies how the measured mail differs from the training mail: a group
// whose measured counterpart is a later or earlier stretch of mail is cut
// into runs of consecutive messages (the corpus is roughly in date order);
// a group in `interleaved` (whose other half, every second message, is
// measured) is dealt out message by message. The group is the file name up
// to its first '.'. With `by_campaign` above 0, spam is cut by campaign
// instead (see Campaigns), so each part's spam comes from campaigns the
// table never saw. Returns the held-out totals, one per sample.
std::vector<float> CrossValidate(const std::vector<Sample>& samples, const TopicLexicon& lexicon,
                                 const TrainOptions& options, int folds,
                                 const std::vector<std::string>& interleaved, double by_campaign,
                                 std::ostream& log);

// Spam caught when the threshold is set so that at most k normal messages
// reach it, for k = 0 .. max_junked: what a stricter or looser table would do.
void PrintTradeOff(const std::vector<Sample>& samples, const std::vector<float>& totals,
                   int max_junked, std::ostream& out);

SplitFigures Measure(const TableCheck& check, const std::vector<Sample>& samples);
void Print(const std::string& name, const SplitFigures& figures, std::ostream& out);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_TABLE_CHECK_H_
