// Guards on the shipped phrase table itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "store/phrase_file.h"

namespace qz {
namespace {

const std::string kSource = std::string(QZ_SOURCE_DIR) + "/data/phrases.txt";

// Ordinary words that hold a spam word inside them. A phrase that occurs in
// one of them fires on mail about medicine, places, cooking or programming
// ("cialis" in "specialist").
const std::vector<std::string> kOrdinaryWords = {
    "specialist", "therapist",  "analysis",    "assessment",   "classic",       "passage",
    "cocktail",   "scunthorpe", "essex",       "middlesex",    "shiitake",      "documentation",
    "title",      "butterfly",  "hancock",     "sextant",      "pharmacology",  "therapeutic",
    "cumulative", "arsenal",    "grapefruit",  "penistone",    "dickens",       "spermatology",
    "winchester", "sussex",     "canalside",   "assume",       "circumstances", "homosapiens",
    "freelancer", "creditable", "casinoesque", "prizewinning", "loaned",        "cashew"};

TEST(ShippedPhraseTableTest, NoPhraseFiresInsideOrdinaryWords) {
  const std::vector<PhraseLines> records = ReadPlainPhraseFile(kSource);
  ASSERT_GT(records.size(), 100u);
  for (const PhraseLines& r : records) {
    const std::string phrase = LowerCase(r.phrase);
    for (const std::string& word : kOrdinaryWords) {
      if (phrase == word) continue;
      EXPECT_EQ(word.find(phrase), std::string::npos)
          << "\"" << r.phrase << "\" (category " << r.category << ") fires inside \"" << word
          << "\"";
    }
  }
}

TEST(ShippedPhraseTableTest, PhrasesAreMeaningfulAndTheTableLeavesRoomForCustomFilters) {
  const std::vector<PhraseLines> records = ReadPlainPhraseFile(kSource);
  EXPECT_LT(records.size(), 5000u);  // far under 32,767: room for custom filters
  for (const PhraseLines& r : records) {
    EXPECT_GE(r.phrase.size(), 3u) << r.phrase;
    const double score = std::stod(r.score);
    // Spam signs and the weighted categories push towards junk, category 0
    // away from it: the sliders weigh only evidence of spam.
    if (r.category == "0") {
      EXPECT_LT(score, 0.0) << r.phrase;
    } else {
      EXPECT_GT(score, 0.0) << r.phrase;
    }
  }
}

}  // namespace
}  // namespace qz
