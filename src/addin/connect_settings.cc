// The Settings button and ShowForm.
#include "addin/connect.h"

namespace qz {

// The Settings dialog is not part of this build yet: both ways into it do
// nothing until it is.
void Connect::btnSettings_Click(host::Ref<host::CommandBarControl> /*ctrl*/,
                                bool& /*cancel_default*/) {}

void Connect::ShowForm() {}

}  // namespace qz
