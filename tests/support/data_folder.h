#ifndef QUENZIL_TESTS_SUPPORT_DATA_FOLDER_H_
#define QUENZIL_TESTS_SUPPORT_DATA_FOLDER_H_

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_files.h"
#include "store/phrase_file.h"
#include "support/temp_folder.h"

// A temporary data folder holding the five data files, for tests that load
// the phrase table and the sender lists from disk. Header-only: it uses the
// store's writers, so only test programs that link the store include it.
namespace qz::test {

// The phrase a message needs to be junk in a TestDataFolder by default: one
// record of category 8 (unweighted) with score 3, so one hit in the body is
// junk whatever the weights are.
inline constexpr std::string_view kJunkPhrase = "cheap pills";

// A phrase file of these lines, each scrambled.
inline std::string Scrambled(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += EncodePhraseLine(line) + "\r\n";
  return bytes;
}

class TestDataFolder : public TempFolder {
 public:
  explicit TestDataFolder(std::vector<PhraseLines> phrases = {
                              {std::string(kJunkPhrase), "3", "8"}}) {
    WritePhraseFile(File(kPhraseFileName), phrases);
    WriteCustomFilterFile(File(kCustomFilterFileName), {});
    for (std::string_view name : {kBanFileName, kAllowFileName, kContactFileName}) {
      WriteListFileDialogForm(File(name), {});
    }
  }

  std::string File(std::string_view name) const { return DataFilePath(folder(), name); }

  // The bytes of a data file; "" when it does not exist.
  std::string Read(std::string_view name) const {
    std::string content;
    if (std::FILE* f = std::fopen(File(name).c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
      std::fclose(f);
    }
    return content;
  }
  void Write(std::string_view name, std::string_view bytes) const {
    if (std::FILE* f = std::fopen(File(name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  bool Exists(std::string_view name) const { return std::filesystem::exists(File(name)); }
  void Remove(std::string_view name) const { std::filesystem::remove(File(name)); }
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_DATA_FOLDER_H_
