#ifndef QUENZIL_ENGINE_DATA_FOLDER_H_
#define QUENZIL_ENGINE_DATA_FOLDER_H_

#include <string>
#include <string_view>

#include "store/state.h"

// Locating the data folder that holds the five data files.
namespace qz {

// True when every file of kRequiredDataFiles exists in `folder` as a plain
// file (not a folder, not hidden); `folder` must end in kPathSeparator and
// the names are appended to it as they are (matched without regard to case).
bool DataFilesPresent(std::string_view folder);

// Sets s.DataFolder: the setting "FileLocation"; when that is blank or lacks
// a data file, s.env.addin_folder (created first from
// s.env.shipped_data_folder when it does not exist yet, see
// InstallAddinFolder); when that lacks one too, the folder the user enters in
// frmFilesBrowse (shown modally through s.env.ui). Then writes s.DataFolder
// to "FileLocation" whatever happened, and sets s.DataFilesMissing to
// !DataFilesPresent(s.DataFolder).
void LocateDataFolder(AddinState& s);

// The installer's role: when `addin_folder` does not exist, creates it and
// copies every regular file of `shipped_data_folder` into it. Returns true
// when it created the folder; false when the folder already existed (nothing
// is touched then, so a file that later goes missing stays missing) or
// `shipped_data_folder` is empty. A failure to create or copy is a Failure
// (err::kPathNotFound, err::kPermissionDenied, err::kDeviceIo); a
// half-created folder is removed again.
bool InstallAddinFolder(std::string_view addin_folder, std::string_view shipped_data_folder);

}  // namespace qz

#endif  // QUENZIL_ENGINE_DATA_FOLDER_H_
