/*
 * Checks two kinds of line-based record files: lists, which hold a count and then that many
 * entries, and custom filters, which hold a count and then three lines per filter. The tests put
 * raw bytes in a temporary folder and read them through the code, or write through the code and
 * compare the bytes, so the CR LF layout is fixed exactly. A list's count line is written in two
 * forms, with and without blanks around the number, and both ways of reading must accept both. A
 * refused write must leave the earlier file byte for byte as it was.
 */
#include "store/data_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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

// One count line with the value expected from each way of reading it. The two are kept apart
// because the form is a parameter of the parser, though they agree in each row below.
struct CountCase {
  std::string line;
  int16_t field;  // count in the commands' field form
  int16_t whole;  // count in the dialog's whole-line form
};

TEST(ListCountTest, BothFormsReadTheCountLinesWritersProduce) {
  // Halves round to the even neighbour, so "2.5" gives 2 and "3.5" gives 4. Empty or unreadable
  // text and the negative "-4" give 0 rather than a failure, and "7,foo" is read up to the comma.
  const std::vector<CountCase> cases = {
      {" 3 ", 3, 3},           {"3", 3, 3},     {"0", 0, 0},   {"", 0, 0},    {"abc", 0, 0},
      {"  12", 12, 12},        {"7,foo", 7, 7}, {"2.5", 2, 2}, {"3.5", 4, 4}, {"-4", 0, 0},
      {"32767", 32767, 32767},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE("count line \"" + c.line + "\"");
    EXPECT_EQ(ParseListCount(c.line, CountLineForm::kField), c.field);
    EXPECT_EQ(ParseListCount(c.line, CountLineForm::kWholeLine), c.whole);
  }
}

// 32768 and -32769 lie just outside the signed 16-bit range. A small negative count reads as 0,
// but one below the range still fails, so the range check must not be lost behind the clamp to 0.
TEST(ListCountTest, CountsBeyondSixteenBitsOverflowInBothForms) {
  for (const char* line : {"32768", "2000000000", " 2000000000 ", "-32769"}) {
    for (CountLineForm form : {CountLineForm::kField, CountLineForm::kWholeLine}) {
      EXPECT_EQ(FailureNumber([&] { ParseListCount(line, form); }), err::kOverflow) << line;
    }
  }
}

TEST(ListFileTest, EntriesAreWholeLinesUnchangedAndLinesAfterThemIgnored) {
  test::TempFolder dir;
  const std::string path = dir.File("AddBan.Dat");
  // Line ends are mixed on purpose: a lone CR ends "bob*" just as CR LF ends the others. The count
  // of 3 stops the reading after "carol", and the blanks and capitals of the first entry must
  // survive.
  WriteBytes(path, " 3 \r\n *@Spam.COM \r\nbob*\rcarol\r\nnot an entry\r\n");
  for (CountLineForm form : {CountLineForm::kField, CountLineForm::kWholeLine}) {
    EXPECT_EQ(ReadListFile(path, form),
              (std::vector<std::string>{" *@Spam.COM ", "bob*", "carol"}));
  }
}

TEST(ListFileTest, BadFilesFailWithTheirOwnNumbers) {
  test::TempFolder dir;
  struct Case {
    const char* bytes;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"3\r\na\r\nb\r\n", err::kInputPastEndOfFile},  // count larger than the lines
      {"", err::kInputPastEndOfFile},                 // no count line at all
      {"2000000000\r\na\r\n", err::kOverflow},        // no 2-billion-entry list
      {"40000\r\n", err::kOverflow},
  };
  for (const Case& c : cases) {
    WriteBytes(dir.File("list.dat"), c.bytes);
    EXPECT_EQ(FailureNumber([&] { ReadListFile(dir.File("list.dat"), CountLineForm::kField); }),
              c.error)
        << c.bytes;
  }
  // A missing file has its own number, which keeps it apart from an empty one, where the read runs
  // past the end.
  EXPECT_EQ(FailureNumber([&] { ReadListFile(dir.File("absent.dat"), CountLineForm::kField); }),
            err::kFileNotFound);
}

