// The application, its explorer window, the outside components, add-in
// loading and the delivery of new mail.
#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/maildir/message_file.h"
#include "host/maildir/objects.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::host::maildir {
namespace {

// The result shares ownership with `p`. The cast is not checked at run time, so T has to be a base
// of the object's real type.
template <typename T, typename U>
Ref<T> RefOf(std::shared_ptr<U> p) {
  return Ref<T>(std::static_pointer_cast<T>(std::move(p)));
}

class MaildirNameSpace : public NameSpace {
 public:
  explicit MaildirNameSpace(std::shared_ptr<HostCore> core) : core_(std::move(core)) {}
  Ref<host::Folders> Folders() override { return MakeStoreFolders(core_); }

 private:
  std::shared_ptr<HostCore> core_;
};

class MaildirExplorers : public Explorers {
 public:
  // The count is fixed when the object is made, so an Explorers object kept by an add-in does not
  // follow an explorer opened or closed later.
  explicit MaildirExplorers(int32_t count) : count_(count) {}
  int32_t Count() override { return count_; }

 private:
  int32_t count_;
};

class MaildirApplication : public Application {
 public:
  explicit MaildirApplication(std::shared_ptr<HostCore> core) : core_(std::move(core)) {}
  Ref<NameSpace> Session() override {
    return RefOf<NameSpace>(std::make_shared<MaildirNameSpace>(core_));
  }
  Ref<Explorer> ActiveExplorer() override { return core_->explorer; }
  Ref<host::Explorers> Explorers() override {
    return RefOf<host::Explorers>(
        std::make_shared<MaildirExplorers>(core_->explorer.IsNothing() ? 0 : 1));
  }
  Event<>& NewMail() override { return new_mail_; }
  Event<>& Quit() override { return quit_; }

 private:
  // The core's `application` owns this object and this member owns the core, so neither is freed
  // until the host releases its side.
  std::shared_ptr<HostCore> core_;
  Event<> new_mail_;
  Event<> quit_;
};

class MaildirExplorer;

// A live view: it holds the explorer, not a copy of the items, so its contents change with the
// explorer's folder and selection.
class MaildirSelection : public Selection {
 public:
  explicit MaildirSelection(std::shared_ptr<MaildirExplorer> explorer)
      : explorer_(std::move(explorer)) {}
  int32_t Count() override;
  Ref<host::Item> Item(int32_t position) override;

 private:
  std::vector<Ref<host::Item>> Live();
  std::shared_ptr<MaildirExplorer> explorer_;
};

class MaildirExplorer : public Explorer, public std::enable_shared_from_this<MaildirExplorer> {
 public:
  MaildirExplorer(std::shared_ptr<HostCore> core, Ref<MAPIFolder> folder)
      : core_(std::move(core)), current_(std::move(folder)) {}
  Ref<MAPIFolder> CurrentFolder() override { return current_; }
  Ref<host::Selection> Selection() override {
    return RefOf<host::Selection>(std::make_shared<MaildirSelection>(shared_from_this()));
  }
  Ref<host::CommandBars> CommandBars() override { return core_->bars->CommandBarsObject(); }
  Event<>& FolderSwitch() override { return folder_switch_; }
  Event<>& Close() override { return close_; }

  // The old selection belongs to the folder that is left, so it is emptied here. No event is
  // raised: ShowFolder does that afterwards.
  void Show(Ref<MAPIFolder> folder) {
    current_ = std::move(folder);
    selected_.clear();
  }
  void Select(std::vector<Ref<host::Item>> items) { selected_ = std::move(items); }
  const std::vector<Ref<host::Item>>& selected() const { return selected_; }
  HostCore& core() { return *core_; }

