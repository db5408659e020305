/*
 * Runs steps in turn and hands what a step throws to a policy, which decides whether later steps
 * still run; once ended, a Steps object stays ended.
 */
#include "platform/steps.h"

#include <exception>
#include <utility>

#include "platform/text.h"
#include "platform/ui.h"

namespace qz {

Steps::Steps(Policy policy) : policy_(std::move(policy)) {}

bool Steps::operator()(int line, const std::function<void()>& step) {
  if (ended_) return false;
  try {
    step();
  } catch (const Failure& failure) {
    if (policy_(failure, line) == Resume::kEnd) ended_ = true;
  } catch (const std::exception& e) {
    if (policy_(Failure(err::kInternal, e.what()), line) == Resume::kEnd) ended_ = true;
  }
  // Also false when the step itself called End(), though nothing failed.
  return !ended_;
}

void ReportFailure(Ui& ui, std::string_view text, const Failure& failure, std::string_view title) {
  ui.FailureBox(text, failure.detail(), title);
}

Steps::Policy ReportAndContinue(Ui& ui, std::string operation) {
  // The policy holds `ui` by reference, so `ui` must outlive it; `operation` is moved in and
  // owned.
  return [&ui, operation = std::move(operation)](const Failure& f, int line) {
    ReportFailure(ui, ErrorText(operation, f, line), f);
    return Resume::kNext;
  };
}

Steps::Policy ReportAndEnd(Ui& ui, std::string operation) {
  return [&ui, operation = std::move(operation)](const Failure& f, int line) {
    ReportFailure(ui, ErrorText(operation, f, line), f);
    return Resume::kEnd;
  };
}

Steps::Policy IgnoreFailures() {
  // The failure leaves no trace, but the rest of the failing step is still skipped.
  return [](const Failure&, int) { return Resume::kNext; };
}

}  // namespace qz
