// The Settings button and ShowForm.
#include "addin/connect.h"
#include "platform/steps.h"
#include "ui/settings/frm_settings.h"

namespace qz {

// Creates the dialog on first use and keeps it in settings_dialog_, so the modal click below and
// the modeless ShowForm share one frmSettings built over s_.
frmSettings& Connect::SettingsDialog() {
  if (!settings_dialog_) settings_dialog_ = std::make_unique<frmSettings>(s_);
  return *settings_dialog_;
}

void Connect::btnSettings_Click(host::Ref<host::CommandBarControl> /*ctrl*/,
                                bool& /*cancel_default*/) {
  Steps steps(ReportAndContinue(s_.env.ui, "ButtonSettings"));
  steps(1, [&] { SettingsDialog().ShowModal(); });
}

void Connect::ShowForm() { SettingsDialog().ShowModeless(); }

}  // namespace qz
