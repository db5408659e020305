/*
 * Keeps a tree of folders and their items in memory and serves it through the host interfaces. The
 * collections are thin views that hold a folder and read its lists on each call, while a pass
 * freezes the items of one moment. Calls that can be made to fail ask the fault plan before they
 * change anything, and folders, and items taken from collections, go out through the decorators in
 * the shared Core and are unwrapped when they come back. An item enters a folder through Land or
 * DeliverFirst, which set its parent, advance its landing number and raise ItemAdd last.
 */
#include "host/memory/mailbox.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/components.h"
#include "host/memory/forwarding.h"
#include "platform/text.h"

namespace qz::host::memory {

namespace {

// Tags that WrapperProperty answers, besides the sender address tag; it returns an empty text for
// others.
constexpr uint32_t kPrSubject = 0x0037001E;
constexpr uint32_t kPrBody = 0x1000001E;
constexpr uint32_t kPrSenderName = 0x0C1A001E;

// Comparing the raw texts first spares two lower-cased copies when the names are identical.
bool SameNameAnyCase(std::string_view a, std::string_view b) {
  return a == b || LowerCase(a) == LowerCase(b);
}

// Sees through any number of forwarding wrappers to the host's own object.
template <typename Concrete, typename Forwarding, typename Interface>
std::shared_ptr<Concrete> Resolve(std::shared_ptr<Interface> object) {
  // Each round returns, gives up or removes one layer. With two wrappers around a MemoryFolder,
  // the first two rounds step to the target and the third returns the folder. A null object skips
  // the loop and gives null.
  while (object) {
    if (auto own = std::dynamic_pointer_cast<Concrete>(object)) return own;
    auto* wrapper = dynamic_cast<Forwarding*>(object.get());
    // Neither the host's own object nor a known wrapper: null tells the caller that the object is
    // foreign.
    if (wrapper == nullptr) return nullptr;
    object = wrapper->target().shared();
  }
  return nullptr;
}

}  // namespace

std::string Core::NewEntryId() {
  // Long upper-case hex like a real store's ids; a counter keeps them unique
  // and a run reproducible.
  char text[41];
  // The 32 fixed characters, 8 hex digits and the terminating zero fill the 41 bytes exactly, so
  // the counter has to fit in 8 digits. A counter going from 9 to 10 gives an id ending in
  // 0000000A.
  std::snprintf(text, sizeof text, "000000001A447390AA6611CD9BC800AA%08llX",
                static_cast<unsigned long long>(++last_entry_id));
  return text;
}

std::shared_ptr<MemoryFolder> ResolveFolder(const Ref<MAPIFolder>& folder) {
  return Resolve<MemoryFolder, ForwardingMAPIFolder>(folder.shared());
}

std::shared_ptr<MemoryItem> ResolveItem(const Ref<Item>& item) {
  return Resolve<MemoryItem, ForwardingItem>(item.shared());
}

// MemoryItem implements both Item and MailItem, so this yields the same object as ResolveItem, but
// it looks only through mail item wrappers.
std::shared_ptr<MemoryItem> ResolveMailItem(const Ref<MailItem>& item) {
  return Resolve<MemoryItem, ForwardingMailItem>(item.shared());
}

// ---------------------------------------------------------------- items

MemoryItem::MemoryItem(std::shared_ptr<Core> core, ItemKind kind, std::string message_class)
    : core_(std::move(core)), kind_(kind), message_class_(std::move(message_class)) {}

// Has no Op of its own, so it answers even when other calls of the item are set to fail.
ItemKind MemoryItem::Kind() { return kind_; }

Ref<MailItem> MemoryItem::AsMailItem() {
  // The planned failure comes before the kind check, so it shows even on an item that is not mail.
  faults_.Check(Op::kAsMailItem);
  if (kind_ != ItemKind::kMail) Raise(err::kTypeMismatch);
  return Decorated(core_->decorate.mail_item, Ref<MailItem>(shared_from_this()));
}

Ref<ContactItem> MemoryItem::AsContactItem() {
  faults_.Check(Op::kAsContactItem);
  if (kind_ != ItemKind::kContact) Raise(err::kTypeMismatch);
  // Contacts go out undecorated, unlike mail items.
  return Ref<ContactItem>(shared_from_this());
}

// All checks come before the first change, so a failed move leaves the item where it was. An item
// that has been removed, or whose folder is gone, cannot be moved.
void MemoryItem::Move(Ref<MAPIFolder> destination) {
  if (destination.IsNothing()) Raise(err::kObjectRequired);
  std::shared_ptr<MemoryFolder> to = ResolveFolder(destination);
  // Folders and items belong to the same host exactly when they share one Core.
  if (!to || to->core_ != core_) Raise(err::kHostException, "The folder belongs to another host.");
  faults_.Check(Op::kMove);
  std::shared_ptr<MemoryFolder> from = parent_.lock();
  if (removed_ || !from) Raise(err::kObjectNotFound);
  // The source is asked first: when both folders are set to fail, its error is raised and the
  // destination's planned failure is not used up. A deleted destination fails here too.
  from->CheckCall(Op::kMoveOut);
  to->CheckCall(Op::kMoveInto);
  // A move into the item's own folder keeps its position and landing and raises no ItemAdd, though
  // the fault checks above have already counted.
  if (to == from) return;
  // The folder's list may hold the last reference, so this one keeps the item alive between
  // leaving and landing.
  std::shared_ptr<MemoryItem> self = shared_from_this();
  from->items_.erase(self.get());
  to->Land(self);
}

std::string MemoryItem::Subject() {
  faults_.Check(Op::kSubject);
  return message_.subject;
}

std::string MemoryItem::MessageId() { return message_.message_id; }

std::string MemoryItem::Body() {
  faults_.Check(Op::kBody);
  return message_.body;
}

std::string MemoryItem::HTMLBody() {
  faults_.Check(Op::kHTMLBody);
  return message_.html_body;
}

void MemoryItem::SetUnRead(bool unread) {
  faults_.Check(Op::kSetUnRead);
  message_.unread = unread;
}

bool MemoryItem::UnRead() {
  faults_.Check(Op::kUnRead);
  return message_.unread;
}

// One Op covers every tag: a failure planned for kSubject or kBody does not affect the subject or
// body read this way.
std::string MemoryItem::WrapperProperty(uint32_t tag) {
  faults_.Check(Op::kSenderProperty);
  switch (tag) {
    case kPrSenderEmailAddress:
      return message_.sender_address;
    case kPrSenderName:
      return message_.sender_name;
    case kPrSubject:
      return message_.subject;
    case kPrBody:
      return message_.body;
    default:
      return "";
  }
}

std::string MemoryItem::WrapperSenderName() {
  faults_.Check(Op::kSenderName);
  // As a mail client shows a sender: the address when no name is given.
  return message_.sender_name.empty() ? message_.sender_address : message_.sender_name;
}

std::string MemoryItem::WrapperEmail1Address() {
  faults_.Check(Op::kEmail1Address);
  if (kind_ != ItemKind::kContact) Raise(err::kTypeMismatch);
  return contact_.email1_address;
}

// The item refers to its folder weakly and does not keep it alive, so a lost folder gives Nothing
// just as a removal does.
Ref<MemoryFolder> MemoryItem::Parent() const {
  if (removed_) return nullptr;
  return parent_.lock();
}

// ---------------------------------------------------------------- collections

// A live view of one folder's items.
class MemoryItems final : public Items {
 public:
  // The strong reference keeps the folder object alive after its deletion, so later calls reach
  // CheckCall and fail with err::kObjectNotFound.
  explicit MemoryItems(std::shared_ptr<MemoryFolder> folder) : folder_(std::move(folder)) {}

