#ifndef QUENZIL_TESTS_SUPPORT_FAILURE_NUMBER_H_
#define QUENZIL_TESTS_SUPPORT_FAILURE_NUMBER_H_

#include <cstdint>
#include <functional>

#include "platform/failure.h"

namespace qz::test {

// The number of the Failure that `call` raises; 0 when it raises none.
//   EXPECT_EQ(FailureNumber([&] { folder->Items()->Item(9); }), err::kSubscriptOutOfRange);
inline int32_t FailureNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_FAILURE_NUMBER_H_
