// Charset decoding and folder name encoding: tables of cases.
#include "platform/text.h"

#include <gtest/gtest.h>

#include "host/maildir/charset.h"
#include "host/maildir/folder_names.h"
#include "host/maildir/message_parser.h"

namespace qz::host::maildir {
namespace {

// Latin-1 and US-ASCII are expected to be read as Windows-1252, where byte 0x93 is an opening
// quote and 0x80 the euro sign. A byte sequence that is no valid UTF-8 falls back byte by byte: ED
// A0 80 becomes U+00ED, U+00A0 and the euro sign.
TEST(Charset, DecodesWhatMailMeansAndAlwaysGivesValidUtf8) {
  struct Case {
    std::string bytes;
    const char* charset;
    const char* expected;
  } cases[] = {
      {"\x93quoted\x94 \x80", "iso-8859-1", "\u201cquoted\u201d \u20ac"},
      {"\x93quoted\x94", "\"US-ASCII\"", "\u201cquoted\u201d"},
      {"caf\xc3\xa9", "UTF-8", "caf\u00e9"},
      {"caf\xe9 \xc3\xa9", "utf-8", "caf\u00e9 \u00e9"},  // stray Latin-1 byte in UTF-8
      {"caf\xe9", "", "caf\u00e9"},
      {"caf\xe9", "x-no-such-charset", "caf\u00e9"},
      {"\xf0\xd2\xc9\xd7\xc5\xd4", "koi8-r", "Привет"},
      {"\x81\x8d\x8f\x90\x9d", "windows-1252", "\u0081\u008d\u008f\u0090\u009d"},
      {"\xed\xa0\x80", "utf-8", "\u00ed\u00a0\u20ac"},  // a surrogate is no UTF-8
      {"\xc0\xaf", "utf-8", "\u00c0\u00af"},            // nor an overlong form
      {"", "shift_jis", ""},
      {"\x96\xbe\x93\xfa", "Shift_JIS", "明日"},
  };
  for (const Case& c : cases) {
    std::string out = DecodeToUtf8(c.bytes, c.charset);
    EXPECT_EQ(out, c.expected) << c.charset;
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

// Charset names seen in real mail, each with a word in that charset.
TEST(Charset, NamesRealMailUsesReachTheirConverters) {
  // A name may be an alias, carry a stray prefix or name no charset at all. In the UTF-7 row, the
  // base64 text "IKw" holds the bits of 20AC, the euro sign.
  struct Case {
    const char* charset;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"CHINESEBIG5", "\xa4\xa4\xa4\xe5", "中文"},
      {"big5", "\xa4\xa4\xa4\xe5", "中文"},
      {"x-euc-tw", "\xc4\xe3", "中"},
      {"ks_c_5601-1987", "\xc7\xd1\xb1\xb9", "한국"},
      {"euc-kr", "\xc7\xd1\xb1\xb9", "한국"},
      {"windows-874", "\xe4\xb7\xc2", "ไทย"},
      {"unicode-1-1-utf-7", "+IKw-", "€"},
      {"gb2312", "\xd6\xd0\xce\xc4", "中文"},
      {"GB2312_CHARSET", "\xd6\xd0\xce\xc4", "中文"},
      {"3Diso-8859-1", "caf\xe9", "café"},  // "=3D" left by quoted-printable
      {"unknown-8bit", "caf\xe9", "café"},  // no charset: read as the rest is
      {"default", "caf\xc3\xa9", "café"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeToUtf8(c.bytes, c.charset), c.expected) << c.charset;
}

// White space between two encoded words is dropped, but between a word and plain text it stays.
// The bytes of neighbouring words must be joined before they are decoded: "4oI=" gives E2 82 and
// "rA==" gives AC, and only the three together make the euro sign.
TEST(Charset, HeaderTextDecodesEncodedWordsAndRaw8BitText) {
  struct Case {
    const char* raw;
    const char* fallback;  // the message's declared charset
    const char* expected;
  } cases[] = {
      {"=?CHINESEBIG5?B?pKSk5Q==?=", "", "中文"},
      {"\xa4\xa4\xa4\xe5 news", "CHINESEBIG5", "中文 news"},  // undeclared 8-bit
      {"\xa4\xa4\xa4\xe5", "", "\u00a4\u00a4\u00a4\u00e5"},   // nothing declared
      {"caf\xc3\xa9", "big5", "café"},                        // valid UTF-8 stays
      {"Re: =?iso-8859-1?q?caf=E9?= =?iso-8859-1?q?_au_lait?=", "", "Re: café au lait"},
      {"=?utf-8?q?a?= x", "", "a x"},
      {"=?utf-8?B?4oI=?=\r\n =?utf-8?B?rA==?=", "", "€"},  // one character in two words
      {"=?ks_c_5601-1987?B?x9GxuQ==?=", "", "한국"},
      {"two\r\n lines", "", "two lines"},
      {"=?bad?x?word?= stays", "", "=?bad?x?word?= stays"},
  };
  for (const Case& c : cases) {
    std::string out = DecodeHeaderText(c.raw, c.fallback);
    EXPECT_EQ(out, c.expected) << c.raw;
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

// From and Subject stand before the Content-Type line that names their charset, so their raw bytes
// can be decoded only once that line has been read.
TEST(Charset, AMessagesHeaderIsReadInTheCharsetItsBodyDeclares) {
  ParsedMessage m = ParseMessage(
      "From: \xa4\xa4\xa4\xe5 <a@example.tw>\r\nSubject: \xa4\xa4\xa4\xe5\r\n"
      "Content-Type: text/plain; charset=CHINESEBIG5\r\n\r\n\xa4\xa4\xa4\xe5\r\n",
      FolderKind::kMail);
  EXPECT_EQ(m.subject, "中文");
  EXPECT_EQ(m.sender_name, "中文");
  EXPECT_EQ(m.sender_address, "a@example.tw");
  EXPECT_EQ(m.body, "中文\r\n");
}

TEST(Charset, RepairKeepsValidTextUnchanged) {
  std::string text = "plain ASCII, ünïcödé, 東京, 😀";
  EXPECT_EQ(RepairUtf8(text), text);
  std::string every_byte;
  // The counter is an int because a char could not reach 256 and the loop would not end. The
  // string holds NUL and every lone high byte, so neither function may stop early or pass bytes
  // through unchecked.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  EXPECT_TRUE(IsValidUtf8(RepairUtf8(every_byte)));
  EXPECT_TRUE(IsValidUtf8(Windows1252ToUtf8(every_byte)));
}

// A run of other characters is written as UTF-16 in base64 between "&" and "-", with "," in place
// of "/". For example U+00FC gives the bytes 00 FC and so "&APw-". A character above U+FFFF takes
// a surrogate pair, and a plain "&" becomes "&-".
TEST(FolderNames, EncodeAsImapModifiedUtf7AndBack) {
  struct Case {
    const char* name;
    const char* encoded;
  } cases[] = {
      {"Junk Mail", "Junk Mail"}, {"Entwürfe", "Entw&APw-rfe"},  {"Tom & Jerry", "Tom &- Jerry"},
      {"台北", "&U,BTFw-"},       {"日本語", "&ZeVnLIqe-"},      {"a.b", "a.b"},
      {"😀", "&2D3eAA-"},          {"tab\there", "tab&AAk-here"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeFolderName(c.name), c.encoded) << c.name;
    EXPECT_EQ(DecodeFolderName(c.encoded), c.name) << c.encoded;
  }
}

TEST(FolderNames, BadEncodingsAreShownAsTheyStand) {
  // These are a shift that is never closed, characters outside the base64 alphabet, and "2D3",
  // which yields only D83D, half of a surrogate pair.
  for (const char* raw : {"&", "a&b", "&ZeVnLIqe", "&!!-", "&2D3-"}) {
    EXPECT_EQ(DecodeFolderName(raw), raw);
  }
  // Only validity is asked for here, not which character the raw byte becomes.
  EXPECT_TRUE(IsValidUtf8(DecodeFolderName("caf\xe9")));
}

TEST(FolderNames, NamesFromOutsideAreChecked) {
  // The length 3 is needed for the last name, since a string built from the bare literal would end
  // at the NUL and be the acceptable "a".
  for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                          std::string("/"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsAcceptableFolderName(bad)) << bad;
  }
  // Only the whole names "." and ".." are refused, so dots at the start or inside a longer name
  // are fine.
  for (const char* good : {"Junk Mail", "..hidden", "a..b", "Entwürfe", "x.y"}) {
    EXPECT_TRUE(IsAcceptableFolderName(good)) << good;
  }
}

}  // namespace
}  // namespace qz::host::maildir
