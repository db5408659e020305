#ifndef QUENZIL_HOST_MAILDIR_STORE_CONFIG_H_
#define QUENZIL_HOST_MAILDIR_STORE_CONFIG_H_

#include <string>
#include <string_view>
#include <vector>

// Which Maildirs the host shows, as top-level folders (information stores).
//
// The list lives in the host's own configuration file, by default
// $XDG_CONFIG_HOME/quenzil/stores.conf (~/.config/quenzil/stores.conf). It
// is a UTF-8 text file of lines
//
//     # a comment
//     Mail = ~/Maildir
//     Work = /srv/mail/work:LAYOUT=fs
//     Old  = ~/mail/old:LAYOUT=maildir++
//
// one store per line, in the order shown: the store's name (blanks around
// it are dropped), "=", and the path of its Maildir root, written as in
// Dovecot's mail location: "~/" stands for the home folder, a relative path
// is taken from the home folder, and ":LAYOUT=fs" or ":LAYOUT=maildir++" at
// the end chooses the folder layout (without it the layout is recognised
// from what is on disk). Blank lines and lines starting with "#" are
// ignored. A line without "=", with an empty or unusable name ("..", or one
// containing "/") or with a name used before is skipped with a warning.
// Without the file there is one store, "Mail", for ~/Maildir.
namespace qz::host::maildir {

enum class Layout {
  kAuto,             // recognised from the folders on disk
  kMaildirPlusPlus,  // Courier/Dovecot dot folders: .Sent, .INBOX.Junk Mail
  kFs,               // Dovecot LAYOUT=fs nested folders: Sent/, INBOX/Junk Mail/
};

struct StoreConfig {
  std::string name;  // the top-level folder's name
  std::string root;  // the Maildir root: the Inbox's cur/, new/ and tmp/
  Layout layout = Layout::kAuto;
};

// $XDG_CONFIG_HOME/quenzil/stores.conf, or ~/.config/quenzil/stores.conf.
std::string DefaultStoreConfigPath();

// The one store used without a configuration file.
std::vector<StoreConfig> DefaultStores();

// Reads the configuration at `path`: its stores, or DefaultStores() when the
// file does not exist. Problems of single lines are added to `warnings`; an
// unreadable file gives DefaultStores() and a warning.
std::vector<StoreConfig> ReadStoreConfig(const std::string& path,
                                         std::vector<std::string>& warnings);

// "~/x" and relative paths made absolute from the home folder (the
// configuration file's paths).
std::string ExpandHome(std::string_view path);
// A path given on the command line: "~/x" from the home folder, a relative
// path from the working folder, as every program takes its arguments.
std::string CommandLinePath(std::string_view path);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_STORE_CONFIG_H_