 private:
  std::shared_ptr<HostCore> core_;
  Ref<MAPIFolder> current_;
  std::vector<Ref<host::Item>> selected_;
  Event<> folder_switch_;
  Event<> close_;
};

// Filters the explorer's selection on each call: an item that left the shown folder, or that is
// not a MaildirItem, drops out. Without a state for the shown folder the result is empty.
std::vector<Ref<host::Item>> MaildirSelection::Live() {
  std::vector<Ref<host::Item>> out;
  auto shown = explorer_->core().StateOf(explorer_->CurrentFolder());
  for (const auto& item : explorer_->selected()) {
    auto* ours = dynamic_cast<MaildirItem*>(item.shared().get());
    if (ours && shown && ours->IsIn(*shown)) out.push_back(item);
  }
  return out;
}

int32_t MaildirSelection::Count() { return static_cast<int32_t>(Live().size()); }

// Positions count from 1: with three live items, 3 gives live[2], while 0 and 4 raise. The list is
// built anew, so a position taken from an earlier Count can be out of range by now.
Ref<host::Item> MaildirSelection::Item(int32_t position) {
  auto live = Live();
  // The test for less than 1 is needed for zero, which would pass the size test and then index
  // before the first element.
  if (position < 1 || static_cast<size_t>(position) > live.size()) {
    Raise(err::kSubscriptOutOfRange);
  }
  return live[static_cast<size_t>(position - 1)];
}

// Tells two failures apart that both leave `item` null: nothing was set at all (`p` is null,
// object required), or what was set is no MaildirItem (type mismatch).
MaildirItem& Ours(const std::shared_ptr<void>& p, MaildirItem* item) {
  if (!p) Raise(err::kObjectRequired);
  if (!item) Raise(err::kTypeMismatch);
  return *item;
}

class SenderWrapper : public MailItemWrapper {
 public:
  void SetItem(Ref<MailItem> item) override { item_ = std::move(item); }
  std::string GetProperty(uint32_t tag) override {
    // Checked before the tag, so a wrapper without a usable item raises even for a tag that would
    // only give an empty string.
    MaildirItem& item = Ours(item_.shared(), dynamic_cast<MaildirItem*>(item_.shared().get()));
    if (tag != kPrSenderEmailAddress) return "";
    return item.Parsed().sender_address;
  }
  std::string SenderName() override {
    MaildirItem& item = Ours(item_.shared(), dynamic_cast<MaildirItem*>(item_.shared().get()));
    const ParsedMessage& m = item.Parsed();
    // As the mail client shows it: the address when no name is given.
    return m.sender_name.empty() ? m.sender_address : m.sender_name;
  }

 private:
  Ref<MailItem> item_;
};

class ContactWrapper : public ContactItemWrapper {
 public:
  void SetItem(Ref<Item> item) override { item_ = std::move(item); }
  std::string Email1Address() override {
    MaildirItem& item = Ours(item_.shared(), dynamic_cast<MaildirItem*>(item_.shared().get()));
    // Mail items are MaildirItem objects too and pass Ours, so the kind has to be tested
    // separately.
    if (item.Kind() != ItemKind::kContact) Raise(err::kTypeMismatch);
    return item.Parsed().contact_email;
  }

 private:
  Ref<Item> item_;
};

class MaildirComponents : public Components {
 public:
  Ref<MailItemWrapper> CreateMailItemWrapper() override {
    return RefOf<MailItemWrapper>(std::make_shared<SenderWrapper>());
  }
  Ref<ContactItemWrapper> CreateContactItemWrapper() override {
    return RefOf<ContactItemWrapper>(std::make_shared<ContactWrapper>());
  }
};

// The message file names in `dir`, sorted because readdir gives no fixed order; callers queue
// arrivals in this order. A directory that cannot be opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    if (IsMessageFileName(e->d_name)) out.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// Runs an entry point of an add-in or an event's handlers; a failure that
// escapes them is the add-in's and must not stop the host.
template <typename F>
void Guarded(HostCore& core, const char* what, F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    core.Warn(std::string(what) + " failed: " + failure.description() + " (" +
              std::to_string(failure.number()) + ")");
  } catch (const std::exception& e) {
    core.Warn(std::string(what) + " failed: " + e.what());
  }
}

