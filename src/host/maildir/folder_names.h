#ifndef QUENZIL_HOST_MAILDIR_FOLDER_NAMES_H_
#define QUENZIL_HOST_MAILDIR_FOLDER_NAMES_H_

#include <string>
#include <string_view>

// Folder names on disk. A folder's display name (UTF-8) is stored in its
// directory name in IMAP's modified UTF-7, as Dovecot and Courier store
// it: printable ASCII stays as it is, "&" becomes "&-", everything else is
// UTF-16 in a modified base64 between "&" and "-". What a layout cannot
// hold (a hierarchy separator, a hidden name) is refused by the host, not
// encoded: see maildir_host.h.
namespace qz::host::maildir {

// `name` in modified UTF-7.
std::string EncodeFolderName(std::string_view name);

// The display name of an encoded directory name. Text that is not valid
// modified UTF-7 is shown as it stands (made valid UTF-8).
std::string DecodeFolderName(std::string_view encoded);

// True when a name given from outside (a new folder, a store in the
// configuration) may be used: not empty, not "." or "..", and without "/"
// or NUL. Everything else is encoded, never refused.
bool IsAcceptableFolderName(std::string_view name);

// True for the display names mail programs give the folder of deleted mail
// ("Trash", "Deleted Items", "Deleted Messages", in any case): a message
// moved there out of the junk folder was thrown away, not corrected.
bool IsTrashFolderName(std::string_view name);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_FOLDER_NAMES_H_
