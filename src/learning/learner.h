#ifndef QUENZIL_LEARNING_LEARNER_H_
#define QUENZIL_LEARNING_LEARNER_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/object_model.h"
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
  std::string phrase;  // lower-cased, as the verdict searches it
  double weight = 0.0;  // points per hit, the score its record carries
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
  std::vector<Feature> features;                  // a feature's index never changes
  std::unordered_map<std::string, uint32_t> index;  // phrase -> position in features
  std::map<std::string, Correction> corrections;    // message key -> what it taught
  uint64_t updates = 0;                             // weight updates made so far
};

// The key a message is learned under: the same message always gives the same
// key (whatever its file is called), different messages different ones.
std::string MessageKey(std::string_view message_id, std::string_view subject,
                       std::string_view body);

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_LEARNER_H_
