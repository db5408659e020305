#include "engine/phrase_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"

namespace qz {
namespace {

// What a search of one pattern after the other finds.
std::vector<uint32_t> Naive(const std::vector<std::string>& patterns, std::string_view text) {
  std::vector<uint32_t> found;
  for (uint32_t i = 0; i < patterns.size(); ++i) {
    if (Occurs(patterns[i], text)) found.push_back(i);
  }
  return found;
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> found) {
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<uint32_t> Found(const PhraseMatcher& m, std::string_view text) {
  std::vector<uint32_t> found;
  m.Find(text, found);
  return Sorted(found);
}

// The search without a matcher.
std::vector<uint32_t> FoundOnce(const std::vector<std::string>& patterns, std::string_view text) {
  std::vector<uint32_t> found;
  PhraseMatcher::FindOnce(patterns, text, found);
  return Sorted(found);
}

TEST(PhraseMatcherTest, FindsEachOccurringPatternOnce) {
  const std::vector<std::string> patterns = {"he", "she", "his", "hers", "", "she", "x", "e"};
  PhraseMatcher m(patterns);
  EXPECT_EQ(Found(m, "ushers"), (std::vector<uint32_t>{0, 1, 3, 4, 5, 7}));
  EXPECT_EQ(Found(m, "hehehe"), (std::vector<uint32_t>{0, 4, 7}));
  EXPECT_EQ(Found(m, "q"), (std::vector<uint32_t>{4}));  // the empty pattern
  EXPECT_EQ(Found(m, ""), (std::vector<uint32_t>{}));    // nothing in an empty text
  EXPECT_EQ(Found(PhraseMatcher({}), "abc"), (std::vector<uint32_t>{}));
  for (std::string_view text : {"ushers", "hehehe", "q", ""}) {
    EXPECT_EQ(FoundOnce(patterns, text), Found(m, text)) << text;
  }
}

// Random tables against the one-by-one search: small alphabets (patterns
// sharing grams, near misses everywhere), every pattern length from the
// shortest to well past the 8-byte anchor grams (anchors inside a pattern,
// not only at its start), and a wide alphabet with a large table.
TEST(PhraseMatcherTest, AgreesWithSearchingOnePhraseAfterTheOther) {
  std::mt19937 rng(12345);
  struct Shape {
    int alphabet;
    int patterns;
    int max_length;
  };
  for (Shape shape : {Shape{2, 40, 6}, Shape{4, 300, 8}, Shape{3, 200, 40}, Shape{230, 3000, 10}}) {
    for (int round = 0; round < 20; ++round) {
      auto letter = [&] { return static_cast<char>(1 + rng() % shape.alphabet); };
      std::string text;
      for (int i = 0; i < 2000; ++i) text += letter();
      std::vector<std::string> patterns;
      for (int i = 0; i < shape.patterns; ++i) {
        const size_t length = rng() % (shape.max_length + 1);
        if (rng() % 2) {  // a piece of the text: certain to occur
          patterns.push_back(text.substr(rng() % (text.size() - length), length));
        } else {
          std::string p;
          for (size_t k = 0; k < length; ++k) p += letter();
          patterns.push_back(p);
        }
      }
      PhraseMatcher m(patterns);
      const std::string part = text.substr(0, rng() % text.size());
      ASSERT_EQ(Found(m, text), Naive(patterns, text)) << "alphabet " << shape.alphabet;
      ASSERT_EQ(Found(m, part), Naive(patterns, part)) << "alphabet " << shape.alphabet;
      ASSERT_EQ(FoundOnce(patterns, text), Naive(patterns, text)) << "alphabet " << shape.alphabet;
      ASSERT_EQ(FoundOnce(patterns, part), Naive(patterns, part)) << "alphabet " << shape.alphabet;
    }
  }
}

// Searched directly at first and through its matcher later, the lazy one
// finds the same at every search.
TEST(PhraseMatcherTest, LazyMatcherFindsTheSameBeforeAndAfterBuilding) {
  const std::vector<std::string> patterns = {"he", "she", "", "hers", "ushers", "she", "x"};
  const LazyPhraseMatcher lazy(patterns);
  for (int round = 0; round < 10; ++round) {
    for (std::string_view text : {"ushers", "hehehe", ""}) {
      std::vector<uint32_t> found;
      lazy.Find(text, found);
      ASSERT_EQ(Sorted(found), Naive(patterns, text)) << "round " << round << ": " << text;
    }
  }
}

TEST(PhraseMatcherTest, MatchesBytesOfMultiByteCharacters) {
  const std::vector<std::string> patterns = {"café", "\xC3", "é au", "\xFF\xFE"};
  PhraseMatcher m(patterns);
  EXPECT_EQ(Found(m, "un café au lait"), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(Found(m, "x\xFF\xFEy"), (std::vector<uint32_t>{3}));
  EXPECT_EQ(FoundOnce(patterns, "un café au lait"), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(FoundOnce(patterns, "x\xFF\xFEy"), (std::vector<uint32_t>{3}));
}

}  // namespace
}  // namespace qz
