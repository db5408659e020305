#ifndef QUENZIL_TESTS_SUPPORT_PHRASE_RECORDS_H_
#define QUENZIL_TESTS_SUPPORT_PHRASE_RECORDS_H_

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "store/state.h"

namespace qz::test {

// Whether two record tables hold the same records in the same order, the
// scores bit for bit; the failure names the first record that differs.
//   EXPECT_TRUE(SameRecords(ReadLearnedPhrases(path), records));
inline testing::AssertionResult SameRecords(const std::vector<PhraseRecord>& a,
                                            const std::vector<PhraseRecord>& b) {
  if (a.size() != b.size()) {
    return testing::AssertionFailure() << a.size() << " records against " << b.size();
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Phrase != b[i].Phrase || a[i].Category != b[i].Category ||
        std::bit_cast<uint32_t>(a[i].Score) != std::bit_cast<uint32_t>(b[i].Score)) {
      return testing::AssertionFailure()
             << "record " << i << ": \"" << a[i].Phrase << "\" " << a[i].Category << " "
             << a[i].Score << " against \"" << b[i].Phrase << "\" " << b[i].Category << " "
             << b[i].Score;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_PHRASE_RECORDS_H_
