/*
 * Runs a long mail job under a modal window by starting it from a timer event. The caption chosen
 * beforehand goes through Form_Load into lblProcess, where Timer1_Timer reads it back to pick the
 * run. The run works on the shared state and is handed this form; Cancel reaches it only as a flag
 * in that state.
 */
#include "engine/frm_progress.h"

#include "engine/spamscan_scan.h"
#include "platform/text.h"

namespace qz {

frmProgress::frmProgress(AddinState& s) : ui::Form("frmProgress"), s_(s) {
  caption = kDialogTitle;
  width = 360;
  height = 140;
}

void frmProgress::BuildControls() {
  lblProcess = &Add<ui::Label>("lblProcess", {12, 10, 330, 18});
  lblProcess->set_caption(kFilteringOutSpam);
  lblProgress = &Add<ui::Label>("lblProgress", {12, 32, 330, 18});
  lblProgress->set_caption("Progress:");
  Bar = &Add<ui::ProgressBar>("Bar", {12, 56, 330, 18});
  Command1 = &Add<ui::Button>("Command1", {135, 84, 90, 26});
  Command1->set_caption("Cancel");
  Command1->on_click = [this] { Command1_Click(); };
  Timer1 = &Add<ui::Timer>("Timer1");
  Timer1->interval_ms = 100;
  Timer1->on_timer = [this] { Timer1_Timer(); };
}

void frmProgress::Form_Load() { lblProcess->set_caption(process_); }

void frmProgress::Timer1_Timer() {
  // Disabled before the yield, since DoEvents could otherwise deliver another tick and start a
  // second run inside this one.
  Timer1->set_enabled(false);
  s_.env.loop.DoEvents();
  // The caption is read after the yield, as the window shows it.
  const std::string process = lblProcess->caption();
  running_ = true;
  if (process == kFilteringOutSpam) {
    CheckEMailForSpam(s_, *this);
  } else if (process == kDeletingJunkMail) {
    DeleteJunkMail(s_, *this);
  }
  running_ = false;
  Unload();
}

void frmProgress::OnCloseBox() {
  if (running_) {
    Command1_Click();
  } else {
    Unload();
  }
}

void frmProgress::Command1_Click() { s_.CancelRequested = true; }

std::string frmProgress::ProgressText(int64_t n, int64_t m) {
  // For example, 3 and 120 give "Progress: 3 of 120".
  return "Progress: " + Decimal(n) + " of " + Decimal(m);
}

}  // namespace qz
