/*
 * Settles which folder the data files are read from and fills the add-in's folder on first use.
 * LocateDataFolder drives the rest: it lets InstallAddinFolder run first, so that the fallback
 * folder can pass the DataFilesPresent test, then leaves its choice in s.DataFolder, where
 * ReportOtherSpellings picks it up.
 */
#include "engine/data_folder.h"

#include <string>
#include <vector>

#include "engine/frm_files_browse.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "store/data_files.h"
#include "store/settings_keys.h"

namespace qz {

bool DataFilesPresent(std::string_view folder) {
  for (std::string_view name : kRequiredDataFiles) {
    if (!PlainFileExists(DataFilePath(folder, name))) return false;  // it resolves the name
  }
  return true;
}

std::string ShippedDataFolder() {
  const std::string program = ProgramFolder();
  if (!program.empty()) {
    const std::string installed = WithSeparator(program + "/../share/quenzil");
    if (DataFilesPresent(installed)) return installed;
  }
#ifdef QZ_SHIPPED_DATA_DIR
  // Returned without a look at its files; one that is missing shows up when InstallAddinFolder
  // raises kFileNotFound.
  return WithSeparator(QZ_SHIPPED_DATA_DIR);
#else
  return "";
#endif
}

bool InstallAddinFolder(std::string_view addin_folder, std::string_view shipped_data_folder) {
  if (addin_folder.empty() || shipped_data_folder.empty()) return false;
  // Nearly always so: the shipped files need not be looked at then.
  if (FolderTargetExists(addin_folder)) return false;
  const std::string shipped = WithSeparator(std::string(shipped_data_folder));
  std::vector<std::string> files;
  for (std::string_view name : kRequiredDataFiles) {
    // Every source is resolved and checked before the copying starts, so a missing file raises
    // while nothing has been created yet.
    files.push_back(ResolvePath(DataFilePath(shipped, name)));
    if (!PlainFileExists(files.back())) {
      Raise(err::kFileNotFound, "The shipped data file " + std::string(name) + " is missing");
    }
  }
  return MakeFolderOfCopies(addin_folder, files);
}

void LocateDataFolder(AddinState& s) {
  const std::string addin_folder = WithSeparator(s.env.addin_folder);
  try {
    InstallAddinFolder(addin_folder, s.env.shipped_data_folder);
  } catch (const Failure&) {
    // Nothing installed: the files are missing and the dialog below asks
    // for them, telling the user to re-install.
  }
  s.DataFolder = GetQzSetting(s.env.settings, keys::kFileLocation);
  if (TrimBlanks(s.DataFolder).empty()) s.DataFolder = addin_folder;
  // The files are taken from one folder as a set: a configured folder with four of the five is
  // dropped whole, not topped up.
  if (!DataFilesPresent(s.DataFolder)) s.DataFolder = addin_folder;
  if (!DataFilesPresent(s.DataFolder)) {
    frmFilesBrowse dialog(s);
    s.env.ui.ShowModal(dialog);
  }
  // A folder that still lacks files is stored as well; the next start tests it again and falls
  // back to the add-in's folder.
  SaveQzSetting(s.env.settings, keys::kFileLocation, s.DataFolder);
  s.DataFilesMissing = !DataFilesPresent(s.DataFolder);
  if (!s.DataFilesMissing) ReportOtherSpellings(s);
}

void ReportOtherSpellings(AddinState& s) {
  for (std::string_view name : kRequiredDataFiles) {
    const std::vector<std::string> spellings = Spellings(DataFilePath(s.DataFolder, name));
    if (spellings.size() < 2) continue;
    std::string others;
    // Starts at 1 because the first spelling is the one in use: of three, the second and third are
    // joined as "b, c".
    for (size_t i = 1; i < spellings.size(); ++i) {
      others += (i > 1 ? ", " : "") + spellings[i];
    }
    s.env.ui.MsgBox("The data folder holds " + std::to_string(spellings.size()) +
                        " spellings of one file: " + spellings.front() + " is read and written, " +
                        others + " is left alone.",
                    MsgBoxButtons::kOkOnly, kDialogTitle);
  }
}

}  // namespace qz
