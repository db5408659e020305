// Items of a folder: its cur/ and new/ listed into an index that is kept
// while the folders' modification times say nothing changed, and patched in
// place for the changes this host makes itself, so that a scan of a large
// folder does not list it again after every move.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>

#include "host/maildir/message_file.h"
#include "host/maildir/objects.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::host::maildir {
namespace {

// A listing made this soon after the folder's last change may have missed
// a change made in the same tick of the file system's clock.
constexpr long kRacyNanos = 20'000'000;

// A missing directory yields the all-zero time with `exists` false. Refresh and IndexCurrent
// compare these values like real ones, so a directory that appears or vanishes between two looks
// counts as a change too.
timespec MTime(const std::string& dir, bool& exists) {
  struct stat st;
  exists = stat(dir.c_str(), &st) == 0;
  return exists ? st.st_mtim : timespec{};
}

// From 10 s 990,000,000 ns to 11 s 5,000,000 ns this gives 1,000,000,000 - 985,000,000 =
// 15,000,000 ns. The result is negative when `later` comes first, so a folder time ahead of the
// clock fails Refresh's "old enough" test.
long NanosBetween(const timespec& earlier, const timespec& later) {
  return (later.tv_sec - earlier.tv_sec) * 1'000'000'000L + (later.tv_nsec - earlier.tv_nsec);
}

// Appends to `out` in whatever order readdir gives; Refresh sorts after both directories are in. A
// directory that cannot be opened adds nothing and raises no error.
void ListInto(const std::string& dir, bool in_new, std::vector<FolderIndex::Entry>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!IsMessageFileName(e->d_name)) continue;
    // Some file systems do not report entry types and give DT_UNKNOWN, so those names are kept;
    // directories and other special files are passed over.
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
    FolderIndex::Entry entry;
    entry.file = e->d_name;
    entry.unique = ParseMessageName(entry.file).unique;
    entry.in_new = in_new;
    out.push_back(std::move(entry));
  }
  closedir(d);
}

// The index is sorted by unique name first because FindEntry searches on that alone. Ordering by
// file name would not do: "1+2:2,S" sorts before "1:2,S" since '+' precedes ':', while the unique
// name "1" precedes "1+2".
bool EntryLess(const FolderIndex::Entry& a, const FolderIndex::Entry& b) {
  if (a.unique != b.unique) return a.unique < b.unique;
  return a.file < b.file;
}

