/*
 * Checks that learned phrases survive the trip through their text file, that hand edits are read,
 * and that damage is reported with the file and line. It also covers cutting a list of records
 * down to a maximum size. The writer has to refuse what the reader could not give back, and must
 * do so before it touches the file. Scores are single precision but travel as decimal text, which
 * is why the round-trip test first passes its scores through that text.
 */
#include "store/learned_phrases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"
#include "support/phrase_records.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using test::FailureNumber;
using test::ReadBytes;
using test::SameRecords;
using test::WriteBytes;

// The file a person reads: UTF-8 as it stands (not the code page), CR LF,
// "score category phrase", comments first; reading it back gives the same
// records bit for bit, in the same order.
TEST(LearnedPhraseFileTest, WrittenAndReadBackBitForBit) {
  test::TempFolder dir;
  const std::string path = dir.File("OrvaneLearn.Dat");
  // A score such as 1/3 has no exact decimal form, so each expected value is what its text reads
  // back as; writing it again must then give the same bits. 1e-30 has to be written out without an
  // exponent, since the reader refuses one.
  std::vector<PhraseRecord> records = {
      {"meds online", ScoreOfLearnedText(LearnedScoreText(0.84)), 8},
      {"\xd0\xba\xd1\x83\xd0\xbf\xd0\xb8\xd1\x82\xd1\x8c "
       "\xd1\x81\xd0\xb5\xd0\xb9\xd1\x87\xd0\xb0\xd1\x81",
       ScoreOfLearnedText(LearnedScoreText(1.0 / 3.0)), 8},
      {"the agenda", ScoreOfLearnedText(LearnedScoreText(-0.000012345678)), 0},
      {"  blanks kept  ", ScoreOfLearnedText(LearnedScoreText(-2.5)), 0},
      {"#not a comment", ScoreOfLearnedText(LearnedScoreText(1e-30)), 8},
  };
  WriteLearnedPhrases(path, records);
  const std::string bytes = ReadBytes(path);
  EXPECT_TRUE(bytes.starts_with("# ")) << bytes;
  EXPECT_NE(bytes.find("\r\n" + LearnedScoreText(records[0].Score) + " 8 meds online\r\n"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find(" 8 \xd0\xba\xd1\x83"), std::string::npos);  // UTF-8, not '?'
  // Each record line starts with its score, so the # of this phrase is not first on the line and
  // does not make it a comment.
  EXPECT_TRUE(bytes.ends_with("#not a comment\r\n"));
  EXPECT_EQ(bytes.find("\n\n"), std::string::npos);
  EXPECT_TRUE(SameRecords(ReadLearnedPhrases(path), records));

  // An empty table is a file of comments only; a missing file holds nothing.
  WriteLearnedPhrases(path, {});
  EXPECT_TRUE(ReadLearnedPhrases(path).empty());
  std::filesystem::remove(path);
  EXPECT_TRUE(ReadLearnedPhrases(path).empty());
}

TEST(LearnedPhraseFileTest, APersonsEditsRead) {
  test::TempFolder dir;
  const std::string path = dir.File("OrvaneLearn.Dat");
  // A byte order mark, LF line ends, an empty line and no end on the last.
  WriteBytes(path, "\xEF\xBB\xBF# mine\n1.25 8 cheap meds\n\n-0.5 0 our project\n+2 8 x y");
  // These scores are exact in binary, so they can be compared bit for bit with what the decimal
  // text gives.
  const std::vector<PhraseRecord> expected = {
      {"cheap meds", 1.25f, 8}, {"our project", -0.5f, 0}, {"x y", 2.0f, 8}};
  EXPECT_TRUE(SameRecords(ReadLearnedPhrases(path), expected));
}

TEST(LearnedPhraseFileTest, ADamagedFileNamesItselfAndTheLine) {
  struct Case {
    std::string bytes;
    int line;
  };
  const Case cases[] = {
      {"# ok\r\n0.5 8 fine\r\n0.5 7 wrong category\r\n", 3},
      {"0.5 8\r\n", 1},   // no phrase
      {"0.5 8 \r\n", 1},  // an empty phrase
      {"0.5\r\n", 1},     // one field
      {"0.5 8 ok\r\nabc 8 no score\r\n", 2},
      {"1.2.3 0 two stops\r\n", 1},
      {"1e 0 no exponent\r\n", 1},
      {"1e3 8 an exponent\r\n", 1},
      {"1" + std::string(40, '0') + " 8 beyond single precision\r\n", 1},
      {"0.5  8 two blanks\r\n", 1},
      {"0.5 8 ok\r\n0.5 8 caf\xe9\r\n", 2},  // Latin-1, not UTF-8
      {" 0.5 8 leading blank\r\n", 1},
  };
  test::TempFolder dir;
  const std::string path = dir.File("OrvaneLearn.Dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteBytes(path, c.bytes);
    try {
      ReadLearnedPhrases(path);
      ADD_FAILURE() << "read without complaint";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kInvalidFileFormat);
      EXPECT_NE(f.description().find("\"" + path + "\""), std::string::npos) << f.description();
      EXPECT_NE(f.description().find("line " + std::to_string(c.line) + " "), std::string::npos)
          << f.description();
    }
  }
}