// Empties the inotify descriptor into `arrivals` and does nothing else with the messages, so it
// may run while a delivery is being handled. Arrive does the filing later.
void ReadInotify(HostCore& core) {
  if (core.inotify_fd < 0) return;
  // The kernel writes whole inotify_event records here, hence the alignment. The buffer must have
  // room for at least one record with the longest file name, or read fails.
  alignas(inotify_event) char buf[16 * 1024];
  for (;;) {
    ssize_t n = read(core.inotify_fd, buf, sizeof buf);
    // The descriptor is non-blocking, so an empty queue ends the loop as an error (EAGAIN). Only
    // an interrupted read is tried again.
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    for (char* p = buf; p < buf + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      // Records vary in length: `len` counts the name with its padding, so a 16-byte header with a
      // `len` of 32 advances 48 bytes. Advancing before the tests below lets each `continue` go on
      // to the next record.
      p += sizeof(inotify_event) + event->len;
      // An overflow record has the watch descriptor -1, so it must be tested before the lookup in
      // `watches`, which would drop it. The rescan may queue names that are queued already; Arrive
      // and FirstAnnouncement cope with repeats.
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: whatever waits in new/ is new.
        for (auto& [wd, inbox] : core.watches) {
          for (auto& name : FilesIn(core.Dir(*inbox) + "/new"))
            core.arrivals.emplace_back(inbox, name);
        }
        continue;
      }
      auto it = core.watches.find(event->wd);
      // Records without a name concern the watched directory itself, and subdirectories are no
      // messages.
      if (it == core.watches.end() || event->len == 0 || (event->mask & IN_ISDIR)) continue;
      // Built from the C string, so the NUL padding counted in `len` stays out of the name.
      core.arrivals.emplace_back(it->second, std::string(event->name));
    }
  }
}

// The message another mail client (an IMAP server serving the same Inbox)
// took from new/ into cur/ before this host could, keeping its unique name
// as Maildir readers do.
bool FindTaken(HostCore& core, FolderState& inbox, const std::string& unique,
               FolderIndex::Entry& entry) {
  // Makes Refresh read the directories again: the index held in memory may predate the other
  // client's move.
  inbox.index.valid = false;
  core.Refresh(inbox);
  for (const auto& e : inbox.index.entries) {
    // An entry still in new/ was not taken, so it does not count. On a match `entry` gets the
    // other client's file name, flags included.
    if (e.unique == unique && !e.in_new) {
      entry = e;
      return true;
    }
  }
  return false;
}

// True the first time `unique` is announced; remembers the last few, so that
// an arrival reported twice (two events, or an event and a rescan) is
// announced once.
bool FirstAnnouncement(HostCore& core, const std::string& unique) {
  constexpr size_t kRemembered = 1024;
  // The set answers whether a name is known, the deque keeps the order of arrival; both hold the
  // same names.
  if (!core.announced.insert(unique).second) return false;
  core.announced_order.push_back(unique);
  // The 1025th name pushes out the oldest, leaving 1024. It is erased from the set first, since
  // pop_front destroys the string that front() refers to.
  if (core.announced_order.size() > kRemembered) {
    core.announced.erase(core.announced_order.front());
    core.announced_order.pop_front();
  }
  return true;
}

