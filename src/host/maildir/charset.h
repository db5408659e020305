#ifndef QUENZIL_HOST_MAILDIR_CHARSET_H_
#define QUENZIL_HOST_MAILDIR_CHARSET_H_

#include <string>
#include <string_view>

// Turning the bytes of a message part into UTF-8. Mail lies about its
// charset often enough that every result here is valid UTF-8 whatever the
// input: nothing that leaves this file can make a later step misread text.
namespace qz::host::maildir {

// `bytes` decoded from the MIME charset `charset` (as written in the
// message: any case, possibly quoted, possibly empty).
//  - Names are resolved by CharsetForIcu.
//  - "iso-8859-1", "us-ascii" and their aliases are read as windows-1252,
//    which is what such mail means (curly quotes and the euro sign).
//  - "utf-8", a missing charset and a charset nobody knows are read by
//    RepairUtf8.
//  - Any other charset ICU knows is converted by ICU; bytes invalid in it
//    become substitution characters.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);

// The name to open an ICU converter with for the MIME charset `charset`:
// lower case, without quotes, blanks or an RFC 2231 language, the names
// real mail uses resolved ("CHINESEBIG5" is big5, "ks_c_5601-1987" and
// "euc-kr" windows-949, "unicode-1-1-utf-7" utf-7, "gb2312" gbk), "" for
// names that mean no charset ("unknown-8bit", "default").
std::string CharsetForIcu(std::string_view charset);

// A header's raw value as a mail reader shows it: unfolded, RFC 2047
// encoded words decoded in their charset (DecodeToUtf8, so the same names
// are understood as in bodies), blanks between two encoded words dropped,
// and raw 8-bit text read as UTF-8 when it is valid UTF-8, else in
// `fallback_charset` (the message's declared charset), else windows-1252.
std::string DecodeHeaderText(std::string_view raw, std::string_view fallback_charset);

// Valid UTF-8 sequences are kept; every byte that is not part of one is
// read as windows-1252 (the five bytes it leaves undefined as the C1
// controls of the same value). Text that is already valid comes back
// unchanged.
std::string RepairUtf8(std::string_view bytes);

// Every byte read as windows-1252.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_CHARSET_H_
