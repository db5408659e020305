#ifndef QUENZIL_UI_IMPORTEXPORT_LIST_TRANSFER_H_
#define QUENZIL_UI_IMPORTEXPORT_LIST_TRANSFER_H_

#include <string>
#include <string_view>

#include "platform/controls.h"
#include "store/state.h"

// Moving sender entries between a list box of the Settings dialog (lstBanned
// or lstAllowed) and a list export file or the Contacts folder. Only the
// list box changes; the list files change when the Settings dialog saves.
//
// A list export file holds one entry per line, in box order, with no count
// line, in the ANSI code page with CR LF after every line. A list box whose
// first entry is kNoAddresses counts as empty, and the placeholder is never
// written. Entries are compared exactly, letter case included. An imported
// text that is empty after removing blanks is never added, and a list never
// grows past 32767 entries.
//
// Every outcome is told in an OK box titled "Quenzil 1.5".
namespace qz {

// Writes every entry of TheList to Filename, replacing the file only once
// the whole list has been written. A list showing only the placeholder (or
// holding nothing) writes nothing and shows "Export List Does Not Contain
// Data"; an empty Filename does nothing at all. Ends with "Done Exporting
// File", or "There was an error while exporting list.  Operation has been
// aborted." when the file cannot be written (an existing file then stays as
// it was).
void ExportListToFile(AddinState& s, const std::string& Filename, ui::ListBox& TheList);

// Adds the lines of the file at Filename to TheList. A line is compared
// without its leading and trailing blanks; when no entry equals it, the line
// is added as read, blanks included, replacing the placeholder. Blank lines
// add nothing; every line counts, a count line of a list file included.
// Lines end at CR LF, a lone CR or a lone LF.
// "You Must Specify An Import File" for an empty Filename, "Cannot Locate
// Import File" when it names no plain file; then "Done Importing File", or
// "There was an error while importing file.  Operation has been aborted."
// when the file cannot be read, is empty, or would make the list too long.
// Entries added before a failure stay.
void LoadListFromFile(AddinState& s, const std::string& Filename, ui::ListBox& TheList);

// Adds the e-mail address of every contact in the "Contacts" folder of the
// store that holds the Inbox (FindInboxStore, whose result is kept in
// InboxStoreIndex) to TheList, once per address, unchanged, when no entry
// equals the address without its blanks. Filename is not used. A contact
// that cannot be read or has no address adds nothing, and the import goes
// on. Yields to the message loop before the first contact and after each.
// "Current Default Folder Does Not Contain A Contact List" when that store
// has no readable "Contacts" folder, "Address Book Does Not Contain Any
// Addresses" when it is empty, else "Done Importing From Address Book".
// When the contact component cannot be created or the stores cannot be
// counted, the list is left alone and kAddressBookUnavailable is shown.
void LoadListFromABook(AddinState& s, const std::string& Filename, ui::ListBox& TheList);

inline constexpr std::string_view kAddressBookUnavailable = "Address Book Cannot Be Opened";

}  // namespace qz

#endif  // QUENZIL_UI_IMPORTEXPORT_LIST_TRANSFER_H_
