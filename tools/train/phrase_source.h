#ifndef QUENZIL_TOOLS_TRAIN_PHRASE_SOURCE_H_
#define QUENZIL_TOOLS_TRAIN_PHRASE_SOURCE_H_

#include <string>
#include <vector>

#include "trainer.h"

namespace qz::train {

// Writes the trained table as the plain, readable source of the phrase file.
void WritePhraseSource(const std::string& path, const std::vector<TrainedPhrase>& table);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_PHRASE_SOURCE_H_