TEST(ListFileTest, NamesAreMatchedWithoutRegardToCase) {
  test::TempFolder dir;
  WriteBytes(dir.File("AddBan.Dat"), "1\r\nx@y\r\n");
  EXPECT_EQ(ReadListFile(dir.File("addban.dat"), CountLineForm::kWholeLine),
            std::vector<std::string>{"x@y"});
  // The dialog's writer replaces that same file rather than adding a second.
  WriteListFileDialogForm(dir.File("addban.dat"), {"z@w"});
  // Read under the first spelling: on a case-sensitive file system, a second file would leave the
  // old "x@y" here.
  EXPECT_EQ(ReadBytes(dir.File("AddBan.Dat")), "1\r\nz@w\r\n");
}

TEST(ListFileTest, WritersProduceTheirCountLineForms) {
  test::TempFolder dir;
  const std::string path = dir.File("list.dat");
  struct Case {
    bool dialog;
    std::vector<std::string> entries;
    const char* bytes;
  };
  // In the dialog form a placeholder in first place means an empty list, so "left over" after it
  // is dropped as well. The command form puts a blank on each side of the count, the dialog form
  // none.
  const std::vector<Case> cases = {
      {false, {"a@b", " c "}, " 2 \r\na@b\r\n c \r\n"},
      {false, {}, " 0 \r\n"},
      {true, {"a@b", " c "}, "2\r\na@b\r\n c \r\n"},
      {true, {"No Addresses"}, "0\r\n"},
      {true, {"No Addresses", "left over"}, "0\r\n"},
      {true, {}, "0\r\n"},
      // A placeholder further down is skipped and not counted, so the count
      // still matches the lines.
      {true, {"a", "No Addresses", "b"}, "2\r\na\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    if (c.dialog) {
      WriteListFileDialogForm(path, c.entries);
    } else {
      WriteListFileCommandForm(path, c.entries);
    }
    EXPECT_EQ(ReadBytes(path), c.bytes);
    const std::vector<std::string> read = ReadListFile(path, CountLineForm::kField);
    EXPECT_EQ(read, ReadListFile(path, CountLineForm::kWholeLine));
    // The whole file is passed as the count line, so the field form has to stop after the first
    // number and ignore the entries behind it.
    EXPECT_EQ(static_cast<int>(read.size()),
              ParseListCount(ReadBytes(path), CountLineForm::kField));
  }
}

TEST(CustomFilterFileTest, NodeTextsBecomeFileLines) {
  // Markers are removed wherever they stand, together with their blank, so "buy Weight: now
  // Weight: " leaves "buy now ". A known name becomes its number only when the category marker
  // came with it; an unknown one is kept as text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Category: General Junkmail", "1"},
      {"Category: Casino Ads", "2"},
      {"Category: Adult Content", "3"},
      {"Category: Make Money", "4"},
      {"Category: Free Products", "5"},
      {"Category: Debt / Credit Cards", "6"},
      {"Category: Personal / Health", "7"},
      {"Category: Something Else", "Something Else"},
      {"Casino Ads", "Casino Ads"},  // a filter text that is a name stays text
      {"Weight: 3", "3"},
      {"buy Weight: now Weight: ", "buy now "},
      {"cheap Category: pills", "cheap pills"},
      {"Category: Weight: 2", "2"},
      {"category: Casino Ads", "category: Casino Ads"},  // markers are case-sensitive
  };
  for (const auto& [node, line] : cases) EXPECT_EQ(CustomFilterFileLine(node), line) << node;
}