  int32_t Count() override {
    folder_->CheckCall(Op::kItemsCount);
    return folder_->item_count();
  }

  Ref<host::Item> Item(int32_t position) override {
    folder_->CheckCall(Op::kItemsItem);
    CheckPosition(position);
    // Positions are 1-based and the list is 0-based. They shift on removal: after Remove(1) of
    // three items, the old second item is at position 1, so a loop that removes by position should
    // run downwards.
    return Decorated(folder_->core_->decorate.item,
                     Ref<host::Item>(folder_->items_.at(position - 1)));
  }

  void Remove(int32_t position) override {
    folder_->CheckCall(Op::kItemsRemove);
    CheckPosition(position);
    // at() returns a reference into the slot that erase_at empties, so a copy is needed to mark
    // the item afterwards.
    std::shared_ptr<MemoryItem> item = folder_->items_.at(position - 1);
    folder_->items_.erase_at(position - 1);
    item->removed_ = true;
    item->parent_.reset();
  }

  // Works on a deleted folder too, so that a subscription can still end.
  Event<Ref<host::Item>>& ItemAdd() override { return folder_->item_add_; }

  Ref<ItemsPass> Pass() override;

 private:
  // ItemList::at does no range check, so this must run before each access by position.
  void CheckPosition(int32_t position) const {
    if (position < 1 || position > folder_->item_count()) Raise(err::kSubscriptOutOfRange);
  }

