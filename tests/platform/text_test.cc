/*
 * Pins down what the text helpers return for UTF-8 byte strings, from case mapping and trimming to
 * cutting by character and validity checks. Many expected values are literals; where neighbouring
 * letters decide the result, ICU's mapping of the whole text is the reference. Some inputs are
 * broken UTF-8 on purpose, because case mapping has to turn them into valid text.
 */
#include "platform/text.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

namespace qz {
namespace {

// ICU's own full lower-casing of the whole text, to check that mapping in
// pieces (the ASCII fast path) gives the same bytes.
std::string IcuLower(const std::string& text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

TEST(CaseMapping, AsciiAndUnicode) {
  EXPECT_EQ(LowerCase("Hello WORLD 123 !?"), "hello world 123 !?");
  EXPECT_EQ(UpperCase("Hello world 123"), "HELLO WORLD 123");
  EXPECT_EQ(LowerCase("ÄÖÜ Ärger ÉCOLE"), "äöü ärger école");
  EXPECT_EQ(UpperCase("äöü ärger école"), "ÄÖÜ ÄRGER ÉCOLE");
  EXPECT_EQ(LowerCase("ПРИВЕТ"), "привет");
  EXPECT_EQ(UpperCase("привет"), "ПРИВЕТ");
  EXPECT_EQ(LowerCase("İ"), "i̇");  // full mapping: one letter becomes two
  EXPECT_EQ(LowerCase(""), "");
}

TEST(CaseMapping, AsciiFastPathMapsEveryByteAtEveryAlignment) {
  std::string all;
  for (int c = 0; c < 128; ++c) all += static_cast<char>(c);
  std::string expected = all;
  for (char& c : expected) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  // Dropping 0 to 8 leading bytes moves the start through each offset in an eight-byte word and
  // shortens the text from 128 to 120 bytes, so the tail varies too.
  for (size_t skip = 0; skip < 9; ++skip) {
    EXPECT_EQ(LowerCase(std::string_view(all).substr(skip)), expected.substr(skip)) << skip;
  }
}

TEST(CaseMapping, PiecewiseEqualsWholeText) {
  // Final sigma depends on the letters around it, across ASCII neighbours
  // and case-ignorable marks.
  for (const std::string text :
       {"ΟΔΟΣ", "ΟΔΟΣ ΚΑΙ", "aΣ", "Σa", "ΑΣ.b", "ΑΣ'Β", "ΑΣ:", "x ΑΣ1", "Straße MÜNCHEN ok",
        "ABC\xC3(ABC", "ünïcödé and ASCII, mixed: ÀB'CD"}) {
    // In "aΣ" the sigma ends the word and becomes ς; in "ΑΣ.b" the full stop is ignored, the b
    // still follows, and the sigma becomes σ.
    EXPECT_EQ(LowerCase(text), IcuLower(text)) << text;
  }
}

TEST(CaseMapping, UpperThenLowerKeepsTheLetters) {
  // ß goes to the single capital ẞ, because the usual "SS" would come back from lower-casing as
  // "ss".
  EXPECT_EQ(UpperCase("ß"), "\u1E9E");
  EXPECT_EQ(UpperCase("straße"), "STRA\u1E9EE");
  // The micro sign stays as it is, since its Greek capital would lower to a different code point.
  EXPECT_EQ(UpperCase("µ"), "µ");
  EXPECT_EQ(UpperCase("10µg"), "10µG");
  for (const std::string text : {"ß", "straße", "µ", "10 µg", "ﬁsh", "ſ", "οδος", "Äpfel"}) {
    EXPECT_EQ(LowerCase(UpperCase(text)), LowerCase(text)) << text;
  }
}

TEST(CaseMapping, InvalidUtf8DoesNotCrash) {
  const std::string broken = "AB\xFF\xC3 \xE2\x82 CD\x80";
  std::string lower = LowerCase(broken);
  EXPECT_TRUE(IsValidUtf8(lower));
  // Each broken piece becomes one U+FFFD: FF, C3, the cut-off pair E2 82 and the stray 80, four in
  // all.
  EXPECT_EQ(lower, "ab\uFFFD\uFFFD \uFFFD cd\uFFFD");
  EXPECT_TRUE(IsValidUtf8(UpperCase(broken)));
  EXPECT_TRUE(IsValidUtf8(FoldCase(broken)));
}

TEST(CaseMapping, FoldCaseComparesWithoutCase) {
  EXPECT_EQ(FoldCase("AddBan.Dat"), FoldCase("addban.dat"));
  EXPECT_EQ(FoldCase("STRASSE"), FoldCase("straße"));
  EXPECT_NE(FoldCase("addban.dat"), FoldCase("addallow.dat"));
}

TEST(Text, TrimsOnlySpaces) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimBlanks("    "), "");
  EXPECT_EQ(TrimLeadingBlanks("  a "), "a ");
  EXPECT_EQ(TrimTrailingBlanks("  a "), "  a");
}

TEST(Text, Occurs) {
  EXPECT_TRUE(Occurs("VIAGRA", "buy VIAGRA now"));
  EXPECT_FALSE(Occurs("viagra", "buy VIAGRA now"));
  EXPECT_TRUE(Occurs("", "x"));
  EXPECT_FALSE(Occurs("", ""));
  EXPECT_FALSE(Occurs("x", ""));
}

TEST(Text, ReplaceAll) {
  EXPECT_EQ(ReplaceAll("Category: Casino Ads", "Category: ", ""), "Casino Ads");
  // Matches are taken from the left without overlap: the first two letters become b, and one a is
  // left over.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("*@*.example*", "*", ""), "@.example");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Text, CharactersAreCodePoints) {
  EXPECT_EQ(CharCount("Grüße"), 5u);
  EXPECT_EQ(LeftChars("Grüße", 3), "Grü");
  EXPECT_EQ(RightChars("Grüße", 2), "ße");
  EXPECT_EQ(LeftChars("ab", 5), "ab");
  EXPECT_EQ(RightChars("ab", 5), "ab");
  EXPECT_EQ(LeftChars("ab", 0), "");
  // Broken sequences count one character per stray byte.
  EXPECT_EQ(CharCount("a\x80\x80"), 3u);
  // E2 82 gives one U+FFFD in case mapping but counts as two characters here, so a cut after two
  // falls just before z.
  EXPECT_EQ(LeftChars("\xE2\x82z", 2), "\xE2\x82");
  EXPECT_EQ(RightChars("\xE2\x82z", 1), "z");
}

TEST(Text, Decimal) {
  EXPECT_EQ(Decimal(0), "0");
  EXPECT_EQ(Decimal(32767), "32767");
  EXPECT_EQ(Decimal(-2147352567), "-2147352567");
}

TEST(Text, ValidUtf8) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("Grüße €𝄞"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
  EXPECT_FALSE(IsValidUtf8("a\xFF"));
}

}  // namespace
}  // namespace qz
