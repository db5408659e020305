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

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
  std::string cs = Normalize(charset);
  if (IsWesternSingleByte(cs)) return Windows1252ToUtf8(bytes);
  if (cs.empty() || cs == "utf-8" || cs == "utf8") return RepairUtf8(bytes);
  // gb2312 mail is written in its superset in practice.
  if (cs == "gb2312" || cs == "euc-cn") cs = "gbk";
  std::string out;
  if (ConvertWithIcu(bytes, cs, out)) return RepairUtf8(out);
  return RepairUtf8(bytes);
}

}  // namespace qz::host::maildir
