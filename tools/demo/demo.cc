// quenzil_demo: Quenzil at work on the in-memory host, one section after the
// other, each on a fresh mail client and a fresh add-in folder installed from
// the shipped data files.
//
//   quenzil_demo SHIPPED_DATA_FOLDER
//
// A section is one function (`int Run...Section(shipped, addin_folder)`,
// returning an exit status) in a file of its own; add it to kSections.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "addin_section.h"
#include "platform/failure.h"
#include "settings_section.h"
#include "verdict_section.h"

namespace {

struct Section {
  const char* folder;  // the section's add-in folder under the temporary one
  int (*run)(const std::string& shipped, const std::string& addin_folder);
};

constexpr Section kSections[] = {
    {"quenzil", qz::demo::RunVerdictSection},
    {"quenzil-settings", qz::demo::RunSettingsSection},
    {"quenzil-addin", qz::demo::RunAddinSection},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quenzil_demo SHIPPED_DATA_FOLDER\n");
    return 2;
  }
  std::string shipped = argv[1];
  if (shipped.back() != '/') shipped += '/';
  std::string temp = std::filesystem::temp_directory_path() / "quenzil-demo-XXXXXX";
  if (mkdtemp(temp.data()) == nullptr) {
    std::perror("quenzil_demo");
    return 1;
  }
  int result = 0;
  try {
    for (const Section& section : kSections) {
      // The add-in folder does not exist yet: the first start installs it.
      result = section.run(shipped, temp + "/" + section.folder + "/");
      if (result != 0) break;
    }
  } catch (const qz::Failure& failure) {
    std::fprintf(stderr, "quenzil_demo: %s (error %d)\n", failure.description().c_str(),
                 failure.number());
    result = 1;
  }
  std::filesystem::remove_all(temp);
  return result;
}
