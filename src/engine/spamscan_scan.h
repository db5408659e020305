#ifndef QUENZIL_ENGINE_SPAMSCAN_SCAN_H_
#define QUENZIL_ENGINE_SPAMSCAN_SCAN_H_

#include <string_view>

#include "store/state.h"

// The two runs of the progress window: the folder scan of the Clean Folder
// command and the emptying run of the Empty Junk command. Both report their
// own failures and never throw.
namespace qz {

class frmProgress;

inline constexpr std::string_view kNoInboxText =
    "Cannot find Inbox folder.  Please add new Inbox, and restart.";
inline constexpr std::string_view kCancelQuestion = "Are You Sure You Want To Cancel Filtering?";

// Judges every item of the folder shown in s.GblOutlook's active explorer
// and moves each junk mail item into JunkMailFolder, marked read, or unread
// when "MarkUnread" is not 0 (read afresh for every junk item).
//
// Reloads the sender lists first, finds the Inbox store (InboxStoreIndex)
// and clears CancelRequested; with no Inbox anywhere it shows kNoInboxText
// (title "ERROR") and scans nothing. The folder's items are taken once, as
// a pass (host::ItemsPass) of m items (32-bit, so folders of any size are
// scanned); the scan then makes m steps, showing "Progress: n of m" in
// form.lblProgress and n on form.Bar, and judges the pass's n-th item, so
// each item present at the start is judged exactly once whatever others do
// to the folder meanwhile. An item gone since is refused and passed over;
// items arriving since are not this scan's. While another clean of the
// folder holds its pass, the scan fails at once (reported as below).
// Between items it lets the host process its pending window messages, so
// nested events (new mail, a Cancel click) run; when CancelRequested is set
// after an item it asks kCancelQuestion (title "Warning", Yes/No): Yes ends
// the scan, No clears the flag and goes on.
//
// Every verdict is reported to the engine state's scan_observer when it is
// set (engine/engine_state.h).
//
// Failures: an item that is no mail item (err::kTypeMismatch) is skipped
// and stays; an item the host will not let be read (err::kRefused) counts as
// not junk and stays; any other failure ends the scan with an OK box titled
// "Quenzil", ErrorText("CheckEMailForSpam", ...). Items already moved stay
// in the junk folder.
void CheckEMailForSpam(AddinState& s, frmProgress& form);

// Empties JunkMailFolder: m (32-bit) steps, each showing "Progress: i of m"
// and i on form.Bar, each taking the folder's first item and either deleting
// it ("MoveToDeletedItems" reads 0, read afresh at every step) or moving it
// into the "Deleted Items" subfolder of the Inbox store, so the items arrive
// there in their order. Never yields and ignores Cancel. Any failure ends the
// run with an OK box titled "Quenzil", ErrorText("DeleteJunkMail", ...);
// items already deleted or moved stay so, the rest stay in the junk folder.
void DeleteJunkMail(AddinState& s, frmProgress& form);

}  // namespace qz

#endif  // QUENZIL_ENGINE_SPAMSCAN_SCAN_H_
