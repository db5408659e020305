#ifndef QUENZIL_TOOLS_DEMO_ADDIN_SECTION_H_
#define QUENZIL_TOOLS_DEMO_ADDIN_SECTION_H_

#include <string>

namespace qz::demo {

// The add-in in the in-memory host: the host knows it only by its
// registration, loads it during its own start-up and reports the start-up
// complete; the user then cleans the sample Inbox, new mail arrives, and
// the junk folder is emptied. Prints the toolbar, what moved and every
// message box with the answer the scripted user gave. `addin_folder` must
// not exist yet: the first start installs it from `shipped`. Returns the
// program's exit status.
int RunAddinSection(const std::string& shipped, const std::string& addin_folder);

}  // namespace qz::demo

#endif  // QUENZIL_TOOLS_DEMO_ADDIN_SECTION_H_