TEST(CustomFilterFileTest, WriterAndReaderAgree) {
  test::TempFolder dir;
  const std::string path = dir.File("OrvaneCust.Dat");
  // Nodes come in threes: text, category, weight. Six nodes make 6 / 3 = 2 filters, which is the
  // count line checked below.
  WriteCustomFilterFile(path, {"cheap pills", "Category: Personal / Health", "Weight: 2", "lucky",
                               "Category: Casino Ads", "Weight: 1"});
  EXPECT_EQ(ReadBytes(path), "2\r\ncheap pills\r\n7\r\n2\r\nlucky\r\n2\r\n1\r\n");
  CustomFilterFileReader reader(path);
  ASSERT_EQ(reader.count(), 2);
  CustomFilterFileReader::Filter first = reader.ReadFilter();
  EXPECT_EQ(first.text, "cheap pills");
  EXPECT_EQ(first.category, "7");
  EXPECT_EQ(first.weight, "2");
  EXPECT_EQ(reader.ReadFilter().text, "lucky");
  // The reader moves on by one filter per call, so a third call after the two counted ones runs
  // off the end. Callers have to stop at count().
  EXPECT_EQ(FailureNumber([&] { reader.ReadFilter(); }), err::kInputPastEndOfFile);
}

// The count is the number of nodes divided by 3 and rounded, not cut off. One node too many is
// therefore dropped, while two too many round up: 5 / 3 is 1.67 and gives 2, which needs six
// lines.
TEST(CustomFilterFileTest, AnIncompleteLastFilterIsDroppedOrRefused) {
  test::TempFolder dir;
  const std::string path = dir.File("OrvaneCust.Dat");
  // 4 nodes: one filter (4 / 3 rounds to 1).
  WriteCustomFilterFile(path, {"a", "Category: Make Money", "Weight: 1", "stray"});
  EXPECT_EQ(ReadBytes(path), "1\r\na\r\n4\r\n1\r\n");
  // 5 nodes would announce two filters with one line missing: refused, and
  // the file on disk is left as it was.
  EXPECT_EQ(FailureNumber([&] {
              WriteCustomFilterFile(path, {"a", "b", "c", "d", "e"});
            }),
            err::kSubscriptOutOfRange);
  EXPECT_EQ(ReadBytes(path), "1\r\na\r\n4\r\n1\r\n");
}

TEST(DataFileWriters, ALineBreakInsideARecordIsRefusedAndTheFileLeftAsItWas) {
  test::TempFolder dir;
  const std::string path = dir.File("AddBan.Dat");
  const std::string before = " 1 \r\nkept@example.com\r\n";
  // The cases cover LF, CR and CR LF, and some put the bad record after good ones, so the records
  // must be checked before the old file is replaced.
  const std::function<void()> writes[] = {
      [&] {
        WriteListFileCommandForm(path, {"kept@example.com", "a@x\nb@x"});
      },
      [&] { WriteListFileDialogForm(path, {"\n"}); },
      [&] { WriteListFileDialogForm(path, {"a@x\r\nb@x"}); },
      [&] {
        WriteCustomFilterFile(path, {"ab\ncd", "Category: Casino Ads", "Weight: 2"});
      },
      [&] {
        WriteCustomFilterFile(path, {"casino", "Category: Casino Ads", "Weight: 2\r"});
      },
  };
  for (const auto& write : writes) {
    // Restored for each case, so that one write cannot affect the comparison for the next.
    WriteBytes(path, before);
    try {
      write();
      ADD_FAILURE() << "a record with a line break was written";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kInvalidProcedureCall);
      EXPECT_THAT(f.detail(), ::testing::StartsWith(path + ": the line \""));
      EXPECT_THAT(f.detail(), ::testing::HasSubstr("holds a line break"));
    }
    EXPECT_EQ(ReadBytes(path), before);
  }
}

TEST(CustomFilterFileTest, CountLineIsThirtyTwoBits) {
  test::TempFolder dir;
  const std::string path = dir.File("OrvaneCust.Dat");
  WriteBytes(path, "2000000000\r\nx\r\n");
  // This count is a signed 32-bit number, at most 2147483647, unlike the 16-bit one of list files.
  // The constructor reads only the count, so it does not notice that the filters are absent.
  EXPECT_EQ(CustomFilterFileReader(path).count(), 2000000000);
  WriteBytes(path, "3000000000\r\n");
  EXPECT_EQ(FailureNumber([&] { CustomFilterFileReader r(path); }), err::kOverflow);
}

}  // namespace
}  // namespace qz
