#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qz {
namespace {

// Sets an environment variable for the life of the object and puts back what
// was there before.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
  }
  ~ScopedEnv() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }
  void Set(const char* value) { setenv(name_, value, 1); }
  void Unset() { unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Each folder follows its XDG variable when that is an absolute path, and
// the home folder otherwise.
TEST(UserFolders, FollowTheirXdgVariableOrTheHomeFolder) {
  struct Case {
    const char* variable;
    std::string (*folder)();
    const char* from_xdg;   // with the variable "/somewhere/xdg"
    const char* from_home;  // with HOME "/home/someone"
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", DefaultSettingsFolder, "/somewhere/xdg/quenzil",
       "/home/someone/.config/quenzil"},
      {"XDG_DATA_HOME", AddinFolder, "/somewhere/xdg/quenzil/",
       "/home/someone/.local/share/quenzil/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    ScopedEnv xdg(c.variable);
    ScopedEnv home("HOME");
    xdg.Set("/somewhere/xdg");
    EXPECT_EQ(c.folder(), c.from_xdg);
    xdg.Unset();
    home.Set("/home/someone");
    EXPECT_EQ(c.folder(), c.from_home);
    xdg.Set("relative/is/ignored");
    EXPECT_EQ(c.folder(), c.from_home);
  }
}

// Without HOME both folders come from the same home folder.
TEST(UserFolders, AgreeOnTheHomeFolderWhenHomeIsEmpty) {
  ScopedEnv config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME"), home("HOME");
  config.Unset();
  data.Unset();
  home.Set("");
  const std::string settings = DefaultSettingsFolder();
  const std::string addin = AddinFolder();
  const std::string base =
      settings.substr(0, settings.size() - std::string("/.config/quenzil").size());
  EXPECT_FALSE(base.empty());
  EXPECT_EQ(addin, base + "/.local/share/quenzil/");
}

}  // namespace
}  // namespace qz
