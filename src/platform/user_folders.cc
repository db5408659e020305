#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text_file.h"

namespace qz {

std::string DefaultSettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/quenzil";
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && home[0] != '\0') {
    base = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    base = pw->pw_dir;
  } else {
    base = ".";
  }
  return base + "/.config/quenzil";
}

std::string AddinFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return WithSeparator(std::string(xdg) + "/quenzil");
  const char* home = std::getenv("HOME");
  return WithSeparator(std::string(home ? home : "") + "/.local/share/quenzil");
}

}  // namespace qz
