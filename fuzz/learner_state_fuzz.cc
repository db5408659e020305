// The learner's state file on any bytes: only a Failure may come out, and
// what is read writes back to bytes that read the same.
#include <string>
#include <string_view>

#include "learning/learner_state_file.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  learning::LearnerState state;
  try {
    state = learning::ParseLearnerState(bytes);
  } catch (const Failure&) {
    return 0;
  }
  const std::string written = learning::SerializeLearnerState(state);
  if (learning::SerializeLearnerState(learning::ParseLearnerState(written)) != written) {
    __builtin_trap();
  }
  return 0;
}