  std::shared_ptr<MemoryFolder> folder_;
};

// The items of a folder at one moment, each with its landing then: an item
// that left the folder (and perhaps came back, landing anew) is gone.
class MemoryItemsPass final : public ItemsPass {
 public:
  explicit MemoryItemsPass(std::shared_ptr<MemoryFolder> folder) : folder_(std::move(folder)) {
    // A folder allows one pass at a time. When this raises, the destructor does not run for the
    // unfinished object, so the running pass keeps its hold.
    if (folder_->pass_held_) {
      Raise(err::kHostException, "The folder " + folder_->name() + " is being cleaned already.");
    }
    folder_->pass_held_ = true;
    // Later arrivals are not part of the pass, and the copied references keep the taken items
    // alive even when they leave the folder.
    for (const auto& item : folder_->items_.items()) items_.push_back({item, item->landing()});
  }
  // Letting go of the pass is what allows the next one, so a holder must drop it before asking for
  // another.
  ~MemoryItemsPass() override { folder_->pass_held_ = false; }

  // The count stays fixed while items leave, so positions do not shift: with five items and the
  // second moved away, Count() is still 5, Item(2) is refused and Item(3) is the same item as
  // before.
  int32_t Count() override { return static_cast<int32_t>(items_.size()); }

  Ref<host::Item> Item(int32_t position) override {
    folder_->CheckCall(Op::kItemsItem);
    if (position < 1 || position > Count()) Raise(err::kSubscriptOutOfRange);
    const Taken& taken = items_[static_cast<size_t>(position - 1)];
    // The landing catches an item that went away and came back: taken with landing 1, it gets 2 in
    // the other folder and 3 on its return, so it no longer matches although its parent is right
    // again.
    if (taken.item->removed() || taken.item->Parent().shared() != folder_ ||
        taken.item->landing() != taken.landing) {
      Raise(err::kRefused, "The item is no longer in the folder.");
    }
    return Decorated(folder_->core_->decorate.item, Ref<host::Item>(taken.item));
  }

 private:
  struct Taken {
    std::shared_ptr<MemoryItem> item;
    uint64_t landing;
  };
  std::shared_ptr<MemoryFolder> folder_;
  std::vector<Taken> items_;
};

Ref<ItemsPass> MemoryItems::Pass() {
  // Uses the same Op as MAPIFolder::Items, so a plan that fails kItems once is spent on getting
  // the collection and does not reach this call.
  folder_->CheckCall(Op::kItems);
  return Ref<ItemsPass>(
      std::static_pointer_cast<ItemsPass>(std::make_shared<MemoryItemsPass>(folder_)));
}

// A live view of one folder's subfolders (of the root: the top-level folders).
class MemoryFolders final : public Folders {
 public:
  explicit MemoryFolders(std::shared_ptr<MemoryFolder> folder) : folder_(std::move(folder)) {}

  int32_t Count() override {
    folder_->CheckCall(Op::kFoldersCount);
    return static_cast<int32_t>(folder_->subfolders_.size());
  }