// Files one arrival: moves it from new/ to cur/, changes the index to match, then raises NewMail
// and ItemAdd. Names that are no message files, messages that are gone and those announced before
// end silently; another failed move is warned about and the message is not announced.
void Arrive(HostCore& core, const std::shared_ptr<FolderState>& inbox, const std::string& name) {
  if (!IsMessageFileName(name)) return;
  const std::string dir = core.Dir(*inbox);
  MessageName parsed = ParseMessageName(name);
  FolderIndex::Entry entry{parsed.unique, CurName(parsed.unique, parsed.flags), false};
  // Asked before the rename, which changes both directories. IndexChanged gets this answer once
  // the entries have been edited.
  bool current = core.IndexCurrent(*inbox);
  int error = core.ops().RenameNoReplace(dir + "/new/" + name, dir + "/cur/" + entry.file);
  // cur/ already holds a file of this name, which must not be overwritten, so the message gets a
  // fresh unique name and keeps its flags. There is one more try; a second collision ends in the
  // warning below.
  if (error == EEXIST) {
    entry.unique = NewUniqueName();
    entry.file = CurName(entry.unique, parsed.flags);
    error = core.ops().RenameNoReplace(dir + "/new/" + name, dir + "/cur/" + entry.file);
  }
  if (error == ENOENT) {
    // Taken into cur/ by another mail client first: still new mail, to be
    // judged like the rest. Gone altogether: nothing to announce.
    if (!FindTaken(core, *inbox, parsed.unique, entry)) return;
  } else if (error != 0) {
    core.Warn("a new message could not be moved to cur/: " + std::string(std::strerror(error)));
    return;
  } else {
    // The rename changed both directories, so both are noted. The sync itself waits for
    // SyncPending.
    core.SyncLater(dir + "/cur");
    core.SyncLater(dir + "/new");
    // The old entry is named by its file in new/, the new one by its file in cur/, which may have
    // another unique name after a collision.
    EraseEntry(inbox->index, FolderIndex::Entry{parsed.unique, name, true});
    InsertEntry(inbox->index, entry);
    core.IndexChanged(*inbox, current);
  }
  // Remembers the name the event reported, not entry.unique. After a collision a repeated event
  // finds the older message of that name in cur/, and only the remembered name keeps that one from
  // being announced.
  if (!FirstAnnouncement(core, parsed.unique)) return;
  Ref<Item> item = core.MakeItem(inbox, entry);
  // NewMail carries no item; the ItemAdd that follows it does. Each has its own guard, so a
  // failing NewMail handler does not keep ItemAdd from being raised.
  Guarded(core, "a NewMail handler", [&] { core.application->NewMail().Raise(); });
  Guarded(core, "an ItemAdd handler", [&] { inbox->item_add.Raise(item); });
}

}  // namespace

MaildirHost::MaildirHost(HostOptions options)
    : core_(std::make_shared<HostCore>(std::move(options))) {
  // Set after the core exists, because the application takes a shared pointer to it.
  core_->application = RefOf<Application>(std::make_shared<MaildirApplication>(core_));
  core_->components = std::make_unique<MaildirComponents>();
}

MaildirHost::~MaildirHost() {
  // The add-ins and the objects they hold go first; then the cycles between
  // the core and its application and explorer are broken.
  core_->loaded.clear();
  core_->SyncPending();
  core_->explorer.Release();
  core_->application.Release();
  // Closing the descriptor also ends the watches added to it.
  if (core_->inotify_fd >= 0) close(core_->inotify_fd);
}

Ref<Application> MaildirHost::application() { return core_->application; }

host::Components& MaildirHost::components() { return *core_->components; }

void MaildirHost::OpenExplorer(Ref<MAPIFolder> folder) {
  core_->explorer = RefOf<Explorer>(std::make_shared<MaildirExplorer>(core_, std::move(folder)));
}

// Folder and selection are changed before FolderSwitch is raised, so its handlers already see the
// new folder with nothing selected. Raises when no explorer is open.
void MaildirHost::ShowFolder(Ref<MAPIFolder> folder) {
  auto* explorer = dynamic_cast<MaildirExplorer*>(core_->explorer.shared().get());
  if (!explorer) Raise(err::kObjectRequired);
  explorer->Show(std::move(folder));
  Event<>& event = explorer->FolderSwitch();
  Guarded(*core_, "a FolderSwitch handler", [&] { event.Raise(); });
}

void MaildirHost::SetSelection(std::vector<Ref<Item>> items) {
  auto* explorer = dynamic_cast<MaildirExplorer*>(core_->explorer.shared().get());
  if (!explorer) Raise(err::kObjectRequired);
  explorer->Select(std::move(items));
}

