#include "platform/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cstring>

namespace qz {
namespace {

bool IsAsciiText(std::string_view text) {
  // Eight bytes at a time: the verdict lower-cases whole mail bodies.
  const char* p = text.data();
  size_t n = text.size();
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) return false;
    p += 8;
    n -= 8;
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// Lower-cases ASCII text into `to` eight bytes at a time: the verdict
// lower-cases whole mail bodies. Every byte is below 0x80, so adding to one
// cannot carry into the next.
void AsciiLowerInto(std::string_view text, char* to) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  const char* from = text.data();
  size_t n = text.size();
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    const uint64_t at_least_a = (word + (0x80 - 'A') * kOnes) & kHigh;
    const uint64_t beyond_z = (word + (0x80 - 'Z' - 1) * kOnes) & kHigh;
    word |= (at_least_a & ~beyond_z) >> 2;  // 0x80 >> 2 is the case bit 0x20
    std::memcpy(to, &word, 8);
    from += 8;
    to += 8;
    n -= 8;
  }
  for (size_t k = 0; k < n; ++k) to[k] = AsciiLower(from[k]);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Lower-casing has one context rule (the final sigma), which looks across
// case-ignorable characters to the nearest cased letter. An ASCII byte that
// is neither a letter nor case-ignorable (' . : ^ `) ends that context, so
// the text can be mapped in pieces split at such bytes: pieces made only of
// ASCII take the fast path and the result equals mapping the whole text.
bool EndsCaseContext(unsigned char c) {
  if (c >= 0x80 || IsAsciiLetter(c)) return false;
  return c != '\'' && c != '.' && c != ':' && c != '^' && c != '`';
}

icu::UnicodeString FromUtf8(std::string_view text) {
  // fromUTF8 turns every invalid sequence into U+FFFD.
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

void AppendUtf8(const icu::UnicodeString& s, std::string& out) { s.toUTF8String(out); }

icu::UnicodeString LowerOf(icu::UnicodeString s) {
  s.toLower(icu::Locale::getRoot());
  return s;
}

// The upper case of one non-ASCII character, or the character itself when
// its upper case would not lower-case back to the same letters.
icu::UnicodeString UpperOfChar(UChar32 c) {
  if (c == 0x00DF) return icu::UnicodeString(static_cast<UChar32>(0x1E9E));  // ß -> ẞ
  icu::UnicodeString original(c);
  icu::UnicodeString upper(original);
  upper.toUpper(icu::Locale::getRoot());
  if (upper == original) return original;
  if (LowerOf(upper) != LowerOf(original)) return original;
  return upper;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string out;
  if (IsAsciiText(text)) {
    out.resize(text.size());
    AsciiLowerInto(text, out.data());
    return out;
  }
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t j = i;
    bool ascii = true;
    while (j < n && !EndsCaseContext(static_cast<unsigned char>(text[j]))) {
      if (static_cast<unsigned char>(text[j]) >= 0x80) ascii = false;
      ++j;
    }
    if (ascii) {
      const size_t at = out.size();
      out.resize(at + (j - i));
      for (size_t k = i; k < j; ++k) out[at + (k - i)] = AsciiLower(text[k]);
    } else {
      AppendUtf8(LowerOf(FromUtf8(text.substr(i, j - i))), out);
    }
    if (j < n) out += text[j];  // no case of its own
    i = j + 1;
  }
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (IsAsciiText(text)) {
    for (char c : text) out += AsciiUpper(c);
    return out;
  }
  // Upper-casing has no context rule without a locale, so it can go
  // character by character.
  icu::UnicodeString s = FromUtf8(text);
  icu::UnicodeString mapped;
  for (int32_t i = 0; i < s.length();) {
    UChar32 c = s.char32At(i);
    i += U16_LENGTH(c);
    if (c < 0x80) {
      mapped.append(static_cast<UChar>(AsciiUpper(static_cast<char>(c))));
    } else {
      mapped.append(UpperOfChar(c));
    }
  }
  AppendUtf8(mapped, out);
  return out;
}

std::string FoldCase(std::string_view text) {
  if (IsAsciiText(text)) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  icu::UnicodeString s = FromUtf8(text);
  s.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  AppendUtf8(s, out);
  return out;
}

std::string_view TrimLeadingBlanks(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimBlanks(std::string_view text) {
  return TrimTrailingBlanks(TrimLeadingBlanks(text));
}

bool Occurs(std::string_view needle, std::string_view haystack) {
  if (haystack.empty()) return false;
  return haystack.find(needle) != std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
       pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

namespace {

// The byte offset after the first `count` characters.
size_t OffsetOfChar(std::string_view text, size_t count) {
  size_t i = 0;
  while (count > 0 && i < text.size()) {
    DecodeUtf8(text, i);
    --count;
  }
  return i;
}

}  // namespace

void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t CharCount(std::string_view text) {
  if (IsAsciiText(text)) return text.size();
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) DecodeUtf8(text, i);
  return count;
}

std::string LeftChars(std::string_view text, size_t count) {
  return std::string(text.substr(0, OffsetOfChar(text, count)));
}

std::string RightChars(std::string_view text, size_t count) {
  size_t total = CharCount(text);
  if (count >= total) return std::string(text);
  return std::string(text.substr(OffsetOfChar(text, total - count)));
}

std::string Decimal(int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

int32_t DecodeUtf8(std::string_view text, size_t& i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t extra;
  uint32_t cp;
  uint32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return -1;
  }
  if (text.size() - i <= extra) {
    ++i;
    return -1;
  }
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += extra + 1;
  return static_cast<int32_t>(cp);
}

bool IsValidUtf8(std::string_view text) {
  if (IsAsciiText(text)) return true;
  for (size_t i = 0; i < text.size();) {
    if (DecodeUtf8(text, i) < 0) return false;
  }
  return true;
}

}  // namespace qz
