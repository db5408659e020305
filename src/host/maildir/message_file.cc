/*
 * Splits, rebuilds and creates Maildir file names as plain strings, without touching the disk.
 * Parsing and building share one flag normalizer, so a name that is parsed and put together again
 * can differ from the one on disk. Keep the original name for opening or renaming the file.
 */
#include "host/maildir/message_file.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace qz::host::maildir {
namespace {

std::string NormalizeFlags(std::string_view flags) {
  std::string out;
  for (char c : flags) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // "SFS1" ends as "FS": the repeated S and the digit are dropped, then the rest is sorted.
    if (letter && out.find(c) == std::string::npos) out += c;
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string HostName() {
  char buf[256] = {};
  // The last byte stays zero, so a truncated name is still terminated.
  if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return "localhost";
  std::string out;
  for (const char* p = buf; *p; ++p) {
    if (*p == '/') {
      out += "\\057";
    } else if (*p == ':') {
      out += "\\072";
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

MessageName ParseMessageName(std::string_view file_name) {
  MessageName name;
  // The last ":2," splits the name: "a:2,b:2,S" gives unique "a:2,b" and flags "S".
  size_t info = file_name.rfind(":2,");
  if (info == std::string_view::npos) {
    name.unique = std::string(file_name);
    return name;
  }
  name.unique = std::string(file_name.substr(0, info));
  name.flags = NormalizeFlags(file_name.substr(info + 3));
  name.has_info = true;
  return name;
}

std::string CurName(std::string_view unique, std::string_view flags) {
  std::string out(unique);
  out += ":2,";
  out += NormalizeFlags(flags);
  return out;
}

std::string WithFlag(std::string_view flags, char flag, bool on) {
  std::string out = NormalizeFlags(flags);
  auto pos = out.find(flag);
  // Appending may break the order; the final normalization restores it and drops a flag that is no
  // letter.
  if (on && pos == std::string::npos) out += flag;
  if (!on && pos != std::string::npos) out.erase(pos, 1);
  return NormalizeFlags(out);
}

bool HasFlag(std::string_view flags, char flag) {
  return flags.find(flag) != std::string_view::npos;
}

std::string NewUniqueName() {
  static std::atomic<unsigned long> counter{0};
  static const std::string host = HostName();
  timeval tv{};
  gettimeofday(&tv, nullptr);
  char buf[96];
  // The atomic counter keeps names apart when threads read the same microsecond.
  std::snprintf(buf, sizeof buf, "%lld.M%06ldP%ldQ%06lu.", static_cast<long long>(tv.tv_sec),
                static_cast<long>(tv.tv_usec), static_cast<long>(getpid()), ++counter);
  return buf + host;
}

bool IsMessageFileName(std::string_view file_name) {
  // The empty test comes first because indexing an empty view is undefined.
  return !file_name.empty() && file_name[0] != '.';
}

}  // namespace qz::host::maildir