  Ref<MAPIFolder> Item(int32_t position) override {
    folder_->CheckCall(Op::kFoldersItem);
    if (position < 1 || position > static_cast<int32_t>(folder_->subfolders_.size())) {
      Raise(err::kSubscriptOutOfRange);
    }
    return Hand(folder_->subfolders_[position - 1]);
  }

  // The match is exact in case, while Add refuses names that differ only in case: beside "Junk",
  // Item("junk") finds nothing and Add("junk") fails.
  Ref<MAPIFolder> Item(std::string_view name) override {
    folder_->CheckCall(Op::kFoldersItem);
    return Hand(folder_->Folder(name).shared());
  }

  Ref<MAPIFolder> Add(std::string_view name) override {
    folder_->CheckCall(Op::kFoldersAdd);
    return Hand(folder_->AddFolder(name).shared());
  }

 private:
  // The collection's one way of giving out folders, so the folder decorator applies to lookups and
  // new folders alike.
  Ref<MAPIFolder> Hand(std::shared_ptr<MemoryFolder> folder) {
    return Decorated(folder_->core_->decorate.folder, Ref<MAPIFolder>(std::move(folder)));
  }

  std::shared_ptr<MemoryFolder> folder_;
};

// ---------------------------------------------------------------- folders

MemoryFolder::MemoryFolder(std::shared_ptr<Core> core, std::string name, int32_t default_item_type)
    : core_(std::move(core)),
      name_(std::move(name)),
      entry_id_(core_->NewEntryId()),
      default_item_type_(default_item_type) {}

std::shared_ptr<MemoryFolder> MemoryFolder::NewRoot(std::shared_ptr<Core> core) {
  auto root = std::make_shared<MemoryFolder>(std::move(core), "", kMailItemType);
  // The flag hides the root from Parent() and makes new top-level folders default to mail. The
  // root's empty name is possible only because it does not go through AddFolder.
  root->root_ = true;
  return root;
}

Ref<host::Folders> MemoryFolder::Folders() {
  CheckCall(Op::kFolders);
  // Each call makes a new view, but all views read the same folder, so a change through one shows
  // in the others.
  return Decorated(core_->decorate.folders,
                   Ref<host::Folders>(std::make_shared<MemoryFolders>(shared_from_this())));
}

Ref<host::Items> MemoryFolder::Items() {
  CheckCall(Op::kItems);
  return Decorated(core_->decorate.items,
                   Ref<host::Items>(std::make_shared<MemoryItems>(shared_from_this())));
}

std::string MemoryFolder::Name() {
  CheckCall(Op::kName);
  return name_;
}

std::string MemoryFolder::EntryID() {
  CheckCall(Op::kEntryID);
  return entry_id_;
}

int32_t MemoryFolder::DefaultItemType() {
  CheckCall(Op::kDefaultItemType);
  return default_item_type_;
}

// Deletion is checked first, so a call on a deleted folder does not use up a planned failure.
void MemoryFolder::CheckCall(Op op) {
  if (deleted_) Raise(err::kObjectNotFound);
  faults_.Check(op);
}

std::shared_ptr<MemoryFolder> MemoryFolder::SubfolderNamedAnyCase(std::string_view name) const {
  for (const auto& sub : subfolders_) {
    if (SameNameAnyCase(sub->name_, name)) return sub;
  }
  return nullptr;
}

Ref<MemoryFolder> MemoryFolder::AddFolder(std::string_view name,
                                          std::optional<int32_t> default_item_type) {
  if (deleted_) Raise(err::kObjectNotFound);
  if (name.empty()) Raise(err::kHostException, "A folder needs a name.");
  if (SubfolderNamedAnyCase(name)) {
    Raise(err::kHostException, "Cannot create the folder. A folder of that name exists.");
  }
  auto folder = std::make_shared<MemoryFolder>(
      core_, std::string(name),
      default_item_type.value_or(root_ ? kMailItemType : default_item_type_));
  // Parents own their subfolders, so the link back is weak; a strong one would form a cycle that
  // is never freed.
  folder->parent_ = weak_from_this();
  subfolders_.push_back(folder);
  return folder;
}

Ref<MemoryFolder> MemoryFolder::Folder(std::string_view name) {
  if (deleted_) Raise(err::kObjectNotFound);
  for (const auto& sub : subfolders_) {
    if (sub->name_ == name) return sub;
  }
  Raise(err::kObjectNotFound);
}

// For "Inbox/Work" this looks up "Inbox", then "Work" inside it. An empty path gives this folder,
// and a trailing slash changes nothing. A leading or doubled slash asks for an empty name and
// raises err::kObjectNotFound. A folder whose name contains a slash cannot be reached this way.
Ref<MemoryFolder> MemoryFolder::FolderAt(std::string_view path) {
  Ref<MemoryFolder> folder = shared_from_this();
  while (!path.empty()) {
    size_t slash = path.find('/');
    folder = folder->Folder(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return folder;
}

Ref<MemoryFolder> MemoryFolder::Parent() const {
  std::shared_ptr<MemoryFolder> parent = parent_.lock();
  // Top-level folders report no parent, although parent_ links them to the root.
  if (!parent || parent->root_) return nullptr;
  return parent;
}

void MemoryFolder::Rename(std::string_view name) {
  if (deleted_) Raise(err::kObjectNotFound);
  if (name.empty()) Raise(err::kHostException, "A folder needs a name.");
  if (std::shared_ptr<MemoryFolder> parent = parent_.lock()) {
    std::shared_ptr<MemoryFolder> same = parent->SubfolderNamedAnyCase(name);
    // Finding itself is allowed, so a rename may change only the case, as from "junk" to "Junk".
    if (same && same.get() != this) {
      Raise(err::kHostException, "Cannot rename the folder. A folder of that name exists.");
    }
  }
  name_ = name;
}

void MemoryFolder::MoveTo(const Ref<MemoryFolder>& new_parent) {
  std::shared_ptr<MemoryFolder> to = new_parent.shared();
  if (!to) Raise(err::kObjectRequired);
  if (deleted_ || to->deleted_) Raise(err::kObjectNotFound);
  // Walks from the new parent up to the root. Moving A into A/B/C meets C, B and then A, and is
  // refused; otherwise the folders would own each other in a ring cut off from the root.
  for (std::shared_ptr<MemoryFolder> f = to; f; f = f->parent_.lock()) {
    if (f.get() == this) Raise(err::kHostException, "Cannot move a folder into itself.");
  }
  std::shared_ptr<MemoryFolder> from = parent_.lock();
  // Must precede the name check, which would otherwise find this very folder and report a
  // duplicate.
  if (from == to) return;
  if (to->SubfolderNamedAnyCase(name_)) {
    Raise(err::kHostException, "Cannot move the folder. A folder of that name exists.");
  }
  // Keeps the folder alive when the old parent's list held the last reference.
  std::shared_ptr<MemoryFolder> self = shared_from_this();
  if (from) std::erase(from->subfolders_, self);
  parent_ = to;
  to->subfolders_.push_back(self);
}

// A second call does nothing. The parent's list may own the last reference, so self holds the
// folder until MarkDeleted is done.
void MemoryFolder::Delete() {
  if (deleted_) return;
  std::shared_ptr<MemoryFolder> self = shared_from_this();
  if (std::shared_ptr<MemoryFolder> parent = parent_.lock()) std::erase(parent->subfolders_, self);
  MarkDeleted();
}

void MemoryFolder::MarkDeleted() {
  deleted_ = true;
  // Items may still be held by callers or a running pass, so they are marked before the list drops
  // them; a later move of one then fails with err::kObjectNotFound.
  for (const auto& item : items_.items()) {
    item->removed_ = true;
    item->parent_.reset();
  }
  items_.clear();
  // The whole subtree is marked, so a view or reference to a deep subfolder fails as well.
  for (const auto& sub : subfolders_) sub->MarkDeleted();
  subfolders_.clear();
}

// The item must not be in the list yet: callers pass a new item or one just erased from its old
// folder. A deleted folder is not checked here, so callers check before.
void MemoryFolder::Land(const std::shared_ptr<MemoryItem>& item) {
  item->parent_ = weak_from_this();
  item->removed_ = false;
  ++item->landing_;
  items_.push_back(item);
  // Raised after the item is in the list, so a handler can find it there or move it on.
  item_add_.Raise(Decorated(core_->decorate.item, Ref<host::Item>(item)));
}

Ref<MemoryItem> MemoryFolder::Deliver(const MailMessage& message) {
  if (deleted_) Raise(err::kObjectNotFound);
  auto item = std::make_shared<MemoryItem>(core_, ItemKind::kMail, std::string(kClassNote));
  item->message_ = message;
  Land(item);
  // This is the plain item without a decorator. If an ItemAdd handler moved it on, Parent() names
  // its new folder.
  return item;
}

Ref<MemoryItem> MemoryFolder::DeliverFirst(const MailMessage& message) {
  if (deleted_) Raise(err::kObjectNotFound);
  auto item = std::make_shared<MemoryItem>(core_, ItemKind::kMail, std::string(kClassNote));
  item->message_ = message;
  // Repeats the bookkeeping of Land, which can only append.
  item->parent_ = weak_from_this();
  ++item->landing_;
  // The list has no insertion at the front, so it is rebuilt, at a cost that grows with the
  // folder. The other items do not land again: their landing numbers stay, a running pass still
  // accepts them, and ItemAdd is raised for the new item alone.
  std::vector<std::shared_ptr<MemoryItem>> rest = items_.items();
  items_.clear();
  items_.push_back(item);
  for (auto& other : rest) items_.push_back(std::move(other));
  item_add_.Raise(Decorated(core_->decorate.item, Ref<host::Item>(item)));
  return item;
}

Ref<MemoryItem> MemoryFolder::AddContact(const ContactCard& contact) {
  if (deleted_) Raise(err::kObjectNotFound);
  auto item = std::make_shared<MemoryItem>(core_, ItemKind::kContact, std::string(kClassContact));
  item->contact_ = contact;
  item->message_.subject = contact.full_name;
  item->message_.unread = false;
  Land(item);
  return item;
}

Ref<MemoryItem> MemoryFolder::AddOtherItem(std::string_view message_class,
                                           std::string_view subject) {
  if (deleted_) Raise(err::kObjectNotFound);
  // With this kind, both AsMailItem and AsContactItem raise err::kTypeMismatch.
  auto item = std::make_shared<MemoryItem>(core_, ItemKind::kOther, std::string(message_class));
  item->message_.subject = subject;
  Land(item);
  return item;
}

// The copy gets its own landing and raises ItemAdd, while the original stays put. Planned faults
// are not copied, and an original already removed from its folder can still be copied.
Ref<MemoryItem> MemoryFolder::Copy(const Ref<MemoryItem>& item) {
  if (deleted_) Raise(err::kObjectNotFound);
  const MemoryItem& original = *item;
  auto copy = std::make_shared<MemoryItem>(core_, original.kind_, original.message_class_);
  copy->message_ = original.message_;
  copy->contact_ = original.contact_;
  Land(copy);
  return copy;
}

// Unlike MemoryItems::Item, this asks no fault plan and applies no decorator, so a test sees the
// real object. The range check still applies.
Ref<MemoryItem> MemoryFolder::item(int32_t position) const {
  if (position < 1 || position > item_count()) Raise(err::kSubscriptOutOfRange);
  return items_.at(position - 1);
}

// A snapshot: later changes to the folder do not show in the returned vector.
std::vector<Ref<MemoryItem>> MemoryFolder::items() const {
  std::vector<std::shared_ptr<MemoryItem>> all = items_.items();
  return {all.begin(), all.end()};
}

std::vector<Ref<MemoryFolder>> MemoryFolder::subfolders() const {
  return {subfolders_.begin(), subfolders_.end()};
}

}  // namespace qz::host::memory