void MaildirHost::CloseExplorer() {
  // This reference keeps the explorer alive while its Close handlers run. The core's own is
  // released first, so the handlers find no active explorer; a second call returns at the test
  // below.
  Ref<Explorer> explorer = core_->explorer;
  if (explorer.IsNothing()) return;
  core_->explorer.Release();
  Guarded(*core_, "a Close handler", [&] { explorer->Close().Raise(); });
}

void MaildirHost::RegisterAddIn(AddInRegistration registration) {
  core_->registrations.push_back(std::move(registration));
}

// Works in two passes, so that each add-in has had its OnConnection before the first
// OnStartupComplete.
void MaildirHost::StartUp() {
  for (const auto& registration : core_->registrations) {
    auto addin = registration.create();
    if (!addin) continue;
    Custom custom;
    // Taken before the owner is moved into `loaded`, where the add-in stays even when its
    // OnConnection fails.
    IDTExtensibility2* raw = addin.get();
    core_->loaded.push_back({registration.prog_id, std::move(addin)});
    Guarded(*core_, "OnConnection", [&] {
      raw->IDTExtensibility2_OnConnection(core_->application, kConnectAtStartup, custom);
    });
  }
  // Goes by index because a callback that ends up in Click can add to `loaded`, which would
  // invalidate iterators. An add-in added that way is reached by this loop too.
  for (size_t i = 0; i < core_->loaded.size(); ++i) {
    Custom custom;
    IDTExtensibility2* raw = core_->loaded[i].addin.get();
    Guarded(*core_, "OnStartupComplete", [&] { raw->IDTExtensibility2_OnStartupComplete(custom); });
  }
}

// Raises Quit while the add-ins are still connected, then gives each one OnBeginShutdown directly
// followed by OnDisconnection. They are destroyed only after the last has been told, and the
// directories they changed are synced at the end.
void MaildirHost::ShutDown() {
  Ref<Application> app = core_->application;
  Guarded(*core_, "a Quit handler", [&] { app->Quit().Raise(); });
  for (auto& loaded : core_->loaded) {
    Custom custom;
    IDTExtensibility2* raw = loaded.addin.get();
    Guarded(*core_, "OnBeginShutdown", [&] { raw->IDTExtensibility2_OnBeginShutdown(custom); });
    Guarded(*core_, "OnDisconnection",
            [&] { raw->IDTExtensibility2_OnDisconnection(kDisconnectHostShutdown, custom); });
  }
  core_->loaded.clear();
  core_->SyncPending();
}

// Raises the control's Click as one named operation. An OnAction of the form "!<prog id>" first
// loads that add-in if it is not loaded yet, so that handlers it attaches in OnConnection receive
// this very click.
void MaildirHost::Click(Ref<CommandBarControl> control) {
  std::string action = control->OnAction();
  // More than three characters means the id is not empty. "!<A.B>" has six, and substr(2, 3) gives
  // "A.B".
  if (action.size() > 3 && action.rfind("!<", 0) == 0 && action.back() == '>') {
    std::string prog_id = action.substr(2, action.size() - 3);
    bool is_loaded = std::any_of(core_->loaded.begin(), core_->loaded.end(),
                                 [&](const auto& l) { return l.prog_id == prog_id; });
    if (!is_loaded) {
      for (const auto& registration : core_->registrations) {
        if (registration.prog_id != prog_id) continue;
        auto addin = registration.create();
        // Without an add-in the click still goes on, to the handlers attached already.
        if (!addin) break;
        IDTExtensibility2* raw = addin.get();
        core_->loaded.push_back({prog_id, std::move(addin)});
        Custom custom;
        Guarded(*core_, "OnConnection", [&] {
          raw->IDTExtensibility2_OnConnection(core_->application, kConnectAfterStartup, custom);
        });
        break;
      }
    }
  }
  bool cancel_default = false;
  BeginOperation(control->Caption());
  Guarded(*core_, "a Click handler", [&] { control->Click().Raise(control, cancel_default); });
  // Reached after a failing handler too, since Guarded swallows Failure and std::exception;
  // otherwise the operation would stay open.
  EndOperation();
  core_->SyncPending();
}

