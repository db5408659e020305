#ifndef QUENZIL_HOST_MAILDIR_MESSAGE_FILE_H_
#define QUENZIL_HOST_MAILDIR_MESSAGE_FILE_H_

#include <string>
#include <string_view>

// Maildir message file names. A message in new/ is named by its unique
// part alone; in cur/ the name goes on with the info ":2," and the flags,
// one letter each, in ASCII order.
namespace qz::host::maildir {

// The flags this host reads or writes. Standard Maildir flags are upper
// case; Dovecot's keyword letters a..z are kept as they are.
inline constexpr char kFlagDraft = 'D';
inline constexpr char kFlagFlagged = 'F';
inline constexpr char kFlagPassed = 'P';
inline constexpr char kFlagReplied = 'R';
inline constexpr char kFlagSeen = 'S';
inline constexpr char kFlagTrashed = 'T';

struct MessageName {
  std::string unique;  // everything before ":2,"
  std::string flags;   // the letters after ":2,", normalized
  bool has_info = false;
};

// Splits a file name. Flags are normalized: letters only, each once, in
// ASCII order.
MessageName ParseMessageName(std::string_view file_name);

// unique + ":2," + flags.
std::string CurName(std::string_view unique, std::string_view flags);

// `flags` with `flag` added or removed, normalized.
std::string WithFlag(std::string_view flags, char flag, bool on);
bool HasFlag(std::string_view flags, char flag);

// A new unique part: "<seconds>.M<microseconds>P<pid>Q<count>.<host>", as
// Maildir deliverers write it, with the numbers padded so that names sort by
// time. '/' and ':' in the host name are written as "\057" and "\072".
std::string NewUniqueName();

// True for names a folder's cur/ or new/ may hold as messages (not hidden,
// not "." or "..").
bool IsMessageFileName(std::string_view file_name);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_MESSAGE_FILE_H_
