#ifndef QUENZIL_LEARNING_LEARNER_STATE_FILE_H_
#define QUENZIL_LEARNING_LEARNER_STATE_FILE_H_

#include <string>
#include <string_view>

#include "learning/learner.h"

// The learner's state as a file in the data folder, beside the learned
// phrase file written from it. Our own text format, UTF-8, CR LF:
//
//   # comment lines
//   version 1
//   updates <weight updates so far>
//   feature <weight> <junk messages> <normal messages> <phrase>
//   correction <key> junk|normal [<feature index>:<weight change> ...]
//   end
//
// features in index order (the first feature line is index 0). Weights and
// changes are written as the shortest decimal text that reads back as the
// same double, so a state read back is the state written, bit for bit. In a
// phrase, "\" is written "\\", CR "\r" and LF "\n".
namespace qz::learning {

inline constexpr std::string_view kLearnerStateFileName = "OrvaneLearn.State";

// The state as the file's text.
std::string SerializeLearnerState(const LearnerState& state);

// The state of a file's text (CR LF or LF line ends). Anything that is not
// as SerializeLearnerState writes it (another version, a bad number, a
// change of a feature that does not exist, a phrase or key given twice, no
// "end" line: a file cut short)
// fails with err::kInvalidFileFormat, whose description says which line; the
// empty text is the empty state.
LearnerState ParseLearnerState(std::string_view text);

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_LEARNER_STATE_FILE_H_
