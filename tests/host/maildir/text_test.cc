// Charset decoding and folder name encoding: tables of cases.
#include <gtest/gtest.h>

#include "host/maildir/charset.h"
#include "host/maildir/folder_names.h"
#include "platform/text.h"

namespace qz::host::maildir {
namespace {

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

TEST(Charset, RepairKeepsValidTextUnchanged) {
  std::string text = "plain ASCII, ünïcödé, 東京, 😀";
  EXPECT_EQ(RepairUtf8(text), text);
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  EXPECT_TRUE(IsValidUtf8(RepairUtf8(every_byte)));
  EXPECT_TRUE(IsValidUtf8(Windows1252ToUtf8(every_byte)));
}

TEST(FolderNames, EncodeAsImapModifiedUtf7AndBack) {
  struct Case {
    const char* name;
    const char* encoded;
  } cases[] = {
      {"Junk Mail", "Junk Mail"},
      {"Entwürfe", "Entw&APw-rfe"},
      {"Tom & Jerry", "Tom &- Jerry"},
      {"台北", "&U,BTFw-"},
      {"日本語", "&ZeVnLIqe-"},
      {"a.b", "a.b"},
      {"😀", "&2D3eAA-"},
      {"tab\there", "tab&AAk-here"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeFolderName(c.name), c.encoded) << c.name;
    EXPECT_EQ(DecodeFolderName(c.encoded), c.name) << c.encoded;
  }
}

TEST(FolderNames, BadEncodingsAreShownAsTheyStand) {
  for (const char* raw : {"&", "a&b", "&ZeVnLIqe", "&!!-", "&2D3-"}) {
    EXPECT_EQ(DecodeFolderName(raw), raw);
  }
  EXPECT_TRUE(IsValidUtf8(DecodeFolderName("caf\xe9")));
}

TEST(FolderNames, NamesFromOutsideAreChecked) {
  for (std::string bad : {std::string(""), std::string("."), std::string(".."),
                          std::string("a/b"), std::string("/"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsAcceptableFolderName(bad)) << bad;
  }
  for (const char* good : {"Junk Mail", "..hidden", "a..b", "Entwürfe", "x.y"}) {
    EXPECT_TRUE(IsAcceptableFolderName(good)) << good;
  }
}

}  // namespace
}  // namespace qz::host::maildir
