#ifndef QUENZIL_PLATFORM_USER_FOLDERS_H_
#define QUENZIL_PLATFORM_USER_FOLDERS_H_

#include <string>

// Where the programs keep the user's own files, from the environment as the
// XDG base directory conventions say. Both read the environment at each call
// and create nothing.
namespace qz {

// The folder of the settings file: $XDG_CONFIG_HOME/quenzil when
// XDG_CONFIG_HOME is an absolute path, else ~/.config/quenzil (the home
// folder from HOME, or from the password database when HOME is empty, or
// "." when neither has one). It does not end in kPathSeparator.
std::string DefaultSettingsFolder();

// The add-in's own folder, which holds its data files:
// $XDG_DATA_HOME/quenzil/ when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/quenzil/ with the home folder found as above. It ends in
// kPathSeparator.
std::string AddinFolder();

// The folder of the programs' own state (command bars, the journal of
// moves): $XDG_STATE_HOME/quenzil when XDG_STATE_HOME is an absolute path,
// else ~/.local/state/quenzil with the home folder found as above. It does
// not end in kPathSeparator.
std::string StateFolder();

}  // namespace qz

#endif  // QUENZIL_PLATFORM_USER_FOLDERS_H_