void MaildirHost::BeginOperation(std::string_view name) { core_->BeginOperation(name); }
void MaildirHost::EndOperation() { core_->EndOperation(); }
void MaildirHost::JournalTaught(std::string_view key, std::string_view before) {
  core_->JournalTaught(key, before);
}
UndoResult MaildirHost::UndoLastOperation() { return Undo(*core_); }
Ref<MAPIFolder> MaildirHost::CameFrom(const Ref<Item>& item) {
  auto* message = dynamic_cast<MaildirItem*>(item.shared().get());
  if (!message) return nullptr;
  // Qualified because the member of the same name hides the free function.
  auto from = maildir::CameFrom(*core_, *message->folder(), message->unique());
  return from ? core_->MakeFolder(from) : nullptr;
}
JunkCorrections MaildirHost::FindJunkCorrections(Ref<MAPIFolder> junk) {
  return maildir::FindJunkCorrections(*core_, core_->StateOf(junk));
}

// Finds a folder by a path such as "Store/Inbox/Work". If the first part is no store's name, the
// whole path is looked up in the first store; an empty path gives that store's own node. Null when
// a part is not found.
Ref<MAPIFolder> MaildirHost::FindFolder(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    // Empty parts are dropped, so "/Work//Old/" gives "Work" and "Old".
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (core_->stores().empty()) return nullptr;
  std::shared_ptr<FolderState> folder = core_->stores()[0].node;
  size_t i = 0;
  if (!parts.empty()) {
    for (auto& store : core_->stores()) {
      if (store.node->name == parts[0]) {
        folder = store.node;
        // The first part named the store, so the walk starts at the second. It stays 0 when the
        // path begins inside the first store.
        i = 1;
        break;
      }
    }
  }
  for (; i < parts.size(); ++i) {
    auto children = core_->Children(*folder);
    std::shared_ptr<FolderState> next;
    for (auto& child : children) {
      if (child->name == parts[i]) next = child;
    }
    // Case is ignored only when no child has the exact name: beside a folder "work", the path
    // "Work" still finds "Work".
    if (!next) {
      std::string lower = LowerCase(parts[i]);
      for (auto& child : children) {
        if (LowerCase(child->name) == lower) next = child;
      }
    }
    if (!next) return nullptr;
    folder = next;
  }
  return core_->MakeFolder(folder);
}

std::string MaildirHost::FolderDirectory(const Ref<MAPIFolder>& folder) {
  auto state = core_->StateOf(folder);
  if (!state) return "";
  // Looks for the folder again if it was moved or renamed, which updates the path in `state`. The
  // result is not tested: for a folder that is gone, the last known directory is returned.
  core_->Relocate(*state);
  return core_->Dir(*state);
}

// Stores count from 1. InboxOf gives null for a number past the last store or a store whose root
// is no directory.
Ref<MAPIFolder> MaildirHost::Inbox(int store) {
  if (store < 1) return nullptr;
  auto inbox = core_->InboxOf(static_cast<size_t>(store - 1));
  return inbox ? core_->MakeFolder(inbox) : nullptr;
}

Ref<Item> MaildirHost::ItemForFile(const std::string& path) {
  std::string real = RealPath(path);
  if (real.empty()) return nullptr;
  // For "/m/.Work/cur/a" this is "/m/.Work/cur", which leaves `file` as "a", `leaf` as "cur" and
  // `folder_dir` as "/m/.Work".
  std::string sub = DirName(real);
  std::string file = real.substr(sub.size() + 1);
  std::string leaf = sub.substr(sub.rfind('/') + 1);
  if (leaf != "cur" && leaf != "new") return nullptr;
  std::string folder_dir = DirName(sub);
  for (auto& folder : core_->AllFolders()) {
    // Both sides are resolved, so a store root or folder reached through a link still matches.
    if (RealPath(core_->Dir(*folder)) != folder_dir) continue;
    core_->Refresh(*folder);
    for (const auto& entry : folder->index.entries) {
      if (entry.file == file && entry.in_new == (leaf == "new"))
        return core_->MakeItem(folder, entry);
    }
  }
  return nullptr;
}

