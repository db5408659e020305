/*
 * Plays a whole mail client for an add-in: a folder tree, explorer windows, sender wrappers, and
 * the life cycle of the add-ins themselves. Collections and sessions given to the add-in are thin
 * objects made per call that hold shared ownership of the real explorer, application or root
 * folder, so they follow later changes. Asking for a session, a folder or a selection consults the
 * planned faults before it answers. User and server actions change the state and raise events,
 * whose handlers run inside the call. An add-in must be registered before it can be loaded, and
 * loading, start-up and quitting call its entry points in that order.
 */
#include "host/memory/memory_host.h"

#include <algorithm>
#include <utility>

namespace qz::host::memory {

namespace {

// The stores are the root's subfolders, so the root's own Folders collection serves as the
// session's.
class MemoryNameSpace final : public NameSpace {
 public:
  explicit MemoryNameSpace(std::shared_ptr<MemoryFolder> root) : root_(std::move(root)) {}
  Ref<host::Folders> Folders() override { return root_->Folders(); }

 private:
  std::shared_ptr<MemoryFolder> root_;
};

// Count asks the application each time, so a collection kept by the add-in follows windows as they
// open and close.
class MemoryExplorers final : public Explorers {
 public:
  explicit MemoryExplorers(std::shared_ptr<MemoryApplication> application)
      : application_(std::move(application)) {}
  int32_t Count() override { return static_cast<int32_t>(application_->explorers().size()); }

 private:
  std::shared_ptr<MemoryApplication> application_;
};

// Reads the explorer's selection afresh at every call.
class MemorySelection final : public Selection {
 public:
  MemorySelection(std::shared_ptr<MemoryExplorer> explorer, std::shared_ptr<Core> core)
      : explorer_(std::move(explorer)), core_(std::move(core)) {}

  // Checks the same Op as MemoryExplorer::Selection, so a fault planned for kSelection can strike
  // here too, after the selection object was obtained. A closed window fails here as well.
  int32_t Count() override {
    explorer_->CheckCall(Op::kSelection);
    return static_cast<int32_t>(explorer_->SelectedItems().size());
  }

  Ref<host::Item> Item(int32_t position) override {
    explorer_->CheckCall(Op::kSelection);
    // One snapshot serves both the range check and the read, so they cannot disagree.
    std::vector<Ref<MemoryItem>> items = explorer_->SelectedItems();
    // Positions are 1-based: with three items selected, 3 reads items[2], while 0 and 4 raise.
    if (position < 1 || position > static_cast<int32_t>(items.size())) {
      Raise(err::kSubscriptOutOfRange);
    }
    return Decorated(core_->decorate.item, Ref<host::Item>(items[position - 1]));
  }

 private:
  std::shared_ptr<MemoryExplorer> explorer_;
  std::shared_ptr<Core> core_;
};

class MemoryMailItemWrapper final : public MailItemWrapper {
 public:
  void SetItem(Ref<MailItem> item) override {
    // Cleared before anything can fail, so a rejected item leaves the wrapper empty and later
    // reads cannot answer for the previous one. Passing Nothing is a valid way to empty it.
    item_ = nullptr;
    if (item.IsNothing()) return;
    item_ = ResolveMailItem(item);
    if (!item_) Raise(err::kTypeMismatch);
  }
  std::string GetProperty(uint32_t tag) override { return Item().WrapperProperty(tag); }
  std::string SenderName() override { return Item().WrapperSenderName(); }

 private:
  // Both reads go through here, so an empty wrapper raises before the item or its faults are
  // touched.
  MemoryItem& Item() const {
    if (!item_) Raise(err::kObjectRequired);
    return *item_;
  }
  std::shared_ptr<MemoryItem> item_;
};

// Accepts any kind of item of this host; one that is no contact is refused only when Email1Address
// is read.
class MemoryContactItemWrapper final : public ContactItemWrapper {
 public:
  void SetItem(Ref<host::Item> item) override {
    item_ = nullptr;
    if (item.IsNothing()) return;
    item_ = ResolveItem(item);
    if (!item_) Raise(err::kTypeMismatch);
  }
  std::string Email1Address() override {
    if (!item_) Raise(err::kObjectRequired);
    return item_->WrapperEmail1Address();
  }

