#ifndef QUENZIL_ENGINE_FOLDER_LOCATION_H_
#define QUENZIL_ENGINE_FOLDER_LOCATION_H_

#include <cstdint>
#include <string_view>

#include "host/object_model.h"
#include "store/state.h"

// Finding the store whose Inbox is used and the junk folder, through
// s.GblOutlook's session.
namespace qz {

// The position (from 1) of the top-level folder whose Inbox the system uses,
// among the first `count` top-level folders: the one named by the setting
// "DefaultFolderName" when such a folder exists (Inbox or not); else the
// first one with an "Inbox" subfolder, whose name is then written to
// "DefaultFolderName". Host failures while looking are skipped. When none
// qualifies, shows "Inbox Cannot Be Found" (title "ERROR", OK) and returns
// -1. The caller stores the result in InboxStoreIndex.
int16_t FindInboxStore(AddinState& s, int32_t count);

// The subfolder `name` of the top-level folder at `store` (from 1) of
// `app`'s session; InboxOf names the "Inbox". Host failures, and a folder
// that does not exist, reach the caller.
host::Ref<host::MAPIFolder> StoreSubfolder(const host::Ref<host::Application>& app, int16_t store,
                                           std::string_view name);
host::Ref<host::MAPIFolder> InboxOf(const host::Ref<host::Application>& app, int16_t store);

// The folder whose entry id equals `entry_id` (exact comparison) anywhere
// below the top-level folders (which are never compared themselves),
// searched depth first, each folder before its subtree. When none has it,
// the fallback: the "Junk Mail" subfolder of the "Inbox" of the top-level
// folder at InboxStoreIndex, whose name and entry id then go to
// s.JunkMailName and s.JunkMailID (the settings are not written). Sets
// FolderFound and MatchedFolder. Host failures, and a fallback path that
// does not exist, reach the caller.
host::Ref<host::MAPIFolder> FindJunkMailFolder(AddinState& s, std::string_view entry_id);

// The recursive part: searches the subfolders of `folder` and their
// subtrees; on a match sets MatchedFolder and FolderFound and descends no
// further. Does nothing once FolderFound is true.
void SearchFolderTree(AddinState& s, host::Ref<host::MAPIFolder> folder, std::string_view entry_id);

}  // namespace qz

#endif  // QUENZIL_ENGINE_FOLDER_LOCATION_H_