// What a writer left in tmp/ and has not touched for 36 hours was abandoned
// (a delivery or a copy cut off by a crash), as the Maildir convention has
// it; nothing refers to it any more.
void SweepTmp(const std::string& tmp) {
  // 129,600 seconds.
  constexpr time_t kAbandoned = 36 * 60 * 60;
  const time_t now = time(nullptr);
  DIR* d = opendir(tmp.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string path = tmp + "/" + e->d_name;
    struct stat st;
    // lstat keeps a symbolic link from being judged by its target, so links, directories and
    // hidden files stay.
    if (e->d_name[0] == '.' || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Both times must be old: a file written 40 hours ago but read 10 hours ago is kept. A failed
    // unlink is ignored, as the sweep is only housekeeping.
    if (now - st.st_mtime > kAbandoned && now - st.st_atime > kAbandoned) unlink(path.c_str());
  }
  closedir(d);
}

// Shared by the pass, SetUnRead and MoveAs, so a message that vanished is refused with the same
// words whichever call notices it.
constexpr const char* kNoLongerInFolder = "The item is no longer in the folder.";

// The host's own failure `number` for a file operation on `path` that
// failed with `error`, its detail from the platform's one reading of errno.
[[noreturn]] void RaiseErrno(int32_t number, const std::string& what, int error,
                             const std::string& path) {
  // `error` is passed in as a value because errno may be changed by calls made between the failure
  // and this point.
  Failure failure(number, what + ": " + std::strerror(error));
  failure.AddDetail(FileFailure(error, path).detail());
  throw failure;
}

// A live view: each call brings the shared index up to date first, so positions (from 1, in
// unique-name order) can shift between two calls when messages come or go. A caller that walks a
// folder while moving its messages needs Pass(), whose positions stay put.
class MaildirItems : public Items {
 public:
  MaildirItems(std::shared_ptr<HostCore> core, std::shared_ptr<FolderState> folder)
      : core_(std::move(core)), folder_(std::move(folder)) {}

  int32_t Count() override {
    core_->Refresh(*folder_);
    return static_cast<int32_t>(std::min<size_t>(folder_->index.entries.size(), INT32_MAX));
  }

  Ref<host::Item> Item(int32_t position) override {
    return core_->MakeItem(folder_, EntryAt(position));
  }

  void Remove(int32_t position) override {
    FolderIndex::Entry entry = EntryAt(position);
    // Must be asked before the file goes, because the removal itself changes the directory's time
    // and would make a good index look outdated.
    bool current = core_->IndexCurrent(*folder_);
    std::string path = core_->Dir(*folder_) + (entry.in_new ? "/new/" : "/cur/") + entry.file;
    int error = RemoveMessage(core_->ops(), path);
    if (error == ENOENT) {
      // Another program renamed it (a flag change) or removed it first.
      folder_->index.valid = false;
      // The message may be there under other flags: "m1:2," renamed to "m1:2,S" still has the
      // unique name "m1", so a fresh listing finds it. `current` is taken again because the
      // listing replaced the index it described.
      core_->Refresh(*folder_);
      current = core_->IndexCurrent(*folder_);
      if (const FolderIndex::Entry* found = FindEntry(folder_->index, entry.unique)) {
        // Copied, since the pointer from FindEntry lasts only until the index next changes.
        entry = *found;
        path = core_->Dir(*folder_) + (entry.in_new ? "/new/" : "/cur/") + entry.file;
        error = RemoveMessage(core_->ops(), path);
      }
      // Already gone is what the caller wanted, so this is a success and no error is raised.
      if (error == ENOENT) return;
    }
    if (error != 0) RaiseErrno(err::kHostException, "The item could not be deleted", error, path);
    EraseEntry(folder_->index, entry);
    core_->IndexChanged(*folder_, current);
  }

  Event<Ref<host::Item>>& ItemAdd() override { return folder_->item_add; }

  Ref<ItemsPass> Pass() override;

 private:
  // Returns a copy, because a later Refresh may clear the vector the entry came from. Zero,
  // negative and too large positions all raise before the conversion to an index.
  FolderIndex::Entry EntryAt(int32_t position) {
    core_->Refresh(*folder_);
    const auto& entries = folder_->index.entries;
    if (position < 1 || static_cast<size_t>(position) > entries.size()) {
      Raise(err::kSubscriptOutOfRange);
    }
    return entries[static_cast<size_t>(position - 1)];
  }

  std::shared_ptr<HostCore> core_;
  std::shared_ptr<FolderState> folder_;
};

// Holds the folder's pass lock: a hidden file in the folder's directory,
// locked with flock, so that the lock goes with the process however it ends
// and works for any program that takes it the same way. The file is left in
// place: removing it would let a third program lock a new file while the
// second still waits on the old one.
class PassLock {
 public:
  PassLock(const std::string& dir, const std::string& folder_name) {
    const std::string path = dir + "/" + std::string(kPassLockName);
    // O_CLOEXEC keeps a program started from this process from inheriting the descriptor, which
    // would hold the lock beyond the pass.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      RaiseErrno(err::kHostException, "The folder " + folder_name + " cannot be locked", errno,
                 path);
    }
    // LOCK_NB makes a busy folder fail at once with EWOULDBLOCK, reported below in its own words,
    // where a plain LOCK_EX would wait for the other holder.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      // Saved before close, which may overwrite errno. The close is needed here because a
      // constructor that throws never has its destructor run.
      const int error = errno;
      close(fd_);
      fd_ = -1;
      if (error == EWOULDBLOCK) {
        Raise(err::kHostException,
              "The folder " + folder_name + " is being cleaned by another program.");
      }
      RaiseErrno(err::kHostException, "The folder " + folder_name + " cannot be locked", error,
                 path);
    }
  }
  ~PassLock() {
    // Closing the descriptor releases the flock; no separate unlock is needed.
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor twice and drop the lock while the other object still
  // counted on it.
  PassLock(const PassLock&) = delete;
  PassLock& operator=(const PassLock&) = delete;

 private:
  int fd_ = -1;
};