 private:
  std::shared_ptr<MemoryItem> item_;
};

// Depth first, each folder before its own subfolders. The starting folder itself is not compared,
// so a search from the root never yields the hidden root.
std::shared_ptr<MemoryFolder> FindByEntryId(const std::shared_ptr<MemoryFolder>& folder,
                                            std::string_view entry_id) {
  for (const Ref<MemoryFolder>& sub : folder->subfolders()) {
    if (sub->entry_id() == entry_id) return sub.shared();
    if (auto found = FindByEntryId(sub.shared(), entry_id)) return found;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- explorer

MemoryExplorer::MemoryExplorer(std::shared_ptr<Core> core,
                               std::weak_ptr<MemoryApplication> application,
                               std::shared_ptr<MemoryFolder> folder,
                               std::shared_ptr<MemoryCommandBars> bars)
    : core_(std::move(core)),
      application_(std::move(application)),
      folder_(std::move(folder)),
      bars_(std::move(bars)) {}

// The closed test comes first, so a call on a closed window does not reach the fault plan.
void MemoryExplorer::CheckCall(Op op) {
  if (closed_) Raise(err::kHostException, "The explorer window has been closed.");
  faults_.Check(op);
}

Ref<MAPIFolder> MemoryExplorer::CurrentFolder() {
  CheckCall(Op::kCurrentFolder);
  return Decorated(core_->decorate.folder, Ref<MAPIFolder>(folder_));
}

// The view shares ownership of the explorer and may outlive the window's closing; its calls then
// fail in CheckCall. shared_from_this needs the explorer to be held by a shared_ptr, as
// OpenExplorer does.
Ref<host::Selection> MemoryExplorer::Selection() {
  CheckCall(Op::kSelection);
  return Ref<host::Selection>(std::make_shared<MemorySelection>(shared_from_this(), core_));
}

Ref<host::CommandBars> MemoryExplorer::CommandBars() {
  CheckCall(Op::kCommandBars);
  return Ref<host::CommandBars>(bars_);
}

void MemoryExplorer::ShowFolder(const Ref<MemoryFolder>& folder) {
  if (folder.IsNothing()) Raise(err::kObjectRequired);
  if (closed_) Raise(err::kHostException, "The explorer window has been closed.");
  // Folder and selection change before the event, so a FolderSwitch handler sees the new folder
  // with nothing selected. Showing the same folder again raises it too.
  folder_ = folder.shared();
  selection_.clear();
  folder_switch_.Raise();
}

void MemoryExplorer::Select(const std::vector<Ref<MemoryItem>>& items) {
  selection_.clear();
  for (const Ref<MemoryItem>& item : items) {
    // The landing number is stored with the item for SelectedItems to compare later.
    selection_.push_back({item.shared(), item->landing()});
  }
}

// All items are looked up before Select runs, so a position out of range raises and leaves the old
// selection as it was.
void MemoryExplorer::SelectPositions(const std::vector<int32_t>& positions) {
  std::vector<Ref<MemoryItem>> items;
  for (int32_t position : positions) items.push_back(folder_->item(position));
  Select(items);
}

void MemoryExplorer::SelectAll() { Select(folder_->items()); }

// Filters at read time and leaves selection_ untouched, keeping the order of selection. An item
// selected at landing 7 that moves out and comes back with landing 9 has the right parent again,
// but 7 is not 9, so it is skipped.
std::vector<Ref<MemoryItem>> MemoryExplorer::SelectedItems() const {
  std::vector<Ref<MemoryItem>> items;
  for (const Selected& s : selection_) {
    if (s.item->Parent().shared() == folder_ && s.item->landing() == s.landing) {
      items.emplace_back(s.item);
    }
  }
  return items;
}

void MemoryExplorer::Activate() {
  if (closed_) Raise(err::kHostException, "The explorer window has been closed.");
  if (auto application = application_.lock()) application->active_ = weak_from_this();
}

void MemoryExplorer::CloseWindow() {
  if (closed_) return;
  // Raised while closed_ is still false, so handlers can still read the window's folder and
  // selection. If a handler throws, the window stays open.
  close_.Raise();
  closed_ = true;
  selection_.clear();
  if (auto application = application_.lock()) {
    std::erase(application->explorers_, shared_from_this());
    // Another window that is active stays so. Otherwise the most recently opened of those left
    // takes over: with A, B and C open and C active, closing C activates B.
    if (application->active_.lock().get() == this || application->active_.expired()) {
      application->active_.reset();
      if (!application->explorers_.empty()) application->active_ = application->explorers_.back();
    }
  }
}

// ---------------------------------------------------------------- application

MemoryApplication::MemoryApplication(std::shared_ptr<Core> core, std::shared_ptr<MemoryFolder> root)
    : core_(std::move(core)), root_(std::move(root)) {}

Ref<NameSpace> MemoryApplication::Session() {
  faults_.Check(Op::kSession);
  return Ref<NameSpace>(std::make_shared<MemoryNameSpace>(root_));
}

Ref<Explorer> MemoryApplication::ActiveExplorer() {
  faults_.Check(Op::kActiveExplorer);
  // The application's list of explorers keeps windows alive; this weak pointer only marks one of
  // them. With none open, Nothing is returned without calling the decorator.
  std::shared_ptr<MemoryExplorer> active = active_.lock();
  if (!active) return nullptr;
  return Decorated(core_->decorate.explorer, Ref<Explorer>(active));
}

Ref<host::Explorers> MemoryApplication::Explorers() {
  faults_.Check(Op::kExplorers);
  return Ref<host::Explorers>(std::make_shared<MemoryExplorers>(shared_from_this()));
}

// ---------------------------------------------------------------- components

Ref<MailItemWrapper> MemoryComponents::CreateMailItemWrapper() {
  // Zero means creation works; any other number is raised as the error.
  if (fail_number_ != 0) Raise(fail_number_);
  return Ref<MailItemWrapper>(std::make_shared<MemoryMailItemWrapper>());
}

Ref<ContactItemWrapper> MemoryComponents::CreateContactItemWrapper() {
  if (fail_number_ != 0) Raise(fail_number_);
  return Ref<ContactItemWrapper>(std::make_shared<MemoryContactItemWrapper>());
}

// ---------------------------------------------------------------- host

MemoryHost::MemoryHost()
    : core_(std::make_shared<Core>()),
      root_(MemoryFolder::NewRoot(core_)),
      application_(std::make_shared<MemoryApplication>(core_, root_)),
      bars_(MemoryCommandBars::WithBuiltInBars()) {}

// Unloads from the back, last loaded first, while the application, folders and bars are still
// alive, since members are destroyed only after this body.
MemoryHost::~MemoryHost() {
  // The add-ins go first: their destructors may still release host objects.
  while (!loaded_.empty()) loaded_.pop_back();
}

Ref<Application> MemoryHost::application() {
  return Decorated(core_->decorate.application, Ref<Application>(application_));
}

Ref<MemoryFolder> MemoryHost::AddStore(std::string_view name) {
  // The type is given explicitly, so a store does not take it from the hidden root.
  return root_->AddFolder(name, kMailItemType);
}

Ref<MemoryFolder> MemoryHost::FolderAt(std::string_view path) { return root_->FolderAt(path); }

Ref<MemoryFolder> MemoryHost::FindFolder(std::string_view entry_id) const {
  return FindByEntryId(root_, entry_id);
}

void MemoryHost::RaiseNewMail() { application_->new_mail_.Raise(); }

Ref<MemoryExplorer> MemoryHost::OpenExplorer(const Ref<MemoryFolder>& folder) {
  if (folder.IsNothing()) Raise(err::kObjectRequired);
  auto explorer = std::make_shared<MemoryExplorer>(core_, application_, folder.shared(), bars_);
  application_->explorers_.push_back(explorer);
  application_->active_ = explorer;
  return explorer;
}

bool MemoryHost::Click(const Ref<CommandBarControl>& control) {
  auto own = std::dynamic_pointer_cast<MemoryCommandBarControl>(control.shared());
  if (!own) Raise(err::kHostException, "The control does not belong to this host.");
  Ref<MemoryCommandBar> bar = own->Bar();
  if (own->deleted() || !own->visible() || !own->enabled() || bar.IsNothing() || !bar->visible()) {
    return false;
  }
  const std::string& action = own->on_action();
  // The length test demands at least one character between the brackets. For
  // "!<SpamFilter.Connect>", 21 characters long, substr(2, 18) gives "SpamFilter.Connect".
  if (action.size() > 3 && action.starts_with("!<") && action.ends_with(">")) {
    std::string prog_id = action.substr(2, action.size() - 3);
    if (Registration(prog_id) != nullptr && !loaded(prog_id)) {
      // Loading comes before the Click event, so an add-in that hooks the control in OnConnection
      // receives this very click.
      LoadAddIn(prog_id, kConnectAfterStartup);
    }
  }
  bool cancel_default = false;
  own->Click().Raise(Ref<CommandBarControl>(own), cancel_default);
  return true;
}

void MemoryHost::RegisterAddIn(AddInRegistration registration) {
  registrations_.push_back(std::move(registration));
}

// The first match wins when an id is registered twice. The pointer leads into registrations_, so a
// later RegisterAddIn may invalidate it.
const AddInRegistration* MemoryHost::Registration(std::string_view prog_id) const {
  for (const AddInRegistration& r : registrations_) {
    if (r.prog_id == prog_id) return &r;
  }
  return nullptr;
}

// The result is borrowed from loaded_. It survives other add-ins being loaded, but dies when this
// one is unloaded.
IDTExtensibility2* MemoryHost::addin(std::string_view prog_id) const {
  for (const Loaded& l : loaded_) {
    if (l.prog_id == prog_id) return l.addin.get();
  }
  return nullptr;
}

void MemoryHost::Connect(const AddInRegistration& registration, int32_t connect_mode) {
  // Listed before OnConnection runs, so that events the add-in lets through
  // (a click while it yields) find it loaded.
  std::unique_ptr<IDTExtensibility2> created = registration.create();
  IDTExtensibility2* addin = created.get();
  loaded_.push_back({registration.prog_id, std::move(created)});
  try {
    addin->IDTExtensibility2_OnConnection(application(), connect_mode, custom_);
  } catch (...) {
    // Found by address, not by position, because code run during OnConnection may have loaded or
    // unloaded others.
    std::erase_if(loaded_, [addin](const Loaded& l) { return l.addin.get() == addin; });
    throw;
  }
}

void MemoryHost::LoadAddIns(int32_t connect_mode) {
  // Works on a copy, since an add-in may register another while connecting and so reallocate the
  // vector. Such newcomers are not loaded in this pass. A failing add-in ends the loop, with the
  // earlier ones still loaded.
  std::vector<AddInRegistration> registrations = registrations_;
  for (const AddInRegistration& r : registrations) {
    if (!loaded(r.prog_id)) Connect(r, connect_mode);
  }
}

void MemoryHost::LoadAddIn(std::string_view prog_id, int32_t connect_mode) {
  const AddInRegistration* registration = Registration(prog_id);
  if (registration == nullptr) Raise(err::kObjectNotFound);
  if (loaded(prog_id)) return;
  // Copied because code run by Connect may register more add-ins and invalidate the pointer.
  AddInRegistration copy = *registration;
  Connect(copy, connect_mode);
}

// Ids are collected first and looked up again each turn, so an add-in unloaded by an earlier one
// is skipped, and changes to loaded_ do not disturb the loop.
void MemoryHost::StartupComplete() {
  std::vector<std::string> prog_ids;
  for (const Loaded& l : loaded_) prog_ids.push_back(l.prog_id);
  for (const std::string& prog_id : prog_ids) {
    if (IDTExtensibility2* a = addin(prog_id)) a->IDTExtensibility2_OnStartupComplete(custom_);
  }
}

void MemoryHost::UnloadAddIn(std::string_view prog_id, int32_t remove_mode) {
  IDTExtensibility2* a = addin(prog_id);
  if (a == nullptr) return;
  // Runs whether OnDisconnection returns or throws, so a failing add-in is destroyed too. Until
  // then it still counts as loaded.
  auto forget = [&] {
    std::erase_if(loaded_, [a](const Loaded& l) { return l.addin.get() == a; });
  };
  try {
    a->IDTExtensibility2_OnDisconnection(remove_mode, custom_);
  } catch (...) {
    forget();
    throw;
  }
  forget();
}

void MemoryHost::StartUp() {
  LoadAddIns(kConnectAtStartup);
  StartupComplete();
}

// Each add-in is finished before the next begins: with A and B loaded, A gets both shutdown calls
// and is destroyed before B gets its first. A failure on the way leaves the remaining add-ins
// loaded and the temporary bars in place.
void MemoryHost::Quit() {
  application_->quit_.Raise();
  std::vector<std::string> prog_ids;
  for (const Loaded& l : loaded_) prog_ids.push_back(l.prog_id);
  for (const std::string& prog_id : prog_ids) {
    if (IDTExtensibility2* a = addin(prog_id)) {
      a->IDTExtensibility2_OnBeginShutdown(custom_);
      UnloadAddIn(prog_id, kDisconnectHostShutdown);
    }
  }
  // Last, so that add-ins can still reach their temporary controls while disconnecting.
  bars_->DropTemporary();
}

}  // namespace qz::host::memory
