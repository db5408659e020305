#ifndef QUENZIL_TOOLS_TRAIN_PHRASE_SOURCE_H_
#define QUENZIL_TOOLS_TRAIN_PHRASE_SOURCE_H_

#include <string>
#include <string_view>
#include <vector>

#include "trainer.h"

namespace qz::train {

// Writes the trained table as the plain, readable source of the phrase file
// (store/phrase_file.h), scores with two decimals, `comment` at the top.
void WritePhraseSource(const std::string& path, const std::vector<TrainedPhrase>& table,
                       std::string_view comment);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_PHRASE_SOURCE_H_
