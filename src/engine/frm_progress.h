#ifndef QUENZIL_ENGINE_FRM_PROGRESS_H_
#define QUENZIL_ENGINE_FRM_PROGRESS_H_

#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/form.h"
#include "store/state.h"

namespace qz {

// The captions of lblProcess that name the two runs the window carries.
inline constexpr std::string_view kFilteringOutSpam = "Filtering Out Spam";
inline constexpr std::string_view kDeletingJunkMail = "Deleting Junk Mail";

// The progress window of the Clean Folder and Empty Junk commands, titled
// "Quenzil 1.5". The opener names the run with set_process() and shows the
// window modally; once it shows, Timer1 fires once and runs the named run
// (CheckEMailForSpam or DeleteJunkMail) and the window unloads itself when
// the run returns. Command1 ("Cancel") asks a running scan to stop.
class frmProgress : public ui::Form {
 public:
  explicit frmProgress(AddinState& s);

  // The caption lblProcess gets when the window loads: kFilteringOutSpam
  // (the default), kDeletingJunkMail, or anything else, which runs nothing.
  void set_process(std::string caption) { process_ = std::move(caption); }

  // Timer1's event: disables Timer1 so that it runs once, lets the host
  // process its pending window messages, runs the run lblProcess names and
  // unloads the window.
  void Timer1_Timer();
  // The Cancel button: sets CancelRequested; the window stays open.
  void Command1_Click();

  // "Progress: " + n + " of " + m, the numbers in plain decimal digits.
  static std::string ProgressText(int64_t n, int64_t m);

  // The controls, valid from Load() until the next Load().
  ui::Label* lblProcess = nullptr;
  ui::Label* lblProgress = nullptr;
  ui::ProgressBar* Bar = nullptr;
  ui::Button* Command1 = nullptr;
  ui::Timer* Timer1 = nullptr;

 protected:
  void BuildControls() override;
  void Form_Load() override;
  // While a run goes on, the close box asks for Cancel like Command1 rather
  // than hiding a window whose run keeps going; otherwise it closes.
  void OnCloseBox() override;

 private:
  AddinState& s_;
  bool running_ = false;
  std::string process_{kFilteringOutSpam};
};

}  // namespace qz

#endif  // QUENZIL_ENGINE_FRM_PROGRESS_H_
