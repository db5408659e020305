#ifndef QUENZIL_PLATFORM_STEPS_H_
#define QUENZIL_PLATFORM_STEPS_H_

#include <functional>
#include <string>

#include "platform/failure.h"

namespace qz {

class Ui;

// What a procedure does after one of its steps failed.
enum class Resume {
  kNext,  // go on with the step after the failing one
  kEnd,   // end the procedure; the remaining steps do not run
};

// Runs the numbered steps of one operation under its failure policy, so that
// no handler is written out by hand. The step number becomes the "Line:" of
// the failure message.
//
//   Steps steps(ReportAndContinue(ui, "btnFilterClick"));
//   steps(1, [&] { ... });
//   steps(2, [&] { if (count == 0) steps.End(); });
//   steps(3, [&] { ... });  // skipped once End() was called or a step ended it
//
// A Failure thrown by a step goes to the policy. Any other std::exception is
// treated as a Failure with err::kInternal, so that no stray exception ends
// the host's event handling.
class Steps {
 public:
  using Policy = std::function<Resume(const Failure& failure, int line)>;

  explicit Steps(Policy policy);

  // Runs `step` as line `line` unless the procedure has ended. Returns true
  // while the procedure goes on.
  bool operator()(int line, const std::function<void()>& step);

  // Ends the procedure normally ("do nothing more"); later steps are skipped.
  void End() { ended_ = true; }
  bool ended() const { return ended_; }

 private:
  Policy policy_;
  bool ended_ = false;
};

// The one way a failure is reported to the user: an OK box with `text` (the
// system's own message for it, ErrorText() and the like) and the failure's
// detail apart from it (Ui::FailureBox).
void ReportFailure(Ui& ui, std::string_view text, const Failure& failure,
                   std::string_view title = "Quenzil");

// Common policies. `operation` is the name used in ErrorText; the message box
// is OK-only with the product name as title.
Steps::Policy ReportAndContinue(Ui& ui, std::string operation);
Steps::Policy ReportAndEnd(Ui& ui, std::string operation);
Steps::Policy IgnoreFailures();

}  // namespace qz

#endif  // QUENZIL_PLATFORM_STEPS_H_