TEST(LearnedPhraseFileTest, RecordsTheFileCannotHoldAreRefusedAndNothingIsWritten) {
  test::TempFolder dir;
  const std::string path = dir.File("OrvaneLearn.Dat");
  WriteLearnedPhrases(path, {{"kept", 1.0f, 8}});
  const std::string before = ReadBytes(path);
  // The first list has a good record before the bad one, so a writer that checked records while
  // writing would already have replaced "kept".
  const std::vector<PhraseRecord> bad[] = {
      {{"ok", 1.0f, 8}, {"weighted", 1.0f, 7}},
      {{"", 1.0f, 8}},
      {{"two\r\nlines", 1.0f, 0}},
      {{"line\nfeed", 1.0f, 0}},
      {{"caf\xe9", 1.0f, 0}},
      {{"inf", std::numeric_limits<float>::infinity(), 8}},
      {{"nan", std::numeric_limits<float>::quiet_NaN(), 8}},
  };
  for (const auto& records : bad) {
    SCOPED_TRACE(records.back().Phrase);
    EXPECT_EQ(FailureNumber([&] { WriteLearnedPhrases(path, records); }),
              err::kInvalidPropertyValue);
    EXPECT_EQ(ReadBytes(path), before);
  }
}

TEST(FitLearnedRecordsTest, KeepsTheLargestByMagnitudeInTheirOrder) {
  // The sign is ignored in the ranking: b at -2 comes first, then d and e at 1, then a and c. The
  // result keeps the input order, not the ranking.
  const std::vector<PhraseRecord> records = {
      {"a", 0.5f, 8}, {"b", -2.0f, 0}, {"c", 0.25f, 8}, {"d", 1.0f, 8}, {"e", -1.0f, 0}};
  auto phrases = [](const std::vector<PhraseRecord>& r) {
    std::string s;
    for (const PhraseRecord& p : r) s += p.Phrase;
    return s;
  };
  EXPECT_EQ(phrases(FitLearnedRecords(records, 9)), "abcde");
  EXPECT_EQ(phrases(FitLearnedRecords(records, 5)), "abcde");
  EXPECT_EQ(phrases(FitLearnedRecords(records, 3)), "bde");  // d and e tie; both fit
  EXPECT_EQ(phrases(FitLearnedRecords(records, 2)), "bd");   // the earlier of the tie
  EXPECT_EQ(phrases(FitLearnedRecords(records, 0)), "");
  // A negative limit acts like 0 and gives an empty list.
  EXPECT_EQ(phrases(FitLearnedRecords(records, -4)), "");
}

}  // namespace
}  // namespace qz
