// phrasefile: makes the scrambled phrase file from its plain source and
// turns a scrambled phrase file back into the plain form.
//
//   phrasefile encode PLAIN SCRAMBLED
//   phrasefile decode SCRAMBLED PLAIN
//
// The plain form is described in README.md beside this file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "store/phrase_file.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: phrasefile encode PLAIN SCRAMBLED\n"
               "       phrasefile decode SCRAMBLED PLAIN\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string command = argv[1];
  const std::string from = argv[2];
  const std::string to = argv[3];
  try {
    if (command == "encode") {
      const std::vector<qz::PhraseLines> records = qz::ReadPlainPhraseFile(from);
      qz::WritePhraseFile(to, records);
      // Read it back the way the add-in will, so a file that would not load
      // is never left behind unnoticed.
      if (qz::ReadPhraseFileLines(to).size() != records.size()) {
        std::fprintf(stderr, "phrasefile: %s does not read back\n", to.c_str());
        return 1;
      }
      std::printf("%zu records written to %s\n", records.size(), to.c_str());
    } else if (command == "decode") {
      const std::vector<qz::PhraseLines> records = qz::ReadPhraseFileLines(from);
      qz::WritePlainPhraseFile(to, records);
      std::printf("%zu records written to %s\n", records.size(), to.c_str());
    } else {
      return Usage();
    }
  } catch (const qz::Failure& failure) {
    std::fprintf(stderr, "phrasefile: %s (error %d)\n", failure.description().c_str(),
                 failure.number());
    return 1;
  }
  return 0;
}
