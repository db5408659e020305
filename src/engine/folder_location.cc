/*
 * Walks the Outlook session's folder tree to settle which store's Inbox is used and which folder
 * counts as the junk folder. FindInboxStore turns a remembered name into a position counted from
 * 1; FindJunkMailFolder's fallback reads that position from InboxStoreIndex, so the store has to
 * be settled first. The junk search hands its outcome from level to level through FolderFound and
 * MatchedFolder in the shared state, not through return values.
 */
#include "engine/folder_location.h"

#include <string>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/ui.h"
#include "store/settings_keys.h"

namespace qz {

namespace {

host::Ref<host::Folders> TopLevelFolders(AddinState& s) {
  return s.GblOutlook->Session()->Folders();
}

}  // namespace

int16_t FindInboxStore(AddinState& s, int32_t count) {
  const std::string wanted = GetQzSetting(s.env.settings, keys::kDefaultFolderName);
  // Failures while looking are skipped: a store that cannot be asked simply
  // does not qualify.
  std::string name = "-1";
  // When this lookup throws, name keeps "-1", so ordinarily no store matches in the next loop and
  // the search for an Inbox takes over.
  try {
    name = TopLevelFolders(s)->Item(std::string_view(wanted))->Name();
  } catch (const Failure&) {
  }
  // Bounds the positions that are cast to int16_t below. A count of 0 skips both loops and ends at
  // the message with searched empty.
  const int32_t last = std::min<int32_t>(count, kMaxWhole16);
  for (int32_t i = 1; i <= last; ++i) {
    try {
      if (TopLevelFolders(s)->Item(i)->Name() == name) return static_cast<int16_t>(i);
    } catch (const Failure&) {
    }
  }
  std::string searched;  // the stores' names, for the user
  for (int32_t i = 1; i <= last; ++i) {
    try {
      searched += (searched.empty() ? "\"" : ", \"") + TopLevelFolders(s)->Item(i)->Name() + "\"";
      // Reading the Inbox's name serves as the test: a failure along the chain skips the store,
      // whose name is by then in the list for the message.
      TopLevelFolders(s)->Item(i)->Folders()->Item(std::string_view("Inbox"))->Name();
    } catch (const Failure&) {
      continue;
    }
    // Outside the try, so a failure here reaches the caller instead of moving on to the next
    // store.
    SaveQzSetting(s.env.settings, keys::kDefaultFolderName, TopLevelFolders(s)->Item(i)->Name());
    return static_cast<int16_t>(i);
  }
  s.env.ui.FailureBox(
      "Inbox Cannot Be Found",
      searched.empty() ? "there is no mail store to look in"
                       : "none of the mail stores " + searched + " holds a folder named \"Inbox\"",
      "ERROR");
  return -1;
}

host::Ref<host::MAPIFolder> StoreSubfolder(const host::Ref<host::Application>& app, int16_t store,
                                           std::string_view name) {
  return app->Session()->Folders()->Item(store)->Folders()->Item(name);
}

host::Ref<host::MAPIFolder> InboxOf(const host::Ref<host::Application>& app, int16_t store) {
  return StoreSubfolder(app, store, "Inbox");
}

host::Ref<host::MAPIFolder> FindJunkMailFolder(AddinState& s, std::string_view entry_id) {
  // SearchFolderTree returns at once while this flag is set, so a hit left by an earlier search
  // must be cleared first.
  s.FolderFound = false;
  host::Ref<host::Folders> top = TopLevelFolders(s);
  const int32_t count = top->Count();
  for (int32_t i = 1; i <= count && !s.FolderFound; ++i) {
    SearchFolderTree(s, top->Item(i), entry_id);
  }
  if (s.FolderFound) return s.MatchedFolder;
  host::Ref<host::MAPIFolder> fallback = top->Item(s.InboxStoreIndex)
                                             ->Folders()
                                             ->Item(std::string_view("Inbox"))
                                             ->Folders()
                                             ->Item(std::string_view("Junk Mail"));
  s.JunkMailName = fallback->Name();
  s.JunkMailID = fallback->EntryID();
  // FolderFound stays false on this path, which tells the fallback from a matched id.
  s.MatchedFolder = fallback;
  return fallback;
}

void SearchFolderTree(AddinState& s, host::Ref<host::MAPIFolder> folder,
                      std::string_view entry_id) {
  if (s.FolderFound) return;
  host::Ref<host::Folders> subfolders = folder->Folders();
  const int32_t count = subfolders->Count();
  for (int32_t i = 1; i <= count; ++i) {
    host::Ref<host::MAPIFolder> subfolder = subfolders->Item(i);
    if (subfolder->EntryID() == entry_id) {
      s.MatchedFolder = subfolder;
      s.FolderFound = true;
      return;
    }
    SearchFolderTree(s, subfolder, entry_id);
    // A hit deeper down unwinds here, before the next sibling is fetched.
    if (s.FolderFound) return;
  }
}

}  // namespace qz