std::vector<MaildirHost::ItemFile> MaildirHost::ItemFiles(const Ref<MAPIFolder>& folder) {
  std::vector<ItemFile> files;
  auto state = core_->StateOf(folder);
  if (!state || state->role == FolderRole::kStore) return files;
  try {
    core_->Refresh(*state);
  } catch (const Failure&) {
    return files;
  }
  const std::string dir = core_->Dir(*state);
  files.reserve(state->index.entries.size());
  for (const FolderIndex::Entry& e : state->index.entries) {
    // The last field is true for an unread message: one still in new/, or one in cur/ without the
    // seen flag. UnreadCount uses the same rule.
    files.push_back({e.unique, dir + (e.in_new ? "/new/" : "/cur/") + e.file,
                     e.in_new || !HasFlag(ParseMessageName(e.file).flags, kFlagSeen)});
  }
  return files;
}

// -1 means the count is not known (no folder state, a store node, or a failed refresh), as opposed
// to 0 for nothing unread.
int32_t MaildirHost::UnreadCount(const Ref<MAPIFolder>& folder) {
  auto state = core_->StateOf(folder);
  if (!state || state->role == FolderRole::kStore) return -1;
  try {
    core_->Refresh(*state);
  } catch (const Failure&) {
    return -1;
  }
  int32_t unread = 0;
  for (const FolderIndex::Entry& e : state->index.entries) {
    if (e.in_new || !HasFlag(ParseMessageName(e.file).flags, kFlagSeen)) ++unread;
  }
  return unread;
}

HeaderCache& MaildirHost::HeadersOf(const std::string& dir) {
  // The map holds pointers, so the returned reference stays good when caches for other directories
  // are added. The first call for a directory loads its cache file.
  std::unique_ptr<HeaderCache>& cache = header_caches_[dir];
  if (!cache) cache = std::make_unique<HeaderCache>(dir);
  return *cache;
}

std::string MaildirHost::ItemPath(const Ref<Item>& item) {
  auto* ours = dynamic_cast<MaildirItem*>(item.shared().get());
  if (!ours) return "";
  ours->IsIn(*ours->folder());  // finds the file again if it was renamed
  return ours->Path();
}

// Goes through the mail folders in AllFolders order and reads the id from each message's file
// until one matches, so an id that is not there costs a read of them all.
Ref<Item> MaildirHost::FindByMessageId(std::string_view message_id) {
  std::string_view id = TrimBlanks(message_id);
  // "<a@b>" is compared as "a@b". The size test also keeps front() and back() off an empty view.
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  if (id.empty()) return nullptr;
  for (auto& folder : core_->AllFolders()) {
    if (folder->kind != FolderKind::kMail) continue;
    core_->Refresh(*folder);
    const std::string dir = core_->Dir(*folder);
    for (const auto& entry : folder->index.entries) {
      if (ReadMessageId(dir + (entry.in_new ? "/new/" : "/cur/") + entry.file) == id) {
        return core_->MakeItem(folder, entry);
      }
    }
  }
  return nullptr;
}

Ref<MAPIFolder> MaildirHost::FolderOf(const Ref<Item>& item) {
  auto* message = dynamic_cast<MaildirItem*>(item.shared().get());
  if (!message) return nullptr;
  return core_->MakeFolder(message->folder());
}

