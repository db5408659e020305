#include "host/maildir/charset.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text.h"

namespace qz::host::maildir {
namespace {

// windows-1252 for 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendWindows1252(unsigned char byte, std::string& out) {
  if (byte >= 0x80 && byte < 0xA0) {
    AppendUtf8(kHighControls[byte - 0x80], out);
  } else {
    AppendUtf8(byte, out);
  }
}

std::string Normalize(std::string_view charset) {
  std::string out;
  for (char c : charset) {
    if (c == '"' || c == '\'' || c == ' ' || c == '\t') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

bool IsWesternSingleByte(const std::string& cs) {
  static const char* const kNames[] = {"us-ascii",     "ascii",  "iso-8859-1", "iso8859-1",
                                       "iso_8859-1",   "latin1", "latin-1",    "l1",
                                       "windows-1252", "cp1252", "x-cp1252",   "ansi_x3.4-1968",
                                       "iso-ir-100",   "cp819"};
  for (const char* name : kNames) {
    if (cs == name) return true;
  }
  return false;
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Converts with ICU; false when ICU does not know the charset.
bool ConvertWithIcu(std::string_view bytes, const std::string& charset, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(charset.c_str(), &status));
  if (U_FAILURE(status) || !cnv) return false;
  if (bytes.empty()) {
    out.clear();
    return true;
  }
  std::vector<UChar> utf16(bytes.size() + 16);
  status = U_ZERO_ERROR;
  int32_t len = ucnv_toUChars(cnv.get(), utf16.data(), static_cast<int32_t>(utf16.size()),
                              bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    utf16.resize(static_cast<size_t>(len) + 1);
    status = U_ZERO_ERROR;
    ucnv_reset(cnv.get());
    len = ucnv_toUChars(cnv.get(), utf16.data(), static_cast<int32_t>(utf16.size()), bytes.data(),
                        static_cast<int32_t>(bytes.size()), &status);
  }
  if (U_FAILURE(status)) return false;
  int32_t needed = 0;
  int32_t subs = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(nullptr, 0, &needed, utf16.data(), len, 0xFFFD, &subs, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  out.assign(static_cast<size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), needed, &needed, utf16.data(), len, 0xFFFD, &subs, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
  return true;
}

}  // namespace

// Both converters copy runs of ASCII (nearly all of most mail) whole
// rather than a character at a time.
std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  size_t run = 0;  // start of the ASCII not yet copied
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) continue;
    out.append(bytes.substr(run, i - run));
    AppendWindows1252(c, out);
    run = i + 1;
  }
  out.append(bytes.substr(run));
  return out;
}

std::string RepairUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t run = 0;  // start of the valid text not yet copied
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t start = i;
    if (DecodeUtf8(bytes, i) < 0) {
      out.append(bytes.substr(run, start - run));
      AppendWindows1252(static_cast<unsigned char>(bytes[start]), out);
      run = i;
    }
  }
  out.append(bytes.substr(run));
  return out;
}

namespace {

// Names real mail gives charsets that ICU does not know by that name, and
// charsets whose superset is what such mail is written in.
struct Alias {
  const char* name;
  const char* icu;  // "" : no charset at all
};
constexpr Alias kAliases[] = {
    {"chinesebig5", "big5"},
    {"x-x-big5", "big5"},
    {"cn-big5", "big5"},
    {"gb2312", "gbk"},
    {"euc-cn", "gbk"},
    {"gb2312_charset", "gbk"},
    {"x-gbk", "gbk"},
    {"chinese", "gbk"},
    {"euc-kr", "windows-949"},
    {"ks_c_5601", "windows-949"},
    {"ks_c_5601-1987", "windows-949"},
    {"x-windows-949", "windows-949"},
    {"x-euc-tw", "euc-tw"},
    {"x-windows-874", "windows-874"},
    {"unicode-1-1-utf-7", "utf-7"},
    {"x-unicode-2-0-utf-7", "utf-7"},
    {"x-sjis", "shift_jis"},
    {"x-mac-roman", "macintosh"},
    {"default", ""},
    {"default_charset", ""},
    {"unknown-8bit", ""},
    {"x-unknown", ""},
    {"x-user-defined", ""},
    {"unknown", ""},
};

// The charset name to give ICU for `cs` (normalized): aliases resolved, and
// "3d" taken off a name that a quoted-printable "=3D" was left in front of.
std::string Resolve(std::string cs) {
  if (cs.size() > 2 && cs.compare(0, 2, "3d") == 0) cs.erase(0, 2);
  if (size_t star = cs.find('*'); star != std::string::npos) cs.erase(star);  // RFC 2231 language
  for (const Alias& alias : kAliases) {
    if (cs == alias.name) return alias.icu;
  }
  return cs;
}

bool IsUtf8Name(const std::string& cs) { return cs.empty() || cs == "utf-8" || cs == "utf8"; }

}  // namespace

