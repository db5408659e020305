/*
 * Turns fields into tab-separated text and back, and creates the folders a state file needs.
 * Fields can split at raw tabs before it unescapes, because Escape leaves no tab or line end
 * inside a field.
 */
#include "host/maildir/tab_fields.h"

#include <sys/stat.h>

namespace qz::host::maildir {

std::string Escape(std::string_view s) {
  // Nearly every field has nothing to escape.
  if (s.find_first_of("\\\t\n\r") == std::string_view::npos) return std::string(s);
  std::string out;
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the end has nothing to escape and is kept.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    // Any other character stands for itself, which also covers the doubled backslash.
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // An empty line gives one empty field, and a trailing tab adds an empty last one.
    out.push_back(Unescape(line.substr(start, tab == std::string_view::npos ? tab : tab - start)));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

void MakeParentFolders(const std::string& path) {
  // For "/a/b/c" this makes /a, then /a/b; the search starts at 1 to pass the root. Results are
  // not checked, so existing folders do not stop the loop.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

}  // namespace qz::host::maildir
