#ifndef QUENZIL_UI_IMPORTEXPORT_NOTICES_H_
#define QUENZIL_UI_IMPORTEXPORT_NOTICES_H_

#include <string>
#include <string_view>

#include "platform/steps.h"
#include "platform/ui.h"

// The message boxes the import and export operations share.
namespace qz::importexport {

// An OK box titled "Quenzil 1.5" (kImportExportTitle).
void Notice(Ui& ui, std::string_view text);

// A failure policy for operations whose failures all read the same: shows
// `text` in an OK box titled `title` and ends the operation.
Steps::Policy ShowAndEnd(Ui& ui, std::string text, std::string_view title);

}  // namespace qz::importexport

#endif  // QUENZIL_UI_IMPORTEXPORT_NOTICES_H_