// The folder's entries at one moment. An entry is looked for again (by its
// unique name, which survives flag changes) when taken; one no longer in
// the folder is refused.
class MaildirItemsPass : public ItemsPass {
 public:
  MaildirItemsPass(std::shared_ptr<HostCore> core, std::shared_ptr<FolderState> folder)
      : core_(std::move(core)), folder_(std::move(folder)) {
    // Locked before the listing below, so the entries are read while the lock is held. A store's
    // top node holds no messages and takes no lock.
    if (folder_->role != FolderRole::kStore) {
      lock_.emplace(core_->Dir(*folder_), folder_->name);
    }
    core_->Refresh(*folder_);
    // A copy, so moves and deletions made during the pass patch the folder's index without
    // shifting these positions. With three entries, moving item 1 leaves item 2 at position 2 and
    // Count() at 3.
    entries_ = folder_->index.entries;
  }

  int32_t Count() override {
    return static_cast<int32_t>(std::min<size_t>(entries_.size(), INT32_MAX));
  }

  Ref<host::Item> Item(int32_t position) override {
    if (position < 1 || position > Count()) Raise(err::kSubscriptOutOfRange);
    // The entry may be as old as the pass itself; IsIn below checks its file and, if that is gone,
    // looks the message up by unique name and updates the item. The static_cast holds because
    // MakeItem builds a MaildirItem.
    Ref<host::Item> item = core_->MakeItem(folder_, entries_[static_cast<size_t>(position - 1)]);
    auto* ours = static_cast<MaildirItem*>(item.shared().get());
    if (!ours->IsIn(*folder_)) Raise(err::kRefused, kNoLongerInFolder);
    return item;
  }

 private:
  std::shared_ptr<HostCore> core_;
  std::shared_ptr<FolderState> folder_;
  std::optional<PassLock> lock_;
  std::vector<FolderIndex::Entry> entries_;
};

// Defined here and not in the class because MaildirItemsPass has to be complete first.
Ref<ItemsPass> MaildirItems::Pass() {
  return Ref<ItemsPass>(
      std::static_pointer_cast<ItemsPass>(std::make_shared<MaildirItemsPass>(core_, folder_)));
}

constexpr std::string_view kDeletedItemsName = "Deleted Items";
constexpr std::string_view kTrashName = "Trash";

// Keeps no list of its own: each call asks the core for the parent's children again, so a position
// holds only as long as the set of children does.
class MaildirFolders : public Folders {
 public:
  MaildirFolders(std::shared_ptr<HostCore> core, std::shared_ptr<FolderState> parent)
      : core_(std::move(core)), parent_(std::move(parent)) {}
  int32_t Count() override { return static_cast<int32_t>(core_->Children(*parent_).size()); }
  Ref<MAPIFolder> Item(int32_t position) override {
    auto children = core_->Children(*parent_);
    if (position < 1 || static_cast<size_t>(position) > children.size()) {
      Raise(err::kSubscriptOutOfRange);
    }
    return core_->MakeFolder(children[static_cast<size_t>(position - 1)]);
  }
  // An exact name wins, so a real folder called "Deleted Items" is used before the Trash
  // substitution is tried. That substitution applies only directly under a store; deeper down the
  // name is looked up like any other.
  Ref<MAPIFolder> Item(std::string_view name) override {
    for (auto& child : core_->Children(*parent_)) {
      if (child->name == name) return core_->MakeFolder(child);
    }
    // A store's "Deleted Items" is the mail system's trash: the Trash
    // mailbox that Dovecot and mail readers use, made when it is missing,
    // so that what is deleted here shows up there.
    if (parent_->role == FolderRole::kStore && name == kDeletedItemsName) {
      for (auto& child : core_->Children(*parent_)) {
        // Case is ignored here, unlike in the loop above, so an existing "trash" or "TRASH" is
        // used and no second mailbox is made beside it.
        if (FoldCase(child->name) == FoldCase(kTrashName)) return core_->MakeFolder(child);
      }
      return core_->MakeFolder(core_->AddFolder(*parent_, kTrashName));
    }
    Raise(err::kObjectNotFound);
  }
  Ref<MAPIFolder> Add(std::string_view name) override {
    return core_->MakeFolder(core_->AddFolder(*parent_, name));
  }

 private:
  std::shared_ptr<HostCore> core_;
  std::shared_ptr<FolderState> parent_;
};

