// The learning's two files on any bytes: the learned phrase file's reader
// and the state's parser. Only a Failure may come out, and a state that was
// read writes a text that reads back as the same state.
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "learning/learner_state_file.h"
#include "platform/failure.h"
#include "store/learned_phrases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Write("OrvaneLearn.Dat", bytes);
  try {
    ReadLearnedPhrases(fuzz::Folder() + "OrvaneLearn.Dat");
  } catch (const Failure&) {
  }
  try {
    const std::string text = learning::SerializeLearnerState(learning::ParseLearnerState(bytes));
    if (learning::SerializeLearnerState(learning::ParseLearnerState(text)) != text) {
      __builtin_trap();
    }
  } catch (const Failure&) {
  }
  return 0;
}
