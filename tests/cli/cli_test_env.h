#ifndef QUENZIL_TESTS_CLI_CLI_TEST_ENV_H_
#define QUENZIL_TESTS_CLI_CLI_TEST_ENV_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/settings_store.h"
#include "store/settings_keys.h"
#include "support/data_folder.h"
#include "support/mail_text.h"
#include "support/temp_folder.h"

// A user's home for the command-line program: HOME and the XDG folders point
// into a temporary folder for the test's lifetime, the Maildir is
// ~/Maildir, and the setting "FileLocation" names a data folder of test
// phrases, so that the program's first start finds its data there.
namespace qz::test {

class CliHome {
 public:
  explicit CliHome(std::vector<PhraseLines> phrases = {{std::string(kJunkPhrase), "3", "8"}})
      : data_(std::move(phrases)) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home_.File("data").c_str(), 1);
    setenv("XDG_STATE_HOME", home_.File("state").c_str(), 1);
    for (const char* sub : {"cur", "new", "tmp"}) {
      std::filesystem::create_directories(maildir() + "/" + sub);
    }
    SetSetting(keys::kFileLocation, data_.folder());
  }
  ~CliHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  std::string home() const { return home_.path(); }
  std::string maildir() const { return home_.File("Maildir"); }
  // The program's folder of settings ($XDG_CONFIG_HOME/quenzil).
  std::string ConfigFolder() const { return home_.File("config/quenzil"); }
  const TestDataFolder& data() const { return data_; }

  // Puts the shipped data files in place of the test phrases, so that the
  // program judges as it does where it is installed.
  void UseShippedData() const {
    for (std::string_view name : kRequiredDataFiles) {
      std::filesystem::copy_file(std::string(QZ_SOURCE_DIR) + "/data/" + std::string(name),
                                 data_.File(name),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  void SetSetting(std::string_view key, std::string_view value) {
    OpenIniSettingsStore(ConfigFolder())->SaveSetting(keys::kApp, keys::kSettings, key, value);
  }
  std::string Setting(std::string_view key) {
    return OpenIniSettingsStore(ConfigFolder())->GetSetting(keys::kApp, keys::kSettings, key);
  }

  // Writes a message file into `folder` ("" the Inbox, else a Maildir++
  // folder name such as ".INBOX.Junk Mail") and returns its path.
  std::string Put(std::string_view folder, const std::string& name, const std::string& message,
                  bool seen = false) {
    std::string dir = maildir() + (folder.empty() ? "" : "/" + std::string(folder));
    for (const char* sub : {"cur", "new", "tmp"})
      std::filesystem::create_directories(dir + "/" + sub);
    std::string path = dir + "/cur/" + name + (seen ? ":2,S" : ":2,");
    std::ofstream(path, std::ios::binary) << message;
    return path;
  }
  // The number of message files in a folder's cur/ and new/.
  int Count(std::string_view folder) const {
    std::string dir = maildir() + (folder.empty() ? "" : "/" + std::string(folder));
    int n = 0;
    for (const char* sub : {"cur", "new"}) {
      if (!std::filesystem::is_directory(dir + "/" + sub)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(dir + "/" + sub)) {
        n += entry.is_regular_file() ? 1 : 0;
      }
    }
    return n;
  }

 private:
  TempFolder home_;
  TestDataFolder data_;
  std::map<std::string, std::optional<std::string>> saved_;
};

inline constexpr std::string_view kJunkFolder = ".INBOX.Junk Mail";

// One command run in process.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline Outcome RunCommand(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = cli::RunQuenzil(args, in, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_CLI_CLI_TEST_ENV_H_
