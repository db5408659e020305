#include "stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz::eval {
namespace {

struct DateCase {
  const char* text;
  std::optional<int64_t> seconds;  // since 1970 UTC; nullopt: not a date
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseMailDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseMailDateTest, ReadsTheMomentOrNothing) {
  EXPECT_EQ(ParseMailDate(GetParam().text), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ParseMailDateTest,
    ::testing::Values(DateCase{"Thu, 1 Jan 1970 00:00:00 +0000", 0},
                      DateCase{"Fri, 13 Feb 2009 23:31:30 +0000", 1234567890},
                      // Zones east and west, a comment after the zone, folding blanks.
                      DateCase{"Sat, 20 Jul 2002 10:00:00 -0700", 1027184400},
                      DateCase{" Thu, 22 Aug 2002\r\n\t18:26:25 +0700 (ICT)", 1030015585},
                      DateCase{"5 August 2002 10:00 +0530", 1028521800},
                      // Obsolete forms: two-digit years, named zones, a one-digit hour,
                      // no day name, a missing zone.
                      DateCase{"1 Jan 02 00:00 GMT", 1009843200},
                      DateCase{"31 Dec 99 23:59:59 PST", 946713599},
                      DateCase{"29 Feb 2000 12:00:00 EDT", 951840000},
                      DateCase{"Mon, 2 Sep 2002 3:04:05", 1030935845},
                      DateCase{"mon, 02 SEP 2002 03:04:05 (no zone) X", 1030935845},
                      // Not a date, or an impossible one.
                      DateCase{"", std::nullopt}, DateCase{"yesterday", std::nullopt},
                      DateCase{"Tue Aug 20 12:00:00 2002", std::nullopt},
                      DateCase{"29 Feb 2001 12:00:00 +0000", std::nullopt},
                      DateCase{"32 Jan 2002 12:00:00 +0000", std::nullopt},
                      DateCase{"1 Foo 2002 12:00:00 +0000", std::nullopt},
                      DateCase{"1 Jan 2002 25:00:00 +0000", std::nullopt},
                      DateCase{"1 Jan 2002 12:00:00 +2500", std::nullopt},
                      DateCase{"1 Jan 2002 12:00:00 +05", std::nullopt},
                      DateCase{"1 Jan 99999999999 12:00", std::nullopt}));

class StreamTest : public ::testing::Test {
 protected:
  // A message file `name` whose header section is `header` (CR LF or LF).
  std::string Message(const std::string& name, const std::string& header) {
    const std::string path = folder_.File(name);
    test::WriteBytes(path,
                     header + "\r\nSubject: s\r\n\r\nbody\r\nDate: 1 Jan 1990 00:00 +0000\r\n");
    return path;
  }

  test::TempFolder folder_;
};

TEST_F(StreamTest, TheDateComesFromTheHeaderSectionOnly) {
  EXPECT_EQ(MessageDate(Message("a", "From: x\r\nDate: Fri, 13 Feb 2009 23:31:30 +0000")),
            1234567890);
  // Folded over two lines, any case of the name, LF line ends.
  EXPECT_EQ(MessageDate(Message("b", "DATE :Fri, 13 Feb 2009\n  23:31:30 +0000")), 1234567890);
  // A line that goes on the field before a Date field is no part of it.
  EXPECT_EQ(MessageDate(Message("c", "X-Note: a\r\n Date: 1 Jan 2000 00:00 +0000")), std::nullopt);
  // The Date line of the body is not the message's.
  EXPECT_EQ(MessageDate(Message("d", "From: x")), std::nullopt);
  EXPECT_EQ(MessageDate(Message("e", "Date: sometime")), std::nullopt);
  EXPECT_EQ(MessageDate(folder_.File("missing")), std::nullopt);
}

TEST_F(StreamTest, MessagesComeInDateOrderUndatedFirstTiesByFileName) {
  const std::string early = Message("z-early", "Date: 1 Jan 2002 09:30 +0000");
  const std::string east = Message("y-east", "Date: 1 Jan 2002 10:00 +0200");  // 08:00 UTC
  const std::string undated = Message("x-undated", "From: x");
  const std::string unreadable = Message("w-unreadable", "Date: tomorrow");
  const std::string tie_b = Message("b-tie", "Date: 2 Jan 2002 00:00 +0000");
  const std::string tie_a = Message("a-tie", "Date: 1 Jan 2002 19:00 -0500");  // the same moment
  const std::vector<StreamMessage> stream =
      DateOrderedStream({early, tie_b, undated}, {east, unreadable, tie_a});
  std::vector<std::string> paths;
  std::vector<bool> spam;
  for (const StreamMessage& m : stream) {
    paths.push_back(m.path);
    spam.push_back(m.spam);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{unreadable, undated, east, early, tie_a, tie_b}));
  EXPECT_EQ(spam, (std::vector<bool>{false, true, false, true, false, true}));
  EXPECT_EQ(stream[0].time, 0);
  EXPECT_EQ(stream[2].time, 1009872000);
}

}  // namespace
}  // namespace qz::eval
