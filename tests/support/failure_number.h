#ifndef QUENZIL_TESTS_SUPPORT_FAILURE_NUMBER_H_
#define QUENZIL_TESTS_SUPPORT_FAILURE_NUMBER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/failure.h"

namespace qz::test {

// What a call raised: its Failure's number and detail; 0 and "" when it
// raised none.
struct RaisedFailure {
  int32_t number = 0;
  std::string detail;
};

// The Failure that `call` raises, for a test that checks both its number
// and its detail from one call.
//   const RaisedFailure raised = FailureOf([&] { LoadPhraseTable(s); });
inline RaisedFailure FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return {failure.number(), failure.detail()};
  }
  return {};
}

// The number of the Failure that `call` raises; 0 when it raises none.
//   EXPECT_EQ(FailureNumber([&] { folder->Items()->Item(9); }), err::kSubscriptOutOfRange);
inline int32_t FailureNumber(const std::function<void()>& call) { return FailureOf(call).number; }

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_FAILURE_NUMBER_H_
