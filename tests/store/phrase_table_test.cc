#include "store/phrase_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "store/data_files.h"
#include "store/phrase_file.h"
#include "support/environment.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using test::FailureNumber;
using test::WriteBytes;

class LoadPhraseTableTest : public ::testing::Test {
 protected:
  LoadPhraseTableTest() { s.DataFolder = dir.folder(); }

  void WritePhrases(const std::vector<PhraseLines>& records) {
    WritePhraseFile(dir.File("Orvane.Dat"), records);
  }
  void WriteCustom(const std::string& bytes) { WriteBytes(dir.File("OrvaneCust.Dat"), bytes); }

  test::TempFolder dir;
  test::TestEnvironment env;
  AddinState s{env.services};
};

TEST_F(LoadPhraseTableTest, BuiltInRecordsFirstThenCustomFiltersInTheirOwnLineOrder) {
  // Phrase file: phrase, score, category. Custom file: text, category, weight.
  WritePhrases({{"  free gift  ", "1.5", "4"}, {"jackpot", "0.75", "1"}});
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
  WriteCustom("0\r\n");
  std::vector<std::string> seen;
  for (int n = 1; n <= 2; ++n) {
    env.loop.PostAtYield(n, [&] { seen.push_back(s.PhraseTable.front().Phrase); });
  }
  LoadPhraseTable(s);
  EXPECT_EQ(seen, (std::vector<std::string>{"old", "old"}));
  EXPECT_EQ(s.PhraseTable.front().Phrase, "new one");
}

TEST_F(LoadPhraseTableTest, BadFilesFailAndLeaveTheAnnouncedTotalOfEmptyRecords) {
  struct Case {
    std::string name;
    std::vector<PhraseLines> phrases;
    std::string phrase_bytes;  // used instead of `phrases` when not empty
    std::string custom;        // custom filter file; none when empty
    int32_t error;
    int16_t count_after;
    size_t records_read;  // the records after them are empty
  };
  const std::string two = "2\r\n";
  const std::vector<Case> cases = {
      {"phrase file missing", {}, "", "0\r\n", err::kFileNotFound, 0, 0},
      {"count beyond 16 bits",
       {},
       EncodePhraseLine("2000000000") + "\r\n",
       "0\r\n",
       err::kOverflow,
       0,
       0},
      {"fewer records than announced",
       {},
       EncodePhraseLine("3") + "\r\n" + EncodePhraseLine("a") + "\r\n" + EncodePhraseLine("1") +
           "\r\n" + EncodePhraseLine("7") + "\r\n",
       "0\r\n",
       err::kInputPastEndOfFile,
       3,
       1},
      {"byte below the offset",
       {},
       EncodePhraseLine("1") + "\r\n\x01\r\n",
       "0\r\n",
       err::kInvalidProcedureCall,
       1,
       0},
      {"category beyond 16 bits", {{"a", "1", "40000"}}, "", "0\r\n", err::kOverflow, 1, 0},
      {"custom file missing", {{"a", "1", "7"}}, "", "", err::kFileNotFound, 1, 1},
      {"table beyond 32767 records",
       {{"a", "1", "7"}, {"b", "1", "7"}},
       "",
       "32766\r\n",
       err::kOverflow,
       2,
       2},
      {"custom file short",
       {{"a", "1", "7"}},
       "",
       "2\r\nx\r\n1\r\n1\r\n",
       err::kInputPastEndOfFile,
       3,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    s.DataFolder = folder.folder();
    if (!c.phrase_bytes.empty()) {
      WriteBytes(folder.File("Orvane.Dat"), c.phrase_bytes);
    } else if (c.name != "phrase file missing") {
      WritePhraseFile(folder.File("Orvane.Dat"), c.phrases);
    }
    if (!c.custom.empty()) WriteBytes(folder.File("OrvaneCust.Dat"), c.custom);
    SetPhraseTable(s, {{"old", 1.0f, 7}});
    EXPECT_EQ(FailureNumber([&] { LoadPhraseTable(s); }), c.error);
    EXPECT_EQ(s.PhraseCount, c.count_after);
    ASSERT_EQ(s.PhraseTable.size(), static_cast<size_t>(c.count_after));
    if (c.records_read > 0) {
      EXPECT_NE(s.PhraseTable[c.records_read - 1].Phrase, "");
    }
    // Records not read are empty and score nothing.
    for (size_t i = c.records_read; i < s.PhraseTable.size(); ++i) {
      EXPECT_EQ(s.PhraseTable[i].Phrase, "");
      EXPECT_EQ(s.PhraseTable[i].Score, 0.0f);
      EXPECT_EQ(s.PhraseTable[i].Category, 0);
    }
  }
}

TEST_F(LoadPhraseTableTest, ShippedFilesLoad) {
  s.DataFolder = std::string(QZ_SOURCE_DIR) + "/data/";
  LoadPhraseTable(s);
  EXPECT_GE(s.PhraseCount, 36);
  EXPECT_EQ(static_cast<size_t>(s.PhraseCount), s.PhraseTable.size());
}

}  // namespace
}  // namespace qz