// Puts a message into the folder's new/ and adds it to the index. No event is raised here;
// announcing is left to the watch on an Inbox's new/.
Ref<Item> MaildirHost::Deliver(Ref<MAPIFolder> folder, std::string_view message) {
  auto state = core_->StateOf(folder);
  if (!state || state->role == FolderRole::kStore) {
    Raise(err::kHostException, "Mail can only be delivered into a mail folder of this host.");
  }
  core_->EnsureMaildir(*state);
  const std::string dir = core_->Dir(*state);
  // As in Arrive, this has to be asked before the directory changes.
  bool current = core_->IndexCurrent(*state);
  std::string name;
  int error = DeliverMessage(core_->ops(), message, dir + "/tmp", dir + "/new", name);
  if (error != 0) {
    Failure failure(err::kHostException,
                    std::string("The message could not be delivered: ") + std::strerror(error));
    // Carries over the detail of the file error, which the message text alone does not give.
    failure.AddDetail(FileFailure(error, dir).detail());
    throw failure;
  }
  // A delivered message has no flags yet, so its unique name and its file name are the same.
  FolderIndex::Entry entry{name, name, true};
  InsertEntry(state->index, entry);
  core_->IndexChanged(*state, current);
  return core_->MakeItem(state, entry);
}

void MaildirHost::WatchNewMail(bool existing_too) {
  if (core_->inotify_fd < 0) {
    // ReadInotify reads until nothing is left, so a blocking descriptor would hang the host there.
    core_->inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (core_->inotify_fd < 0) {
      Raise(err::kHostException,
            std::string("New mail cannot be watched: ") + std::strerror(errno));
    }
  }
  for (size_t s = 0; s < core_->stores().size(); ++s) {
    auto inbox = core_->InboxOf(s);
    if (!inbox) continue;
    // new/ has to exist before a watch can be put on it.
    core_->EnsureMaildir(*inbox);
    const std::string new_dir = core_->Dir(*inbox) + "/new";
    // Covers files renamed into new/ as well as files written there directly, the latter only once
    // they are closed.
    int wd = inotify_add_watch(core_->inotify_fd, new_dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    if (wd < 0) {
      core_->Warn("new mail in " + new_dir + " cannot be watched: " + std::strerror(errno));
      continue;
    }
    // Watching the same directory again gives the same descriptor, so a repeated call replaces the
    // entry instead of adding one.
    core_->watches[wd] = inbox;
    if (existing_too) {
      // Listed after the watch is set: a message that comes in between is queued twice, which
      // FirstAnnouncement settles, instead of being missed.
      for (auto& name : FilesIn(new_dir)) core_->arrivals.emplace_back(inbox, name);
    }
  }
}

int MaildirHost::event_fd() const { return core_->inotify_fd; }

// Files and announces up to `at_most` queued arrivals and returns true while more are waiting. A
// call from inside a handler only queues what inotify reports.
bool MaildirHost::ProcessPendingEvents(size_t at_most) {
  ReadInotify(*core_);
  // One message at a time: the handlers of one delivery (which let the
  // host process its events while they wait) must be done before the next
  // delivery's NewMail, or the pairing of NewMail and ItemAdd breaks.
  if (core_->dispatching) return !core_->arrivals.empty();
  core_->dispatching = true;
  // Clears the flag on an exception too; left set, it would stop all later deliveries.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{core_->dispatching};
  for (size_t taken = 0; taken < at_most && !core_->arrivals.empty(); ++taken) {
    // Taken off the queue before Arrive, whose handlers may call back into this method and append
    // to the queue.
    auto [inbox, name] = std::move(core_->arrivals.front());
    core_->arrivals.pop_front();
    // Inside a Click (a handler yielding) the filing joins the click's
    // operation, as the click is what waited for it.
    core_->BeginOperation(kNewMailOperation);
    Arrive(*core_, inbox, name);
    core_->EndOperation();
    // Picks up what came during the handlers, so it can still be filed in this call if `at_most`
    // allows.
    ReadInotify(*core_);
  }
  // Runs once for the whole batch. The waiting directories are a set, so ten messages for one
  // Inbox do not mean ten syncs of its cur/.
  core_->SyncPending();
  return !core_->arrivals.empty();
}

}  // namespace qz::host::maildir
