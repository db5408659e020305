// Coordinate descent for L1-regularised logistic regression, in the style of
// the well-known CDN method: for one weight at a time, a Newton step on the
// smooth part, soft-thresholded for the L1 part, clipped to the weight's
// sign, and halved until the objective decreases. Only the margins of the
// messages where the feature occurs change, so a sweep costs the number of
// (feature, message) pairs.
#include "learner.h"

#include <algorithm>
#include <cmath>

namespace qz::train {
namespace {

double Log1pExp(double x) { return x > 30 ? x : std::log1p(std::exp(x)); }
double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

LinearModel FitLogistic(const std::vector<FeatureColumn>& features, const std::vector<bool>& spam,
                        const LearnerOptions& options) {
  const size_t n = spam.size();
  LinearModel model;
  model.weights.assign(features.size(), 0.0);
  std::vector<double> y(n), c(n), z(n, 0.0);
  double spam_mass = 0, ham_mass = 0;
  for (size_t i = 0; i < n; ++i) {
    y[i] = spam[i] ? 1.0 : -1.0;
    c[i] = spam[i] ? 1.0 : options.ham_weight;
    (spam[i] ? spam_mass : ham_mass) += c[i];
  }
  model.bias = std::min(std::log((spam_mass + 1) / (ham_mass + 1)), options.max_bias);
  for (size_t i = 0; i < n; ++i) z[i] = model.bias;

  std::vector<bool> active(features.size(), true);
  for (int sweep = 0; sweep < options.sweeps; ++sweep) {
    // Every tenth sweep looks at all features again; the others only at the
    // features in use, which is where the work converges.
    bool full = sweep % 10 == 0;
    double largest_change = 0.0;
    for (size_t j = 0; j < features.size(); ++j) {
      if (!full && !active[j]) continue;
      const FeatureColumn& f = features[j];
      double w = model.weights[j];
      const double prior = f.prior;
      double g = options.l2 * (w - prior), h = options.l2 + 1e-12;
      for (size_t k = 0; k < f.messages.size(); ++k) {
        int32_t i = f.messages[k];
        double x = f.counts[k];
        double p = Sigmoid(-y[i] * z[i]);
        g -= c[i] * y[i] * x * p;
        h += c[i] * x * x * p * (1 - p);
      }
      double u = w - g / h;
      const double l1 = options.l1 * f.penalty;
      // Soft-thresholded around the prior, then kept on the feature's side.
      double d = u - prior;
      double target = prior + (d > l1 / h ? d - l1 / h : (d < -l1 / h ? d + l1 / h : 0.0));
      target = f.sign > 0 ? std::max(0.0, target) : std::min(0.0, target);
      double step = target - w;
      if (step == 0.0) {
        active[j] = w != 0.0;
        continue;
      }
      auto objective = [&](double delta) {
        double v = w + delta, sum = 0;
        for (size_t k = 0; k < f.messages.size(); ++k) {
          int32_t i = f.messages[k];
          sum += c[i] * Log1pExp(-y[i] * (z[i] + delta * f.counts[k]));
        }
        return sum + l1 * std::fabs(v - prior) + 0.5 * options.l2 * (v - prior) * (v - prior);
      };
      double before = objective(0.0);
      for (int halving = 0; halving < 20 && objective(step) > before; ++halving) step *= 0.5;
      if (objective(step) > before) continue;
      for (size_t k = 0; k < f.messages.size(); ++k) z[f.messages[k]] += step * f.counts[k];
      model.weights[j] = w + step;
      active[j] = model.weights[j] != 0.0;
      largest_change = std::max(largest_change, std::fabs(step));
    }
    // The bias: one Newton step, unpenalised.
    double g = 0, h = 1e-12;
    for (size_t i = 0; i < n; ++i) {
      double p = Sigmoid(-y[i] * z[i]);
      g -= c[i] * y[i] * p;
      h += c[i] * p * (1 - p);
    }
    double db = std::min(-g / h, options.max_bias - model.bias);
    model.bias += db;
    for (size_t i = 0; i < n; ++i) z[i] += db;
    largest_change = std::max(largest_change, std::fabs(db));
    if (full && largest_change < options.tolerance) break;
  }
  return model;
}

}  // namespace qz::train
