/*
 * Tests how LoadPhraseTable builds the table from two files: the scrambled phrase file, then the
 * user's plain custom filter file, whose records are appended. The tests load through the
 * AddinState s and look at PhraseTable, PhraseCount and PhraseTableUnusable, which have to agree.
 * The load yields to the event loop once per record, so other code can run in the middle of it;
 * the old table stays in place until the new one is complete. A failed load keeps the old table
 * or, when there is none, marks the state unusable.
 */
#include "store/phrase_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "store/data_files.h"
#include "store/phrase_file.h"
#include "support/data_folder.h"
#include "support/environment.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using test::FailureNumber;
using test::Scrambled;
using test::WriteBytes;
using ::testing::HasSubstr;

class LoadPhraseTableTest : public ::testing::Test {
 protected:
  LoadPhraseTableTest() { s.DataFolder = dir.folder(); }

  void WritePhrases(const std::vector<PhraseLines>& records) {
    WritePhraseFile(dir.File("Orvane.Dat"), records);
  }
  void WriteCustom(const std::string& bytes) { WriteBytes(dir.File("OrvaneCust.Dat"), bytes); }

  test::TempFolder dir;
  test::TestEnvironment env;
  // Declared after env, since members are initialised in the order of declaration and this one
  // reads env.services.
  AddinState s{env.services};
};

TEST_F(LoadPhraseTableTest, BuiltInRecordsFirstThenCustomFiltersInTheirOwnLineOrder) {
  // Phrase file: phrase, score, category. Custom file: text, category, weight.
  WritePhrases({{"  free gift  ", "1.5", "4"}, {"jackpot", "0.75", "1"}});
  // Count, then text, category and weight, one to a line. The custom category numbers differ from
  // the phrase file's, so 6 here ends up as 5 in the table.
  WriteCustom("1\r\n  cheap pills \r\n6\r\n2.5\r\n");
  LoadPhraseTable(s);
  ASSERT_EQ(s.PhraseCount, 3);
  ASSERT_EQ(s.PhraseTable.size(), 3u);
  EXPECT_EQ(s.PhraseTable[0].Phrase, "free gift");  // blanks stripped
  EXPECT_EQ(s.PhraseTable[0].Score, 1.5f);
  EXPECT_EQ(s.PhraseTable[0].Category, 4);
  EXPECT_EQ(s.PhraseTable[1].Category, 1);            // phrase file ids are verdict ids
  EXPECT_EQ(s.PhraseTable[2].Phrase, "CHEAP PILLS");  // stripped and upper-cased
  EXPECT_EQ(s.PhraseTable[2].Score, 2.5f);
  EXPECT_EQ(s.PhraseTable[2].Category, 5);  // "Debt / Credit Cards" is weighed by "Debt" (5)
  // One yield per record.
  EXPECT_EQ(env.loop.yields(), 3);
}

TEST_F(LoadPhraseTableTest, CustomCategoriesFollowTheirNamesToTheWeightKeys) {
  WritePhrases({});
  // 1 turns into 7, and 2 to 7 each move down by one, so 4 becomes 3. The word in the last record
  // is read as 0, where the phrase file would fail with kInvalidFileFormat.
  WriteCustom(
      "10\r\n"
      "a\r\n1\r\n1\r\n"
      "b\r\n2\r\n1\r\n"
      "c\r\n3\r\n1\r\n"
      "d\r\n4\r\n1\r\n"
      "e\r\n5\r\n1\r\n"
      "f\r\n6\r\n1\r\n"
      "g\r\n7\r\n1\r\n"
      "h\r\n8\r\n1\r\n"
      "i\r\n0\r\n1\r\n"
      "j\r\nnot a number\r\n1\r\n");
  LoadPhraseTable(s);
  std::vector<int> ids;
  for (const PhraseRecord& r : s.PhraseTable) ids.push_back(r.Category);
  // General Junkmail -> General (7), Casino Ads -> Casino (1), Adult Content
  // -> Adult (2), ... Personal / Health -> Personal (6); 8, 0 and a
  // non-number load as they stand.
  EXPECT_EQ(ids, (std::vector<int>{7, 1, 2, 3, 4, 5, 6, 8, 0, 0}));
}

