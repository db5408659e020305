#ifndef QUENZIL_HOST_MAILDIR_TAB_FIELDS_H_
#define QUENZIL_HOST_MAILDIR_TAB_FIELDS_H_

#include <string>
#include <string_view>
#include <vector>

// The host's own state files keep one record a line, its fields separated by
// tabs; a backslash escapes a backslash, a tab and the line ends inside a
// field ("\\", "\t", "\n", "\r").
namespace qz::host::maildir {

std::string Escape(std::string_view s);
std::string Unescape(std::string_view s);
// The fields of one line, unescaped.
std::vector<std::string> Fields(std::string_view line);
// Creates the folders above the file `path` that are missing (mode 0700).
void MakeParentFolders(const std::string& path);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_TAB_FIELDS_H_
