/*
 * Builds the settings, data and state folder paths from the environment, without checking that any
 * of them exists. An XDG variable wins only when it starts with "/"; an unset, empty or relative
 * value falls through to a path under the home folder.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text_file.h"

namespace qz {

namespace {

// The home folder: HOME, or the password database's entry when HOME is
// empty, or "." when neither has one.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  // The entry getpwuid points to may be overwritten by a later call, so pw_dir is turned into the
  // returned string at once.
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return ".";
}

}  // namespace

std::string DefaultSettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/quenzil";
  return HomeFolder() + "/.config/quenzil";
}

std::string AddinFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return WithSeparator(std::string(xdg) + "/quenzil");
  return WithSeparator(HomeFolder() + "/.local/share/quenzil");
}

std::string StateFolder() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/quenzil";
  return HomeFolder() + "/.local/state/quenzil";
}

}  // namespace qz
