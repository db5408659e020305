/*
 * Tests the phrase file in its two forms: the scrambled one, whose lines have each byte raised by
 * kPhraseLineOffset, and the plain, tab-separated source of score, category and phrase. The line
 * encoder comes first, then the shipped data, then small files written to a temporary folder.
 * PhraseLines holds the fields as text, which lets tests compare spelling, while PhraseFileReader
 * hands out converted records, one per ReadRecord call.
 */
#include "store/phrase_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using test::FailureNumber;
using test::ReadBytes;
using test::WriteBytes;

const std::string kShipped = std::string(QZ_SOURCE_DIR) + "/data/";

TEST(PhraseLineTest, EveryByteFromTheOffsetUpRoundTrips) {
  std::string all;
  // Codes stop at 255 - kPhraseLineOffset because a higher one plus the offset would no longer fit
  // in a byte. Code 0 comes first, so the first scrambled byte is the offset itself.
  for (int code = 0; code <= 255 - kPhraseLineOffset; ++code) all += static_cast<char>(code);
  const std::string scrambled = EncodePhraseLine(all);
  EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), kPhraseLineOffset);
  EXPECT_EQ(DecodePhraseLine(scrambled), all);
  EXPECT_EQ(DecodePhraseLine(""), "");
}

TEST(PhraseLineTest, BytesOutsideTheRangeFail) {
  EXPECT_EQ(FailureNumber([] { DecodePhraseLine(std::string("ab\x04", 3)); }),
            err::kInvalidProcedureCall);
  // Built by length, since a literal "\0" would convert to an empty string, and that decodes
  // without failure.
  EXPECT_EQ(FailureNumber([] { DecodePhraseLine(std::string(1, '\0')); }),
            err::kInvalidProcedureCall);
  EXPECT_EQ(FailureNumber([] { EncodePhraseLine("\xFF"); }), err::kInvalidProcedureCall);
}

// The shipped phrase file is made from its plain source; they must agree.
TEST(ShippedPhraseFileTest, ScrambledFileHoldsThePlainSource) {
  // Both readers leave the fields as text, so a score spelled 1.5 in one file and 1.50 in the
  // other counts as a difference.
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
  // Comparing whole sets fails on a missing category and on an id outside 0 to 8 alike.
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
  // The file opens with the record count, scrambled as a line of its own, while the line end stays
  // plain: one byte for "2", then CR and LF.
  EXPECT_EQ(bytes.substr(0, 3), EncodePhraseLine("2") + "\r\n");
}

TEST(PhraseFileTest, CharactersOutsideTheCodePageAreRefusedAndNothingIsWritten) {
  test::TempFolder dir;
  const std::string path = dir.File("Orvane.Dat");
  EXPECT_EQ(FailureNumber([&] {
              WritePhraseFile(path, {{"snow ☃", "1", "3"}});
            }),
            err::kInvalidProcedureCall);
  // kFileNotFound shows that the refusal leaves not even an empty file behind.
  EXPECT_EQ(FailureNumber([&] { PhraseFileReader r(path); }), err::kFileNotFound);
}

TEST(PlainPhraseFileTest, MistakesAreRefusedNamingTheLine) {
  test::TempFolder dir;
  struct Case {
    const char* text;
    const char* line;  // the start of the failure's description
  };
  const std::vector<Case> cases = {
      {"1\t4 free gift\n", "Line 1:"},
      {"# header\n\n1 4 free gift\n", "Line 3:"},
      {"1\t4\tfree gift \n", "Line 1:"},
      {"1\t4\tfree\tgift\n", "Line 1:"},
      {"1e3\t4\tfree gift\n", "Line 1:"},
      {"1\t4\tfine\n,5\t4\tfree gift\n", "Line 2:"},
      {"1\t70000\tfree gift\n", "Line 1:"},
      {"1\t4.0\tfree gift\n", "Line 1:"},
      {"1\t4\tcaf\xE9\n", "Line 1:"},
      {"# x\n1\t4\tf\xC3\xBCr\n", "Line 2: the character \"\xC3\xBC\""},
      {"1\t4\tsnow \xE2\x98\x83\n",
       "Line 1: the character \"\xE2\x98\x83\" is not in the code page"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir.File("plain.txt"), c.text);
    try {
      ReadPlainPhraseFile(dir.File("plain.txt"));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Failure& f) {
      // rfind with position 0 can match at the start alone, so this is a starts-with test.
      EXPECT_EQ(f.description().rfind(c.line, 0), 0u) << c.text << " gave " << f.description();
    }
  }
}

TEST(PlainPhraseFileTest, CommentsAndEmptyLinesAreSkippedAndFieldsKeptAsWritten) {
  test::TempFolder dir;
  WriteBytes(dir.File("plain.txt"),
             "# built-in phrases\r\n\n1.50\t4\tfree gift\r\n-0.5\t0\t\n2\t8\t#1 offer!\n");
  const std::vector<PhraseLines> records = ReadPlainPhraseFile(dir.File("plain.txt"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].phrase, "free gift");
  EXPECT_EQ(records[0].score, "1.50");
  EXPECT_EQ(records[0].category, "4");
  EXPECT_EQ(records[1].phrase, "");           // an empty phrase is a record
  EXPECT_EQ(records[2].phrase, "#1 offer!");  // only a line's first character makes a comment
}

TEST(PlainPhraseFileTest, PlainAndScrambledFormsRoundTrip) {
  test::TempFolder dir;
  const std::vector<PhraseLines> records = {{"make money fast", "1.5", "3"}, {"", "0", "8"}};
  WritePhraseFile(dir.File("Orvane.Dat"), records);
  // Each line of the header text gets "# " in front, and an empty one a bare "#", so the reader
  // skips the whole header.
  WritePlainPhraseFile(dir.File("plain.txt"), ReadPhraseFileLines(dir.File("Orvane.Dat")),
                       "two records\n\nand an empty comment line");
  const std::vector<PhraseLines> back = ReadPlainPhraseFile(dir.File("plain.txt"));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].phrase, "make money fast");
  EXPECT_EQ(back[0].score, "1.5");
  EXPECT_EQ(back[1].category, "8");
  EXPECT_EQ(ReadBytes(dir.File("plain.txt")).rfind("# two records\r\n#\r\n# and", 0), 0u);
  // A tab inside a phrase would read back as a fourth field, so the writer refuses it.
  EXPECT_EQ(FailureNumber([&] {
              WritePlainPhraseFile(dir.File("bad.txt"), {{"tab\there", "1", "8"}});
            }),
            err::kInvalidProcedureCall);
}

}  // namespace
}  // namespace qz
