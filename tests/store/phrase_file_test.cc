#include "store/phrase_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "store_test_util.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using test::FailureNumber;
using test::ReadBytes;
using test::WriteBytes;

const std::string kShipped = std::string(QZ_SOURCE_DIR) + "/data/";

TEST(PhraseLineTest, EveryByteFromTheOffsetUpRoundTrips) {
  std::string all;
  for (int code = 0; code <= 255 - kPhraseLineOffset; ++code) all += static_cast<char>(code);
  const std::string scrambled = EncodePhraseLine(all);
  EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), kPhraseLineOffset);
  EXPECT_EQ(DecodePhraseLine(scrambled), all);
  EXPECT_EQ(DecodePhraseLine(""), "");
}

TEST(PhraseLineTest, BytesOutsideTheRangeFail) {
  EXPECT_EQ(FailureNumber([] { DecodePhraseLine(std::string("ab\x04", 3)); }),
            err::kInvalidProcedureCall);
  EXPECT_EQ(FailureNumber([] { DecodePhraseLine(std::string(1, '\0')); }),
            err::kInvalidProcedureCall);
  EXPECT_EQ(FailureNumber([] { EncodePhraseLine("\xFF"); }), err::kInvalidProcedureCall);
}

// The shipped phrase file is made from its plain source; they must agree.
TEST(ShippedPhraseFileTest, ScrambledFileHoldsThePlainSource) {
  const std::vector<PhraseLines> plain = ReadPlainPhraseFile(kShipped + "phrases.txt");
  const std::vector<PhraseLines> scrambled = ReadPhraseFileLines(kShipped + "Orvane.Dat");
  ASSERT_EQ(plain.size(), scrambled.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].phrase, scrambled[i].phrase) << "record " << i + 1;
    EXPECT_EQ(plain[i].score, scrambled[i].score) << "record " << i + 1;
    EXPECT_EQ(plain[i].category, scrambled[i].category) << "record " << i + 1;
  }
}

TEST(ShippedPhraseFileTest, CoversEveryCategoryWithNegativeCategoryZeroPhrases) {
  PhraseFileReader reader(kShipped + "Orvane.Dat");
  std::set<int> categories;
  int negative_zero = 0;
  for (int i = 0; i < reader.count(); ++i) {
    PhraseRecord r = reader.ReadRecord();
    categories.insert(r.Category);
    if (r.Category == 0 && r.Score < 0) ++negative_zero;
  }
  EXPECT_EQ(categories, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_GE(negative_zero, 2);
}

TEST(PhraseFileTest, WrittenFileReadsBackAsRecords) {
  test::TempFolder dir;
  const std::string path = dir.File("Orvane.Dat");
  WritePhraseFile(path, {{"Café au lait", "1.25", "3"}, {"", "-2", "0"}});
  PhraseFileReader reader(path);
  ASSERT_EQ(reader.count(), 2);
  PhraseRecord first = reader.ReadRecord();
  EXPECT_EQ(first.Phrase, "Café au lait");
  EXPECT_EQ(first.Score, 1.25f);
  EXPECT_EQ(first.Category, 3);
  PhraseRecord second = reader.ReadRecord();
  EXPECT_EQ(second.Phrase, "");
  EXPECT_EQ(second.Score, -2.0f);
  // One byte per character in the code page: "é" is 0xE9 scrambled.
  const std::string bytes = ReadBytes(path);
  EXPECT_NE(bytes.find(static_cast<char>(0xE9 + kPhraseLineOffset)), std::string::npos);
  EXPECT_EQ(bytes.substr(0, 3), EncodePhraseLine("2") + "\r\n");
}

TEST(PhraseFileTest, CharactersOutsideTheCodePageAreRefusedAndNothingIsWritten) {
  test::TempFolder dir;
  const std::string path = dir.File("Orvane.Dat");
  EXPECT_EQ(FailureNumber([&] { WritePhraseFile(path, {{"snow ☃", "1", "3"}}); }),
            err::kInvalidProcedureCall);
  EXPECT_EQ(FailureNumber([&] { PhraseFileReader r(path); }), err::kFileNotFound);
}

TEST(PlainPhraseFileTest, MistakesAreRefusedNamingTheLine) {
  test::TempFolder dir;
  struct Case {
    const char* text;
    const char* line;  // the start of the failure's description
  };
  const std::vector<Case> cases = {
      {"2\nfree gift\n1\n4\n", "Line 1:"},
      {"1\nfree gift\n1\n", "Line 1:"},
      {"x\n", "Line 1:"},
      {"", "Line 1:"},
      {"1\nfree gift \n1\n4\n", "Line 2:"},
      {"1\nfree gift\n1e3\n4\n", "Line 3:"},
      {"1\nfree gift\n,5\n4\n", "Line 3:"},
      {"1\nfree gift\n1\n70000\n", "Line 4:"},
      {"1\nfree gift\n1\n4.0\n", "Line 4:"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir.File("plain.txt"), c.text);
    try {
      ReadPlainPhraseFile(dir.File("plain.txt"));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Failure& f) {
      EXPECT_EQ(f.description().rfind(c.line, 0), 0u) << c.text << " gave " << f.description();
    }
  }
  WriteBytes(dir.File("plain.txt"), "2\nfree gift\n1\n4\n\n-0.5\n0\n");
  EXPECT_EQ(ReadPlainPhraseFile(dir.File("plain.txt")).size(), 2u);
}

TEST(PlainPhraseFileTest, PlainAndScrambledFormsRoundTrip) {
  test::TempFolder dir;
  const std::vector<PhraseLines> records = {{"make money fast", "1.5", "3"}, {"", "0", "8"}};
  WritePhraseFile(dir.File("Orvane.Dat"), records);
  WritePlainPhraseFile(dir.File("plain.txt"), ReadPhraseFileLines(dir.File("Orvane.Dat")));
  const std::vector<PhraseLines> back = ReadPlainPhraseFile(dir.File("plain.txt"));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].phrase, "make money fast");
  EXPECT_EQ(back[1].category, "8");
}

}  // namespace
}  // namespace qz
