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
//  - "iso-8859-1", "us-ascii" and their aliases are read as windows-1252,
//    which is what such mail means (curly quotes and the euro sign).
//  - "utf-8", a missing charset and a charset nobody knows are read by
//    RepairUtf8.
//  - Any other charset ICU knows is converted by ICU; bytes invalid in it
//    become substitution characters.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);

// Valid UTF-8 sequences are kept; every byte that is not part of one is
// read as windows-1252 (the five bytes it leaves undefined as the C1
// controls of the same value). Text that is already valid comes back
// unchanged.
std::string RepairUtf8(std::string_view bytes);

// Every byte read as windows-1252.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_CHARSET_H_