// The top level: one folder per configured store, in the order of stores(). Names are compared
// exactly, and the first match wins.
class StoreFolders : public Folders {
 public:
  explicit StoreFolders(std::shared_ptr<HostCore> core) : core_(std::move(core)) {}
  int32_t Count() override { return static_cast<int32_t>(core_->stores().size()); }
  Ref<MAPIFolder> Item(int32_t position) override {
    if (position < 1 || static_cast<size_t>(position) > core_->stores().size()) {
      Raise(err::kSubscriptOutOfRange);
    }
    return core_->MakeFolder(core_->stores()[static_cast<size_t>(position - 1)].node);
  }
  Ref<MAPIFolder> Item(std::string_view name) override {
    for (auto& store : core_->stores()) {
      if (store.node->name == name) return core_->MakeFolder(store.node);
    }
    Raise(err::kObjectNotFound);
  }
  Ref<MAPIFolder> Add(std::string_view) override {
    Raise(err::kHostException, "Stores are added in the host's configuration file.");
  }

 private:
  std::shared_ptr<HostCore> core_;
};

}  // namespace

// --- index ---------------------------------------------------------------

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void InsertEntry(FolderIndex& index, FolderIndex::Entry entry) {
  // Takes the place in EntryLess order, which the binary searches in EraseEntry and FindEntry
  // depend on; appending at the end would break them.
  auto at = std::lower_bound(index.entries.begin(), index.entries.end(), entry, EntryLess);
  index.entries.insert(at, std::move(entry));
}

// Does nothing when the entry is absent. Callers rely on this, since the index may be out of date
// when they patch it and is then dropped by IndexChanged.
void EraseEntry(FolderIndex& index, const FolderIndex::Entry& entry) {
  auto at = std::lower_bound(index.entries.begin(), index.entries.end(), entry, EntryLess);
  if (at != index.entries.end() && at->file == entry.file && at->in_new == entry.in_new) {
    index.entries.erase(at);
  }
}

// The pointer leads into `index.entries` and is void after any insertion, erasure or new listing,
// so callers copy the entry at once.
const FolderIndex::Entry* FindEntry(const FolderIndex& index, std::string_view unique) {
  auto at = std::lower_bound(
      index.entries.begin(), index.entries.end(), unique,
      [](const FolderIndex::Entry& entry, std::string_view u) { return entry.unique < u; });
  return at != index.entries.end() && at->unique == unique ? &*at : nullptr;
}

// Brings the index up to date at the cost of two stat calls when nothing changed, and a full
// listing of cur/ and new/ otherwise. It may find the folder in a new place on the way, and raises
// when the folder is gone for good.
void HostCore::Refresh(FolderState& folder) {
  FolderIndex& index = folder.index;
  // A store's top node holds no messages, so its index stays empty and no directory is looked at.
  if (folder.role == FolderRole::kStore) {
    index.valid = true;
    return;
  }
  std::string dir = Dir(folder);
  bool cur_exists = false, new_exists = false;
  timespec cur = MTime(dir + "/cur", cur_exists);
  timespec nw = MTime(dir + "/new", new_exists);
  // Both missing can mean a renamed folder or just one without cur/ and new/. Only when the
  // folder's own directory is gone too is it searched for; otherwise it is listed as empty.
  if (!cur_exists && !new_exists) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
      if (!Relocate(folder))
        Raise(err::kHostException, "The folder " + folder.name + " no longer exists.");
      // Relocate may have changed where the folder lies, so the path and both times are read again
      // from the new place.
      dir = Dir(folder);
      cur = MTime(dir + "/cur", cur_exists);
      nw = MTime(dir + "/new", new_exists);
    }
  }
  if (index.valid && index.trusted && SameTime(cur, index.cur_mtime) &&
      SameTime(nw, index.new_mtime)) {
    return;
  }
  if (!folder.tmp_swept) {
    // Set before the sweep, so that it is tried only once even if it removes nothing.
    folder.tmp_swept = true;
    SweepTmp(dir + "/tmp");
  }
  timespec now{};
  // Read before the listing, so that the age tested below is the directory's age when the listing
  // began, not when it ended.
  clock_gettime(CLOCK_REALTIME, &now);
  index.entries.clear();
  ListInto(dir + "/cur", false, index.entries);
  ListInto(dir + "/new", true, index.entries);
  std::sort(index.entries.begin(), index.entries.end(), EntryLess);
  // These are the times read before the listing. A change made while it ran gives the directory a
  // later time, so the next Refresh sees a difference and lists again.
  index.cur_mtime = cur;
  index.new_mtime = nw;
  index.valid = true;
  // A directory changed 15 ms before the listing leaves the index usable but untrusted, so the
  // next Refresh lists again; one changed 30 ms before is trusted. Both directories must pass.
  index.trusted = NanosBetween(cur, now) > kRacyNanos && NanosBetween(nw, now) > kRacyNanos;
}

