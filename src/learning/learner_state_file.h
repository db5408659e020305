#ifndef QUENZIL_LEARNING_LEARNER_STATE_FILE_H_
#define QUENZIL_LEARNING_LEARNER_STATE_FILE_H_

#include <string>
#include <string_view>

#include "learning/learner.h"

// The learner's state as the bytes of its state file (OrvaneLearn.State),
// and back. Text of our own, one item per line, LF line ends (a CR before
// the LF is accepted):
//
//   Quenzil learner state 1          the format's version, LearnerState::kVersion
//   updates 130
//   features 2
//   0.8125 3 0 meds online           weight, junk and normal message counts, phrase
//   -0.25 0 1 meeting
//   corrections 1
//   j 2 id-...                       label (j or n), number of deltas, key
//   0 0.5 1 -0.25                    the deltas: feature index, change, ...
//   end
//
// Weights and changes are plain decimals that read back to the same double;
// in phrases and keys the bytes below 0x20, 0x7F and '%' are written as
// "%XX". The file is rewritten whole (atomically, by its writer), so a
// missing "end" means it was cut short.
namespace qz::learning {

inline constexpr std::string_view kLearnerStateFileName = "OrvaneLearn.State";

// The file's bytes for `state`. err::kInvalidPropertyValue when a weight or
// change is not finite (nothing a learner makes).
std::string SerializeLearnerState(const LearnerState& state);

// The state those bytes hold, its index rebuilt. Any damage (another
// version, a line that is not as written, a count that does not match, a
// phrase or key given twice, a change of a feature that does not exist, a
// file cut short) raises err::kBadFileFormat with a description naming the
// line and what is wrong; no bytes make it do anything else.
LearnerState ParseLearnerState(std::string_view bytes);

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_LEARNER_STATE_FILE_H_
