#ifndef QUENZIL_TOOLS_TRAIN_LEARNER_H_
#define QUENZIL_TOOLS_TRAIN_LEARNER_H_

#include <cstdint>
#include <vector>

namespace qz::train {

// One feature's occurrences: the message numbers where it occurs and how
// often it counts there (1 in the body, 2 in the subject, 3 in both).
struct FeatureColumn {
  std::vector<int32_t> messages;  // ascending
  std::vector<uint8_t> counts;
  int8_t sign = 1;       // +1: may only push towards spam; -1: towards normal mail
  double penalty = 1.0;  // scales the sparsity penalty of this feature
  double prior = 0.0;    // the weight the penalties pull towards
};

struct LearnerOptions {
  double l1 = 1.0;          // sparsity: larger keeps fewer phrases
  double l2 = 0.1;          // shares weight among phrases that occur together
  double ham_weight = 3.0;  // how much more a normal message's error costs
  // The bias is kept at or below this: a message without any of the
  // phrases must stay on the normal side, as the verdict has no bias.
  double max_bias = 1e300;
  int sweeps = 300;
  double tolerance = 1e-6;
};

// A sparse linear model: logit = bias + sum of weight * count.
struct LinearModel {
  double bias = 0.0;
  std::vector<double> weights;  // one per feature
};

// Fits a sign-constrained, L1/L2 regularised logistic regression by cyclic
// coordinate descent with Newton steps. Deterministic: features are visited
// in their order and every sum runs in a fixed order.
LinearModel FitLogistic(const std::vector<FeatureColumn>& features, const std::vector<bool>& spam,
                        const LearnerOptions& options);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_LEARNER_H_
