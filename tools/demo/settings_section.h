#ifndef QUENZIL_TOOLS_DEMO_SETTINGS_SECTION_H_
#define QUENZIL_TOOLS_DEMO_SETTINGS_SECTION_H_

#include <string>

namespace qz::demo {

// The demo's Settings section: the add-in started in a fresh in-memory mail
// client (its own folder `addin_folder`, installed from `shipped`), two
// messages judged as they arrive, the Settings dialog opened with the
// toolbar's Settings button and edited as a user would (the "Casino Ads"
// weight lowered, a sender banned), saved with Ok answered Yes, and the same
// two messages judged again. Prints every step; returns the exit status.
int RunSettingsSection(const std::string& shipped, const std::string& addin_folder);

}  // namespace qz::demo

#endif  // QUENZIL_TOOLS_DEMO_SETTINGS_SECTION_H_
