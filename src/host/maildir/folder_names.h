#ifndef QUENZIL_HOST_MAILDIR_FOLDER_NAMES_H_
#define QUENZIL_HOST_MAILDIR_FOLDER_NAMES_H_

#include <string>
#include <string_view>

// Folder names on disk. A folder's display name (UTF-8) is stored in its
// directory name in IMAP's modified UTF-7, as Dovecot and Courier store
// it: printable ASCII stays as it is, "&" becomes "&-", everything else is
// UTF-16 in a modified base64 between "&" and "-". A layout can ask for
// more characters to be encoded the same way (its hierarchy separator), so
// that no display name can reach outside its own directory.
namespace qz::host::maildir {

// `name` in modified UTF-7; the characters in `also_encode` (ASCII) are
// encoded too, as a run of base64 like any non-ASCII character.
std::string EncodeFolderName(std::string_view name, std::string_view also_encode = {});

// The display name of an encoded directory name. Text that is not valid
// modified UTF-7 is shown as it stands (made valid UTF-8).
std::string DecodeFolderName(std::string_view encoded);

// True when a name given from outside (a new folder, a store in the
// configuration) may be used: not empty, not "." or "..", and without "/"
// or NUL. Everything else is encoded, never refused.
bool IsAcceptableFolderName(std::string_view name);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_FOLDER_NAMES_H_
