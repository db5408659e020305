#include "phrase_source.h"

#include <cstdio>
#include <fstream>

#include "platform/failure.h"

namespace qz::train {

void WritePhraseSource(const std::string& path, const std::vector<TrainedPhrase>& table) {
  std::ofstream out(path, std::ios::binary);
  if (!out) Raise(err::kPathNotFound, "cannot write " + path);
  out << "# Built-in phrases, chosen by tools/train from the public corpus.\n"
         "# One record per line: score, category id, phrase.\n";
  char score[32];
  for (const TrainedPhrase& p : table) {
    std::snprintf(score, sizeof score, "%.2f", p.score);
    out << score << "\t" << p.category << "\t" << p.phrase << "\n";
  }
}

}  // namespace qz::train
