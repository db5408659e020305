#ifndef QUENZIL_TOOLS_DEMO_VERDICT_SECTION_H_
#define QUENZIL_TOOLS_DEMO_VERDICT_SECTION_H_

#include <string>

namespace qz::demo {

// The demo's verdict section: the add-in's own folder `addin_folder` (which
// does not exist yet) installed from `shipped` as at a first start, the data
// folder located, the phrase table and sender lists loaded, and every
// message of the in-memory sample mailbox judged, printed with its total,
// its verdict and whether a reader would agree. Returns the exit status.
int RunVerdictSection(const std::string& shipped, const std::string& addin_folder);

}  // namespace qz::demo

#endif  // QUENZIL_TOOLS_DEMO_VERDICT_SECTION_H_