// Only compares times and never lists. An untrusted index counts as not current even when its
// times match, so the caller's change leads to a new listing.
bool HostCore::IndexCurrent(FolderState& folder) {
  FolderIndex& index = folder.index;
  if (!index.valid || !index.trusted) return false;
  std::string dir = Dir(folder);
  bool exists = false;
  return SameTime(MTime(dir + "/cur", exists), index.cur_mtime) &&
         SameTime(MTime(dir + "/new", exists), index.new_mtime);
}

// To be called after the file operation and after the entries were patched. With `was_current`
// true the directories' new times are adopted, so the host's own change does not set off a listing
// at the next Refresh. With false the patched entries are of no further use, as they were built on
// an outdated list.
void HostCore::IndexChanged(FolderState& folder, bool was_current) {
  FolderIndex& index = folder.index;
  if (!was_current) {
    index.valid = false;
    return;
  }
  std::string dir = Dir(folder);
  bool exists = false;
  index.cur_mtime = MTime(dir + "/cur", exists);
  index.new_mtime = MTime(dir + "/new", exists);
  index.trusted = true;
}

// The item gets its own copy of the entry and a share in the core and the folder, so it outlives
// changes to the index. shared_from_this requires that the core itself is owned by a shared_ptr.
Ref<Item> HostCore::MakeItem(const std::shared_ptr<FolderState>& folder,
                             const FolderIndex::Entry& entry) {
  return Ref<Item>(std::static_pointer_cast<Item>(
      std::make_shared<MaildirItem>(shared_from_this(), folder, entry)));
}

Ref<MAPIFolder> HostCore::MakeFolder(const std::shared_ptr<FolderState>& folder) {
  return Ref<MAPIFolder>(std::static_pointer_cast<MAPIFolder>(
      std::make_shared<MaildirFolder>(shared_from_this(), folder)));
}

// Null for a folder object of another class as well as for Nothing; MoveAs turns that into an
// error of its own.
std::shared_ptr<FolderState> HostCore::StateOf(const Ref<MAPIFolder>& folder) const {
  auto* ours = dynamic_cast<MaildirFolder*>(folder.shared().get());
  return ours ? ours->state() : nullptr;
}

Ref<host::Folders> MakeStoreFolders(std::shared_ptr<HostCore> core) {
  return Ref<host::Folders>(
      std::static_pointer_cast<host::Folders>(std::make_shared<StoreFolders>(std::move(core))));
}

// --- folders -------------------------------------------------------------

Ref<host::Folders> MaildirFolder::Folders() {
  return Ref<host::Folders>(
      std::static_pointer_cast<host::Folders>(std::make_shared<MaildirFolders>(core_, state_)));
}

Ref<host::Items> MaildirFolder::Items() {
  return Ref<host::Items>(
      std::static_pointer_cast<host::Items>(std::make_shared<MaildirItems>(core_, state_)));
}

// Mail is both a kind of its own and the fallback after the switch, which has no default label.
int32_t MaildirFolder::DefaultItemType() {
  switch (state_->kind) {
    case FolderKind::kContacts:
      return kContactItemType;
    case FolderKind::kCalendar:
      return kAppointmentItemType;
    case FolderKind::kMail:
      break;
  }
  return kMailItemType;
}

// --- items ---------------------------------------------------------------

MaildirItem::MaildirItem(std::shared_ptr<HostCore> core, std::shared_ptr<FolderState> folder,
                         FolderIndex::Entry entry)
    : core_(std::move(core)), folder_(std::move(folder)), entry_(std::move(entry)) {}

// Built anew at each call, because a flag change, a move or a relocated folder alters one of its
// parts.
std::string MaildirItem::Path() const {
  return core_->Dir(*folder_) + (entry_.in_new ? "/new/" : "/cur/") + entry_.file;
}

// In the Maildir convention files in new/ carry no flags, so such a message has none, and UnRead()
// reports it as unread.
std::string MaildirItem::FlagsNow() const {
  return entry_.in_new ? std::string() : ParseMessageName(entry_.file).flags;
}

