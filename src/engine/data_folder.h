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
// !DataFilesPresent(s.DataFolder). With the files present, ends with
// ReportOtherSpellings, so a start-up says it once.
void LocateDataFolder(AddinState& s);

// For each data file spelt more than one way in s.DataFolder ("AddBan.Dat"
// and "addban.dat" on a case-sensitive file system), a notice titled
// "Quenzil 1.5" naming the spelling every reader and writer uses
// (ResolvePath) and the ones left alone.
void ReportOtherSpellings(AddinState& s);

// The installer's role: when `addin_folder` does not exist, creates it
// holding a copy of the five data files of `shipped_data_folder` (names
// matched without regard to case). Returns true when it created the folder;
// false when the folder already existed (nothing is touched then, so a file
// that later goes missing stays missing, and the shipped files are not
// looked at) or either argument is empty. The
// folder appears whole or not at all: it is filled beside its final place
// and renamed into it. A shipped file that is missing fails with
// err::kFileNotFound, any other failure to create or copy with
// err::kPathNotFound or err::kDeviceIo.
bool InstallAddinFolder(std::string_view addin_folder, std::string_view shipped_data_folder);

// The folder of the shipped data files the add-in's folder is first filled
// from (ending in kPathSeparator): share/quenzil/ beside the running
// program's bin/ folder when that holds every data file (DataFilesPresent),
// else the source tree's data/ folder the program was built from, or "" when
// the build named none.
std::string ShippedDataFolder();

}  // namespace qz

#endif  // QUENZIL_ENGINE_DATA_FOLDER_H_