TEST_F(LoadPhraseTableTest, AVerdictDuringTheLoadSeesTheWholeOldTable) {
  SetPhraseTable(s, {{"old", 1.0f, 7}});
  WritePhrases({{"new one", "1", "7"}, {"new two", "1", "7"}});
  // With no custom filters the load yields twice, once for each built-in record, and both posted
  // callbacks run.
  WriteCustom("0\r\n");
  std::vector<std::string> seen;
  for (int n = 1; n <= 2; ++n) {
    // Runs inside LoadPhraseTable, before the load is complete; filling the live table record by
    // record would show "new one" here.
    env.loop.PostAtYield(n, [&] { seen.push_back(s.PhraseTable.front().Phrase); });
  }
  LoadPhraseTable(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"old", "old"}));
  EXPECT_EQ(s.PhraseTable.front().Phrase, "new one");
}

// An empty string means the file is not written, so a case cannot ask for an empty file. An error
// of 0 accepts whatever failure number comes, for bytes whose first fault is not worked out in
// advance.
struct DamagedCase {
  std::string name;
  std::string phrase_bytes;  // the phrase file; none when empty
  std::string custom;        // the custom filter file; none when empty
  int32_t error;
  std::string file;  // the file the failure names
};

std::vector<DamagedCase> DamagedCases() {
  std::mt19937 random(7);
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>(random() & 0xFF);
  const std::string one = Scrambled({"1", "a", "1", "7"});
  // The count line must be a non-negative number of at most 32767. In the phrase file it must also
  // match the records: too few give kInputPastEndOfFile, too many kInvalidFileFormat. The last
  // case has two counts that fit one by one, but 1 built-in and 32767 custom records make 32768.
  // Its custom file holds no records, so kOverflow also shows that the sum is checked before they
  // are read.
  return {
      {"phrase file missing", "", "0\r\n", err::kFileNotFound, "Orvane.Dat"},
      {"count beyond 16 bits", Scrambled({"2000000000"}), "0\r\n", err::kOverflow, "Orvane.Dat"},
      {"count garbage", Scrambled({"garbage"}), "0\r\n", err::kInvalidFileFormat, "Orvane.Dat"},
      {"count negative", Scrambled({"-5"}), "0\r\n", err::kInvalidFileFormat, "Orvane.Dat"},
      {"count a word", Scrambled({"lots", "a", "1", "7"}), "0\r\n", err::kInvalidFileFormat,
       "Orvane.Dat"},
      {"count empty", Scrambled({"", "a", "1", "7"}), "0\r\n", err::kInvalidFileFormat,
       "Orvane.Dat"},
      {"cut in half", Scrambled({"3", "a", "1", "7"}), "0\r\n", err::kInputPastEndOfFile,
       "Orvane.Dat"},
      {"count smaller than the records", Scrambled({"1", "a", "1", "7", "b", "1", "7"}), "0\r\n",
       err::kInvalidFileFormat, "Orvane.Dat"},
      {"byte below the offset", Scrambled({"1"}) + "\x01\r\n", "0\r\n", err::kInvalidProcedureCall,
       "Orvane.Dat"},
      {"score not a number", Scrambled({"1", "a", "lots", "7"}), "0\r\n", err::kInvalidFileFormat,
       "Orvane.Dat"},
      {"category not a number", Scrambled({"1", "a", "1", "seven"}), "0\r\n",
       err::kInvalidFileFormat, "Orvane.Dat"},
      {"category beyond 16 bits", Scrambled({"1", "a", "1", "40000"}), "0\r\n", err::kOverflow,
       "Orvane.Dat"},
      {"random bytes", noise, "0\r\n", 0, "Orvane.Dat"},
      {"custom file missing", one, "", err::kFileNotFound, "OrvaneCust.Dat"},
      {"custom count garbage", one, "garbage\r\nx\r\n1\r\n1\r\n", err::kInvalidFileFormat,
       "OrvaneCust.Dat"},
      {"custom count negative", one, "-5\r\n", err::kInvalidFileFormat, "OrvaneCust.Dat"},
      {"custom file short", one, "2\r\nx\r\n1\r\n1\r\n", err::kInputPastEndOfFile,
       "OrvaneCust.Dat"},
      {"table beyond 32767 records", one, "32767\r\n", err::kOverflow, "OrvaneCust.Dat"},
  };
}