// Finds the message again after its file was missing: first the folder, then the entry by unique
// name in a fresh index. On success `entry_` holds the present file name and directory, so the
// caller can simply retry with Path(); on failure it is left as it was.
bool MaildirItem::Relocate() {
  if (!core_->Relocate(*folder_)) return false;
  core_->Refresh(*folder_);
  const FolderIndex::Entry* found = FindEntry(folder_->index, entry_.unique);
  if (found) entry_ = *found;
  return found != nullptr;
}

// Can change the item: when the file is not where `entry_` says, Relocate updates the entry.
// Folders are compared by identity, so an item that has since been moved is not in its former
// folder.
bool MaildirItem::IsIn(const FolderState& folder) {
  if (folder_.get() != &folder) return false;
  struct stat st;
  return stat(Path().c_str(), &st) == 0 || Relocate();
}

// Reads the file at first use and keeps the result, through later moves and flag changes as well.
// A failure is not kept, so the next call tries again.
const ParsedMessage& MaildirItem::Parsed() {
  if (parsed_) return *parsed_;
  ParsedMessage message;
  int error = ParseMessageFile(Path(), folder_->kind, message);
  if (error == ENOENT && Relocate()) error = ParseMessageFile(Path(), folder_->kind, message);
  if (error != 0) {
    Raise(err::kRefused,
          std::string(DescriptionOf(err::kRefused)) + " (" + std::strerror(error) + ")");
  }
  parsed_ = std::move(message);
  return *parsed_;
}

ItemKind MaildirItem::Kind() { return Parsed().kind; }

// The result is this same object seen through another interface, so changes made through either
// are shared. Asking for the wrong kind raises and does not return Nothing.
Ref<MailItem> MaildirItem::AsMailItem() {
  if (Kind() != ItemKind::kMail) Raise(err::kTypeMismatch);
  return Ref<MailItem>(std::static_pointer_cast<MailItem>(shared_from_this()));
}

Ref<ContactItem> MaildirItem::AsContactItem() {
  if (Kind() != ItemKind::kContact) Raise(err::kTypeMismatch);
  return Ref<ContactItem>(std::static_pointer_cast<ContactItem>(shared_from_this()));
}

bool MaildirItem::UnRead() { return !HasFlag(FlagsNow(), kFlagSeen); }

// The read state lives in the file name, so changing it is a rename within the folder. Marking
// "m1:2,F" in cur/ as read adds S to its flags; the message's content is not touched.
void MaildirItem::SetUnRead(bool unread) {
  // Has to come before the rename, as the callback reads the state from the present file name.
  core_->NoteReadState(entry_.unique, [this] { return UnRead(); });
  for (int attempt = 0;; ++attempt) {
    // Worked out inside the loop, because Relocate may bring back an entry whose flags another
    // program has changed; the retry then keeps those flags.
    std::string flags = FlagsNow();
    std::string wanted = WithFlag(flags, kFlagSeen, !unread);
    // A message in new/ goes on even when the flags already agree: marking "m1" there as unread
    // still moves it to cur/.
    if (!entry_.in_new && wanted == flags) return;
    FolderIndex::Entry next{entry_.unique, CurName(entry_.unique, wanted), false};
    std::string dir = core_->Dir(*folder_);
    bool current = core_->IndexCurrent(*folder_);
    int error = core_->ops().RenameNoReplace(Path(), dir + "/cur/" + next.file);
    if (error == ENOENT && attempt == 0 && Relocate()) continue;
    // Reached on the second ENOENT, or when the search failed. If IsIn finds the message after
    // all, the next check reports the rename's error.
    if (error == ENOENT && !IsIn(*folder_)) Raise(err::kRefused, kNoLongerInFolder);
    if (error != 0) {
      RaiseErrno(err::kHostException, "The read state could not be changed", error, Path());
    }
    core_->SyncLater(dir + "/cur");
    // Leaving new/ changes two directories, and both need a sync for the rename to survive a power
    // cut.
    if (entry_.in_new) core_->SyncLater(dir + "/new");
    // Erased under the old name, so this must come before `entry_` is replaced below.
    EraseEntry(folder_->index, entry_);
    InsertEntry(folder_->index, next);
    core_->IndexChanged(*folder_, current);
    entry_ = std::move(next);
    return;
  }
}

void MaildirItem::Move(Ref<MAPIFolder> destination) { MoveAs(std::move(destination), ""); }

