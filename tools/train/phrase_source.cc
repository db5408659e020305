/*
 * Turns each trained phrase into a text record, keeping table order and rounding the score to two
 * decimals, so 1.256 becomes "1.26", then hands all records to the phrase file writer.
 */
#include "phrase_source.h"

#include <cstdio>

#include "store/phrase_file.h"

namespace qz::train {

void WritePhraseSource(const std::string& path, const std::vector<TrainedPhrase>& table,
                       std::string_view comment) {
  std::vector<PhraseLines> records;
  char score[32];
  for (const TrainedPhrase& p : table) {
    std::snprintf(score, sizeof score, "%.2f", static_cast<double>(p.score));
    records.push_back({p.phrase, score, std::to_string(p.category)});
  }
  WritePlainPhraseFile(path, records, comment);
}

}  // namespace qz::train