TEST_F(LoadPhraseTableTest, ADamagedFileFailsNamingItAndTheTableThatLoadedWholeStays) {
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, or a file left from the case before would stand in for a
    // missing one.
    test::TempFolder folder;
    s.DataFolder = folder.folder();
    if (!c.phrase_bytes.empty()) WriteBytes(folder.File("Orvane.Dat"), c.phrase_bytes);
    if (!c.custom.empty()) WriteBytes(folder.File("OrvaneCust.Dat"), c.custom);
    // Puts back a known table, so each case begins as if an earlier load had succeeded.
    SetPhraseTable(s, {{"old", 1.0f, 7}});
    const auto [number, detail] = test::FailureOf([&] { LoadPhraseTable(s); });
    if (c.error != 0) {
      EXPECT_EQ(number, c.error);
    } else {
      EXPECT_NE(number, 0);
    }
    EXPECT_THAT(detail, HasSubstr(folder.File(c.file)));
    EXPECT_THAT(detail, HasSubstr("The filter goes on with the phrase table it loaded before."));
    // Never a part of the new table: the old one, whole.
    ASSERT_EQ(s.PhraseCount, 1);
    ASSERT_EQ(s.PhraseTable.size(), 1u);
    EXPECT_EQ(s.PhraseTable[0].Phrase, "old");
    EXPECT_FALSE(s.PhraseTableUnusable);
  }
}

TEST_F(LoadPhraseTableTest, AtStartUpADamagedFileLeavesNoTableToJudgeWithUntilALoadSucceeds) {
  // The failure text names this folder as the place to copy a good file from.
  env.services.shipped_data_folder = "/opt/quenzil/data/";
  WriteBytes(dir.File("Orvane.Dat"), Scrambled({"3", "a", "1", "7"}));  // cut in half
  WriteCustom("0\r\n");
  // No table was set before, so this failure has nothing to fall back on.
  const auto [number, detail] = test::FailureOf([&] { LoadPhraseTable(s); });
  EXPECT_EQ(number, err::kInputPastEndOfFile);
  EXPECT_EQ(detail, dir.File("Orvane.Dat") +
                        " ends too early: it holds fewer lines than it announces\n"
                        "No mail is judged until the phrase table loads. Restore " +
                        dir.File("Orvane.Dat") +
                        ", for instance by copying /opt/quenzil/data/Orvane.Dat over it, then "
                        "start the program again or save the Settings.");
  EXPECT_EQ(s.PhraseCount, 0);
  ASSERT_TRUE(s.PhraseTableUnusable);  // the verdict refuses with it
  EXPECT_EQ(s.PhraseTableUnusable->number(), err::kNoPhraseTable);
  EXPECT_EQ(s.PhraseTableUnusable->detail(), detail);

  // Restored: the next load judges again.
  WritePhrases({{"cheap pills", "3", "8"}});
  LoadPhraseTable(s);
  EXPECT_FALSE(s.PhraseTableUnusable);
  EXPECT_EQ(s.PhraseCount, 1);
}

TEST_F(LoadPhraseTableTest, AnEmptyPhraseFileLoadsAndIsReportedOnce) {
  WritePhrases({});
  WriteCustom("1\r\ncasino\r\n2\r\n1\r\n");
  LoadPhraseTable(s);
  // The second load finds the same empty file and must not open a second box; the count stays 1
  // because the custom filter is loaded anew, not added again.
  LoadPhraseTable(s);
  EXPECT_EQ(s.PhraseCount, 1);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
  EXPECT_EQ(env.ui.boxes[0].text, "The phrase file " + dir.File("Orvane.Dat") +
                                      " holds no phrases: only the sender lists and your own "
                                      "filters judge mail.");
}

TEST_F(LoadPhraseTableTest, ShippedFilesLoad) {
  s.DataFolder = std::string(QZ_SOURCE_DIR) + "/data/";
  LoadPhraseTable(s);
  // A lower bound, so that phrases can be added to the shipped files without a change here.
  EXPECT_GE(s.PhraseCount, 36);
  EXPECT_EQ(static_cast<size_t>(s.PhraseCount), s.PhraseTable.size());
}

}  // namespace
}  // namespace qz
