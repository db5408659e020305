/*
 * Gives the Maildir tests direct access to files beside a running host: small helpers read, write
 * and list what is on disk, and a fixture starts a host over a store in a temporary folder. The
 * store's folders are made before the first Open. A test may then change files as another program
 * would and call Open again, which starts a new host over the same store, state file and journal.
 */
#ifndef QUENZIL_TESTS_HOST_MAILDIR_MAILDIR_TEST_UTIL_H_
#define QUENZIL_TESTS_HOST_MAILDIR_MAILDIR_TEST_UTIL_H_

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/maildir/maildir_host.h"
#include "support/temp_folder.h"

namespace qz::host::maildir {

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteWhole(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline bool Exists(const std::string& path) {
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entries of a folder, sorted ("." and ".." left out).
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  // A folder that cannot be opened gives an empty list, just as an empty one does.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") out.push_back(name);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline void MakeMaildir(const std::string& dir) {
  mkdir(dir.c_str(), 0700);
  // Results are ignored, so folders already there are left as they are; the parent of dir must
  // exist.
  for (const char* sub : {"/cur", "/new", "/tmp"}) mkdir((dir + sub).c_str(), 0700);
}

// A Maildir host over one store "Mail" in a temporary folder.
struct MaildirFixture {
  explicit MaildirFixture(Layout layout = Layout::kMaildirPlusPlus) : layout(layout) {
    root = temp.File("Maildir");
    MakeMaildir(root);
    Open();
  }
  void Open() {
    // The old host is gone before its successor is built, so two never share the journal and state
    // file.
    host.reset();
    HostOptions options;
    options.stores = {{"Mail", root, layout}};
    options.state_file = temp.File("state/command-bars.txt");
    options.journal_file = temp.File("state/moves.journal");
    options.warn = [this](const std::string& w) { warnings.push_back(w); };
    host = std::make_unique<MaildirHost>(std::move(options));
  }
  Ref<Folders> StoreFolders() {
    return host->application()->Session()->Folders()->Item(1)->Folders();
  }
  Ref<MAPIFolder> Inbox() { return StoreFolders()->Item("Inbox"); }

  // Members are destroyed in reverse order, so the host goes before the warnings its callback
  // writes to and before the temporary folder.
  test::TempFolder temp;
  Layout layout;
  std::string root;
  std::vector<std::string> warnings;
  std::unique_ptr<MaildirHost> host;
};

}  // namespace qz::host::maildir

#endif  // QUENZIL_TESTS_HOST_MAILDIR_MAILDIR_TEST_UTIL_H_
