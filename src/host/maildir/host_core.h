#ifndef QUENZIL_HOST_MAILDIR_HOST_CORE_H_
#define QUENZIL_HOST_MAILDIR_HOST_CORE_H_

#include <time.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/addin.h"
#include "host/maildir/command_bar_store.h"
#include "host/maildir/maildir_host.h"
#include "host/maildir/message_parser.h"
#include "host/maildir/move_journal.h"

// The Maildir host's inner state, shared by its objects. Not for use outside
// src/host/maildir/.
namespace qz::host::maildir {

enum class FolderRole { kStore, kInbox, kFolder };

// The messages of one folder as last listed, in order.
struct FolderIndex {
  struct Entry {
    std::string unique;
    std::string file;
    bool in_new = false;
  };
  bool valid = false;
  // The listing can be reused while the times are unchanged.
  bool trusted = false;
  timespec cur_mtime{};
  timespec new_mtime{};
  std::vector<Entry> entries;
};

// Two file times alike to the nanosecond.
bool SameTime(const timespec& a, const timespec& b);

// Keeps `index` in file order.
void InsertEntry(FolderIndex& index, FolderIndex::Entry entry);
void EraseEntry(FolderIndex& index, const FolderIndex::Entry& entry);
// The first entry of `index` with the unique name `unique` (whatever its
// flags); null when there is none.
const FolderIndex::Entry* FindEntry(const FolderIndex& index, std::string_view unique);

struct FolderState {
  std::string id;
  size_t store = 0;
  FolderRole role = FolderRole::kFolder;
  // Encoded directory names below the store's root; the Inbox's children
  // start with the root's spelling of "INBOX". Empty for the Inbox.
  std::vector<std::string> path;
  std::string name;
  FolderKind kind = FolderKind::kMail;
  Event<Ref<Item>> item_add;
  FolderIndex index;
  // Abandoned files in tmp/ are removed once per run, at the first listing.
  bool tmp_swept = false;
  // cur/, new/ and tmp/ were made (or found) by this run, so a move into
  // the folder need not make them again.
  bool maildir_made = false;
};

struct StoreState {
  StoreConfig config;
  Layout layout = Layout::kMaildirPlusPlus;
  std::shared_ptr<FolderState> node;
};

class HostCore;
UndoResult Undo(HostCore& core);
// The folder the message `unique` of `folder` was moved there from, by the
// journal; null when not known.
std::shared_ptr<FolderState> CameFrom(HostCore& core, const FolderState& folder,
                                      const std::string& unique);
JunkCorrections FindJunkCorrections(HostCore& core, const std::shared_ptr<FolderState>& junk);

class HostCore : public std::enable_shared_from_this<HostCore> {
 public:
  explicit HostCore(HostOptions options);

  FileOps& ops() { return *ops_; }
  void Warn(const std::string& message) const;

  // Folder tree (folder_tree.cc).
  std::vector<StoreState>& stores() { return stores_; }
  std::vector<std::shared_ptr<FolderState>> Children(const FolderState& parent);
  std::string Dir(const FolderState& folder) const;
  std::shared_ptr<FolderState> AddFolder(const FolderState& parent, std::string_view name);
  std::shared_ptr<FolderState> InboxOf(size_t store);
  // Finds a folder whose directory went away (renamed or moved by another
  // program) again by its identity; false when it is gone.
  bool Relocate(FolderState& folder);
  // Makes sure the folder has cur/, new/ and tmp/.
  void EnsureMaildir(const FolderState& folder);
  // The folder syncs of renames within one file system, made once per
  // folder when the current action ends (SyncPending): such a rename never
  // loses the message, whatever happens, so only its surviving a power cut
  // waits, and one fsync of a folder covers every rename into or out of it.
  // A copy across file systems syncs at once (before the original goes).
  void SyncLater(const std::string& dir) { unsynced_.insert(dir); }
  std::set<std::string>* unsynced() { return &unsynced_; }
  void SyncPending();
  // Every folder of every store, depth first.
  std::vector<std::shared_ptr<FolderState>> AllFolders();

  // Messages (items.cc).
  void Refresh(FolderState& folder);
  // Called around a change this host makes to a folder's files: Before
  // notes whether the index is still current, After patches it (or, when it
  // was not current, drops it so the next use lists again).
  bool IndexCurrent(FolderState& folder);
  void IndexChanged(FolderState& folder, bool was_current);
  Ref<Item> MakeItem(const std::shared_ptr<FolderState>& folder, const FolderIndex::Entry& entry);
  Ref<MAPIFolder> MakeFolder(const std::shared_ptr<FolderState>& folder);
  std::shared_ptr<FolderState> StateOf(const Ref<MAPIFolder>& folder) const;

  // Operations and the journal of their moves (operations.cc). A move
  // made while no operation is open is journalled under one of its own.
  void BeginOperation(std::string_view name);
  void EndOperation();
  // Before an item's read state changes: remembers it as it was before the
  // operation first touched it (`unread_now` asked only then).
  void NoteReadState(const std::string& unique, const std::function<bool()>& unread_now);
  // Before a move: journals it.
  void JournalMove(const FolderState& from, const FolderState& to, const std::string& old_unique,
                   const std::string& new_unique, const std::function<bool()>& unread_now);
  void JournalTaught(std::string_view key, std::string_view before);
  std::unique_ptr<MoveJournal> journal;
  struct Operation {
    std::string id;  // "" when none is open or it could not be journalled
    std::string name;
    int depth = 0;
    bool suspended = false;                     // undo's own moves are not journalled
    std::map<std::string, bool> unread_before;  // by unique name
  };
  Operation operation;
  // What each junk folder held at the last look for corrections made by
  // other programs (junk_watch.cc), by folder identity.
  struct JunkSeen {
    using Map = std::map<std::string, std::string>;  // unique name -> fingerprint
    bool valid = false;
    time_t looked = 0;
    Map seen;
    timespec cur_mtime{};
    timespec new_mtime{};
  };
  std::map<std::string, JunkSeen> junk_seen;

  // Application objects (host.cc).
  Ref<Application> application;
  Ref<Explorer> explorer;  // Nothing while no explorer is open
  std::shared_ptr<CommandBarStore> bars;
  std::unique_ptr<host::Components> components;

  // Add-ins.
  std::vector<AddInRegistration> registrations;
  struct Loaded {
    std::string prog_id;
    std::unique_ptr<IDTExtensibility2> addin;
  };
  std::vector<Loaded> loaded;

  // New mail.
  int inotify_fd = -1;
  std::map<int, std::shared_ptr<FolderState>> watches;
  std::deque<std::pair<std::shared_ptr<FolderState>, std::string>> arrivals;
  bool dispatching = false;
  // The unique names of the last messages announced as new mail.
  std::set<std::string> announced;
  std::deque<std::string> announced_order;

 private:
  std::shared_ptr<FolderState> StateFor(size_t store, FolderRole role,
                                        std::vector<std::string> path);
  std::vector<std::vector<std::string>> DotFolders(size_t store);
  std::string InboxSpelling(size_t store);
  std::string EncodeComponent(size_t store, std::string_view name) const;

  std::vector<StoreState> stores_;
  std::map<std::string, std::shared_ptr<FolderState>> registry_;
  std::set<std::string> unsynced_;
  FileOps* ops_;
  std::function<void(const std::string&)> warn_;
};

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_HOST_CORE_H_