std::string CharsetForIcu(std::string_view charset) { return Resolve(Normalize(charset)); }

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of an encoded word's text; false when it is not one.
bool DecodeWordText(char encoding, std::string_view text, std::string& out) {
  out.clear();
  if (encoding == 'Q' || encoding == 'q') {
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '_') {
        out += ' ';
      } else if (c == '=' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 &&
                 HexValue(text[i + 2]) >= 0) {
        out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
      } else {
        out += c;
      }
    }
    return true;
  }
  if (encoding != 'B' && encoding != 'b') return false;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=')
      break;
    else
      return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return true;
}

// One encoded word "=?charset?e?text?=" at the start of `s`: its length, 0
// when there is none.
size_t EncodedWord(std::string_view s, std::string& charset, std::string& bytes) {
  if (s.size() < 8 || s[0] != '=' || s[1] != '?') return 0;
  size_t q1 = s.find('?', 2);
  if (q1 == std::string_view::npos || q1 + 2 >= s.size() || s[q1 + 2] != '?') return 0;
  size_t end = s.find("?=", q1 + 3);
  if (end == std::string_view::npos) return 0;
  std::string_view text = s.substr(q1 + 3, end - q1 - 3);
  if (text.find_first_of(" \t") != std::string_view::npos) return 0;
  charset = std::string(s.substr(2, q1 - 2));
  if (!DecodeWordText(s[q1 + 1], text, bytes)) return 0;
  return end + 2;
}

}  // namespace

std::string DecodeHeaderText(std::string_view raw, std::string_view fallback_charset) {
  std::string text;  // unfolded: the line breaks go, the blanks after them stay
  text.reserve(raw.size());
  for (char c : raw) {
    if (c != '\r' && c != '\n') text += c;
  }
  const std::string fallback = CharsetForIcu(fallback_charset);
  std::string out;
  std::string literal;       // text between encoded words
  std::string word_charset;  // encoded words of one charset in a row are
  std::string word_bytes;    // decoded together: a character may span two
  bool in_word_run = false;
  auto flush_word = [&] {
    if (in_word_run) out += DecodeToUtf8(word_bytes, word_charset);
    word_bytes.clear();
    in_word_run = false;
  };
  auto flush_literal = [&] {
    // Raw 8-bit text is UTF-8 when it is valid UTF-8, else read in the
    // message's own charset, as its body is.
    if (IsValidUtf8(literal) || IsUtf8Name(fallback)) {
      out += RepairUtf8(literal);
    } else {
      out += DecodeToUtf8(literal, fallback);
    }
    literal.clear();
  };
  for (size_t i = 0; i < text.size();) {
    std::string charset, bytes;
    if (size_t n = EncodedWord(std::string_view(text).substr(i), charset, bytes); n > 0) {
      if (in_word_run && literal.find_first_not_of(" \t") == std::string::npos) {
        literal.clear();  // blanks between two encoded words are no text
        if (Normalize(charset) != Normalize(word_charset)) {
          flush_word();
        }
      } else {
        flush_word();
        flush_literal();
      }
      word_charset = charset;
      word_bytes += bytes;
      in_word_run = true;
      i += n;
      continue;
    }
    const char c = text[i++];
    if (in_word_run && (c == ' ' || c == '\t')) {
      literal += c;
      continue;
    }
    if (in_word_run) {
      std::string blanks = std::move(literal);
      literal.clear();
      flush_word();
      literal = std::move(blanks);
    }
    literal += c;
  }
  if (in_word_run) {
    std::string blanks = std::move(literal);
    literal.clear();
    flush_word();
    literal = std::move(blanks);
  }
  flush_literal();
  return out;
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
  std::string cs = Normalize(charset);
  if (IsWesternSingleByte(cs)) return Windows1252ToUtf8(bytes);
  cs = Resolve(std::move(cs));
  if (IsWesternSingleByte(cs)) return Windows1252ToUtf8(bytes);
  if (IsUtf8Name(cs)) return RepairUtf8(bytes);
  std::string out;
  if (ConvertWithIcu(bytes, cs, out)) return RepairUtf8(out);
  return RepairUtf8(bytes);
}

}  // namespace qz::host::maildir