// An empty `unique_wanted` asks for a new name. Checks come first, then the journal line, the
// move, both indexes and last the ItemAdd event. On success this same object stands for the
// message in its new folder.
void MaildirItem::MoveAs(Ref<MAPIFolder> destination, const std::string& unique_wanted) {
  if (destination.IsNothing()) Raise(err::kObjectRequired);
  std::shared_ptr<FolderState> dest = core_->StateOf(destination);
  if (!dest) Raise(err::kHostException, "The destination is not a folder of this mail store.");
  if (dest->role == FolderRole::kStore) {
    Raise(err::kHostException, "Items cannot be moved into the top of a store.");
  }
  // Moving into the folder it is already in does nothing: no journal line, no new name and no
  // ItemAdd.
  if (dest == folder_) return;
  if (!core_->Relocate(*dest))
    Raise(err::kHostException, "The destination folder no longer exists.");
  // Made once per run; should another program take the folder's cur/ or
  // tmp/ away meanwhile, the rename fails and they are made again.
  if (!dest->maildir_made) {
    core_->EnsureMaildir(*dest);
    dest->maildir_made = true;
  }
  // The name is kept across the retries below, so that the journal holds
  // one line for the one move; only a name taken already makes a new one
  // (and a line of its own).
  std::string unique = unique_wanted.empty() ? NewUniqueName() : unique_wanted;
  // The name last written to the journal, empty at first so that the first round writes a line. If
  // "u1" is wanted but taken, the next round runs with a new name "n2", which differs from "u1"
  // and gets its own line; a retry under the same name writes none.
  std::string journalled;
  for (int attempt = 0;; ++attempt) {
    // Built in each round, since Relocate may have changed the flags. The message lands in cur/
    // even when it comes from new/; having no flags then, it stays unread.
    FolderIndex::Entry next{unique, CurName(unique, FlagsNow()), false};
    std::string to_dir = core_->Dir(*dest);
    if (journalled != unique) {
      core_->JournalMove(*folder_, *dest, entry_.unique, unique, [this] { return UnRead(); });
      journalled = unique;
    }
    // Both folders' times change with the move, so each index is judged before it.
    bool source_current = core_->IndexCurrent(*folder_);
    bool dest_current = core_->IndexCurrent(*dest);
    int error = MoveMessage(core_->ops(), Path(), to_dir + "/cur", next.file, to_dir + "/tmp",
                            core_->unsynced());
    // ENOENT does not say which side is missing. The destination's directories are checked first
    // and made again if need be; otherwise the source is looked for. Either repair is tried only
    // in the first round.
    if (error == ENOENT && attempt == 0) {
      struct stat st;
      if (stat((to_dir + "/cur").c_str(), &st) != 0 || stat((to_dir + "/tmp").c_str(), &st) != 0) {
        core_->EnsureMaildir(*dest);
        continue;
      }
      if (Relocate()) continue;
    }
    // Only a name asked for by the caller is given up this way, and only once; a clash on a
    // generated name is reported as a failure below.
    if (error == EEXIST && !unique_wanted.empty() && unique == unique_wanted) {
      unique = NewUniqueName();
      continue;
    }
    // Another program took it away (deleted it, or moved it elsewhere).
    if (error == ENOENT && !IsIn(*folder_)) Raise(err::kRefused, kNoLongerInFolder);
    if (error != 0) RaiseErrno(err::kHostException, "The item could not be moved", error, to_dir);
    // The old folder and entry are needed to take the message out of the source index, so
    // `folder_` and `entry_` change only after both indexes are patched.
    EraseEntry(folder_->index, entry_);
    core_->IndexChanged(*folder_, source_current);
    InsertEntry(dest->index, next);
    core_->IndexChanged(*dest, dest_current);
    folder_ = dest;
    entry_ = std::move(next);
    break;
  }
  if (core_->operation.suspended) return;  // undo puts things back quietly
  try {
    // Raised once files, indexes and this item agree, so a handler that reads or moves the item
    // finds it in the new folder.
    dest->item_add.Raise(Ref<Item>(std::static_pointer_cast<Item>(shared_from_this())));
  } catch (const std::exception& e) {
    // The move is done; a handler's failure is the handler's.
    core_->Warn(std::string("an ItemAdd handler failed: ") + e.what());
  }
}

}  // namespace qz::host::maildir
