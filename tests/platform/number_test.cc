/*
 * These tests pin down how text and doubles become the program's numbers. Number reads the numeric
 * start of a string and ignores the rest, Whole16 and Whole32 give integers, and ToInt16, ToInt32,
 * ToSingle and AddSingle check the range of the result. A value out of range raises a Failure
 * instead of wrapping or turning into infinity. One table feeds the same text to Number and
 * Whole16; the plain tests cover the edges of the ranges.
 */
#include "platform/number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "platform/failure.h"

namespace qz {
namespace {

struct NumberCase {
  std::string text;
  double number;
  std::optional<int16_t> whole16;  // nothing: Whole16 overflows
};

// googletest finds this by argument-dependent lookup. The quotes keep "" and "   " apart in a
// failure message.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumberTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTable, NumberAndWhole16) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(Number(c.text), c.number);
  if (c.whole16) {
    EXPECT_EQ(Whole16(c.text), *c.whole16);
  } else {
    // A try block rather than EXPECT_THROW, because the failure's number is checked too.
    try {
      Whole16(c.text);
      ADD_FAILURE() << "no overflow";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kOverflow);
    }
  }
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, so 32767.5 becomes 32768 and
// overflows. Reading stops at the first character that does not fit, hence 1 for "1e3" and "1,5".
// Leading spaces are skipped but a tab is not. The last row is too small for a double and reads as
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTable,
    ::testing::Values(
        NumberCase{" 3 ", 3, 3}, NumberCase{"3", 3, 3}, NumberCase{"2.5", 2.5, 2},
        NumberCase{"3.5", 3.5, 4}, NumberCase{"6.5", 6.5, 6}, NumberCase{"-2.5", -2.5, -2},
        NumberCase{"-0.5", -0.5, 0}, NumberCase{"2.51", 2.51, 3}, NumberCase{"1e3", 1, 1},
        NumberCase{"", 0, 0}, NumberCase{"   ", 0, 0}, NumberCase{"abc", 0, 0},
        NumberCase{"12abc", 12, 12}, NumberCase{"+7", 7, 7}, NumberCase{".5", 0.5, 0},
        NumberCase{"1.5", 1.5, 2}, NumberCase{"5.", 5, 5}, NumberCase{".", 0, 0},
        NumberCase{"-", 0, 0}, NumberCase{"+.25", 0.25, 0}, NumberCase{"1.2.3", 1.2, 1},
        NumberCase{"1,5", 1, 1}, NumberCase{"\t4", 0, 0}, NumberCase{"- 4", 0, 0},
        NumberCase{"007", 7, 7}, NumberCase{"32767", 32767, 32767},
        NumberCase{"32768", 32768, std::nullopt}, NumberCase{"32767.5", 32767.5, std::nullopt},
        NumberCase{"-32768", -32768, -32768}, NumberCase{"-32769", -32769, std::nullopt},
        NumberCase{"0.000000000000000000000000000000000000000000000000000000000000"
                   "0000000000000000000000000000000000000000000000000000000000000"
                   "0000000000000000000000000000000000000000000000000000000000000"
                   "0000000000000000000000000000000000000000000000000000000000000"
                   "0000000000000000000000000000000000000000000000000000000000000"
                   "00000000000000000000000000000000000000000000000000000000000001",
                   0, 0}));

TEST(Number, NegativeHalfRoundsToZero) {
  EXPECT_EQ(Whole16("-0.5"), 0);
  EXPECT_EQ(RoundHalfEven(-1.5), -2.0);
  // The largest double below one half. Adding 0.5 to it gives exactly 1.0, so rounding by floor(x
  // + 0.5) would return 1.
  EXPECT_EQ(RoundHalfEven(0.49999999999999994), 0.0);
}

TEST(Number, BeyondDoubleRangeOverflows) {
  std::string huge = "1" + std::string(400, '0');
  try {
    Number(huge);
    FAIL() << "no overflow";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), err::kOverflow);
  }
}

TEST(Number, Whole32Range) {
  EXPECT_EQ(Whole32(" 40000 "), 40000);
  EXPECT_EQ(Whole32("-2147483648"), INT32_MIN);
  EXPECT_THROW(Whole32("2147483648"), Failure);
  // Above INT32_MAX as a double, yet accepted: the range applies to the rounded value.
  EXPECT_EQ(ToInt32(2147483647.4), INT32_MAX);
  EXPECT_THROW(ToInt32(2147483647.5), Failure);  // rounds to 2^31
  EXPECT_THROW(ToInt16(std::nan("")), Failure);
}

TEST(Number, SinglePrecisionOverflow) {
  EXPECT_EQ(ToSingle(2.5), 2.5f);
  EXPECT_EQ(ToSingle(FLT_MAX), FLT_MAX);
  EXPECT_THROW(ToSingle(static_cast<double>(FLT_MAX) * 2), Failure);
  EXPECT_THROW(ToSingle(INFINITY), Failure);
  EXPECT_THROW(ToSingle(std::nan("")), Failure);

  EXPECT_EQ(AddSingle(1.5f, 2.25f), 3.75f);
  EXPECT_EQ(AddSingle(FLT_MAX, -FLT_MAX), 0.0f);
  try {
    // Both operands are in range; it is their sum that must be checked.
    AddSingle(FLT_MAX, FLT_MAX);
    FAIL() << "no overflow";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), err::kOverflow);
  }
}

}  // namespace
}  // namespace qz
