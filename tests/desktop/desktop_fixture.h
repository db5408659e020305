#ifndef QUENZIL_TESTS_DESKTOP_DESKTOP_FIXTURE_H_
#define QUENZIL_TESTS_DESKTOP_DESKTOP_FIXTURE_H_

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_files.h"
#include "store/phrase_file.h"
#include "support/temp_folder.h"

// Pieces the window tests share: a data folder on disk and finding the
// widget a form control is drawn as.
namespace qz::desktop::testing {

// A phrase that makes a message junk by itself in a DesktopDataFolder: one
// unweighted record (category 8) of score 3.
inline constexpr std::string_view kJunkPhrase = "claim your prize";

// A temporary folder holding the five data files: a phrase file with
// kJunkPhrase and a weighted phrase per category, no custom filters, and
// the given sender lists.
class DesktopDataFolder : public test::TempFolder {
 public:
  explicit DesktopDataFolder(const std::vector<std::string>& banned = {},
                             const std::vector<std::string>& allowed = {}) {
    WritePhraseFile(DataFilePath(folder(), kPhraseFileName), {{std::string(kJunkPhrase), "3", "8"},
                                                              {"online casino", "1", "1"},
                                                              {"make money fast", "1", "3"},
                                                              {"free gift", "1", "4"}});
    WriteCustomFilterFile(DataFilePath(folder(), kCustomFilterFileName), {});
    WriteListFileDialogForm(DataFilePath(folder(), kBanFileName), banned);
    WriteListFileDialogForm(DataFilePath(folder(), kAllowFileName), allowed);
    WriteListFileDialogForm(DataFilePath(folder(), kContactFileName), {});
  }
};

// The widget named `name` (a control's name) under `root`, or null.
template <typename W>
W* Find(QWidget& root, std::string_view name) {
  return root.findChild<W*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

}  // namespace qz::desktop::testing

#endif  // QUENZIL_TESTS_DESKTOP_DESKTOP_FIXTURE_H_
