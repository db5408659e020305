#ifndef QUENZIL_HOST_MEMORY_MAILBOX_H_
#define QUENZIL_HOST_MEMORY_MAILBOX_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/memory/faults.h"
#include "host/memory/item_list.h"
#include "host/object_model.h"

// The folders and items of the in-memory host. Tests reach the concrete
// classes (MemoryFolder, MemoryItem) to build a mailbox, to act as the user
// or the mail server would (deliver, rename, move, delete) and to plan
// faults; the add-in sees only the interfaces of host/object_model.h.
namespace qz::host::memory {

class MemoryFolder;
class MemoryItem;

// A test's hooks on every object the host hands out: each set function gets
// the host's own object and returns what the caller receives instead,
// normally a Forwarding* wrapper (host/memory/forwarding.h) that breaks one
// call. A wrapper may be handed back to the host (Move into a wrapped folder,
// a wrapped mail item given to the MailItemWrapper): the host sees through
// Forwarding* wrappers to its own object.
struct Decorators {
  std::function<Ref<Application>(Ref<Application>)> application;
  std::function<Ref<Folders>(Ref<Folders>)> folders;       // MAPIFolder::Folders, Session().Folders
  std::function<Ref<MAPIFolder>(Ref<MAPIFolder>)> folder;  // Folders::Item/Add, CurrentFolder
  std::function<Ref<Items>(Ref<Items>)> items;             // MAPIFolder::Items
  std::function<Ref<Item>(Ref<Item>)> item;  // Items::Item, Selection::Item, ItemAdd argument
  std::function<Ref<MailItem>(Ref<MailItem>)> mail_item;  // Item::AsMailItem
  std::function<Ref<Explorer>(Ref<Explorer>)> explorer;   // ActiveExplorer
};

// What one host shares among all its objects.
struct Core {
  Decorators decorate;
  uint64_t last_entry_id = 0;
  // A new entry id, unique within the host and never reused.
  std::string NewEntryId();
};

// Hands `object` to the decorator, if one is set.
template <typename T>
Ref<T> Decorated(const std::function<Ref<T>(Ref<T>)>& decorator, Ref<T> object) {
  return decorator ? decorator(std::move(object)) : object;
}

// A message as the test writes it.
struct MailMessage {
  std::string subject;
  std::string body;
  std::string html_body;
  std::string sender_address;  // what the MailItemWrapper gives for kPrSenderEmailAddress
  std::string sender_name;     // the display name; SenderName gives the address when empty
  bool unread = true;
  std::string message_id;  // without angle brackets; MessageId gives it
};

// A contact as the test writes it.
struct ContactCard {
  std::string full_name;
  std::string email1_address;
};

// Message classes of the items the host makes.
inline constexpr std::string_view kClassNote = "IPM.Note";
inline constexpr std::string_view kClassContact = "IPM.Contact";
inline constexpr std::string_view kClassMeetingRequest = "IPM.Schedule.Meeting.Request";
inline constexpr std::string_view kClassReport = "REPORT.IPM.Note.NDR";

// One item: a mail item, a contact or an item of another kind. The same
// object answers as Item, MailItem and ContactItem, so AsMailItem returns the
// item itself (when it is mail).
class MemoryItem final : public Item,
                         public MailItem,
                         public ContactItem,
                         public std::enable_shared_from_this<MemoryItem> {
 public:
  MemoryItem(std::shared_ptr<Core> core, ItemKind kind, std::string message_class);

  // Item and MailItem. Every call first checks the item's Faults.
  ItemKind Kind() override;
  Ref<MailItem> AsMailItem() override;
  Ref<ContactItem> AsContactItem() override;
  // Leaves the folder (positions close up), lands at the end of
  // `destination` and raises its ItemAdd. A move into the folder the item
  // is in leaves it where it is and raises nothing. Fails with
  // err::kObjectRequired for Nothing, err::kObjectNotFound when the item was
  // removed or the destination deleted, err::kHostException for a folder of
  // another host; and as the Faults of the item (kMove), of its folder
  // (kMoveOut) and of the destination (kMoveInto) say, checked in that order.
  void Move(Ref<MAPIFolder> destination) override;
  std::string Subject() override;
  std::string Body() override;
  std::string HTMLBody() override;
  std::string MessageId() override;
  void SetUnRead(bool unread) override;
  bool UnRead() override;

  // What the wrappers of MemoryComponents read, faults checked: a property
  // by tag (kPrSenderEmailAddress; also subject 0x0037001E, body 0x1000001E,
  // sender name 0x0C1A001E; other tags give the empty text), the sender's
  // display name and a contact's first address (err::kTypeMismatch when the
  // item is no contact).
  std::string WrapperProperty(uint32_t tag);
  std::string WrapperSenderName();
  std::string WrapperEmail1Address();

  // Test side: the item's data, read and changed without faults or events.
  MailMessage& message() { return message_; }
  ContactCard& contact() { return contact_; }
  const std::string& message_class() const { return message_class_; }
  ItemKind kind() const { return kind_; }
  Faults& faults() { return faults_; }
  // The folder holding the item; Nothing once removed.
  Ref<MemoryFolder> Parent() const;
  bool removed() const { return removed_; }
  // Changes every time the item lands in a folder, so that a selection can
  // tell an item that left and came back from one that stayed.
  uint64_t landing() const { return landing_; }

 private:
  friend class MemoryFolder;
  friend class MemoryItems;

  std::shared_ptr<Core> core_;
  ItemKind kind_;
  std::string message_class_;
  MailMessage message_;
  ContactCard contact_;
  Faults faults_;
  std::weak_ptr<MemoryFolder> parent_;
  bool removed_ = false;
  uint64_t landing_ = 0;
};

// One folder. The namespace's top-level folders (the stores) are the
// subfolders of a root folder that the add-in never sees.
//
// A deleted folder, and every Folders or Items collection of it, fails every
// interface call with err::kObjectNotFound.
class MemoryFolder final : public MAPIFolder, public std::enable_shared_from_this<MemoryFolder> {
 public:
  MemoryFolder(std::shared_ptr<Core> core, std::string name, int32_t default_item_type);
  // The invisible folder whose subfolders are the top-level folders.
  static std::shared_ptr<MemoryFolder> NewRoot(std::shared_ptr<Core> core);

  // MAPIFolder. Each call returns a new collection object; all collections
  // of one folder are live views of it and share one ItemAdd event.
  Ref<host::Folders> Folders() override;
  Ref<host::Items> Items() override;
  std::string Name() override;
  std::string EntryID() override;
  int32_t DefaultItemType() override;

  // Test side: the user's and the mail server's actions, without faults.

  // A new subfolder at the end, of the given item type (by default the
  // folder's own, as Folders::Add does). err::kHostException when a
  // subfolder has that name, compared without regard to case.
  Ref<MemoryFolder> AddFolder(std::string_view name,
                              std::optional<int32_t> default_item_type = std::nullopt);
  // The subfolder of that exact name; err::kObjectNotFound when none.
  Ref<MemoryFolder> Folder(std::string_view name);
  // The subfolder at a path of names separated by '/' ("Inbox/Junk Mail").
  Ref<MemoryFolder> FolderAt(std::string_view path);
  // The folder holding this one; Nothing for a top-level folder.
  Ref<MemoryFolder> Parent() const;
  // The entry id stays. err::kHostException when a sibling has the name.
  void Rename(std::string_view name);
  // The folder, with everything in it, moves to the end of `new_parent`'s
  // subfolders; the entry id stays. err::kHostException when `new_parent`
  // is this folder or inside it, or holds a folder of that name.
  void MoveTo(const Ref<MemoryFolder>& new_parent);
  // The folder and everything in it are gone for good.
  void Delete();
  bool deleted() const { return deleted_; }
  const std::string& name() const { return name_; }
  const std::string& entry_id() const { return entry_id_; }
  void SetDefaultItemType(int32_t type) { default_item_type_ = type; }

  // Items land at the end and ItemAdd is raised after the item is in the
  // collection (so a handler sees it counted). err::kObjectNotFound when the
  // folder was deleted.
  Ref<MemoryItem> Deliver(const MailMessage& message);
  // As Deliver, but the item comes first in the folder, as a message whose
  // file name sorts before the others does in a Maildir.
  Ref<MemoryItem> DeliverFirst(const MailMessage& message);
  Ref<MemoryItem> AddContact(const ContactCard& contact);
  // An item of another kind (a meeting request, a report): AsMailItem fails
  // with err::kTypeMismatch.
  Ref<MemoryItem> AddOtherItem(std::string_view message_class, std::string_view subject);
  // A copy of `item` (of any kind, from any folder of this host) lands here.
  Ref<MemoryItem> Copy(const Ref<MemoryItem>& item);

  int32_t item_count() const { return items_.size(); }
  // 1-based; err::kSubscriptOutOfRange outside 1..item_count().
  Ref<MemoryItem> item(int32_t position) const;
  std::vector<Ref<MemoryItem>> items() const;
  std::vector<Ref<MemoryFolder>> subfolders() const;
  // The event every Items collection of this folder hands out.
  Event<Ref<host::Item>>& item_add() { return item_add_; }
  Faults& faults() { return faults_; }
  // Fails with err::kObjectNotFound once deleted; then checks `op`.
  void CheckCall(Op op);

 private:
  friend class MemoryItem;
  friend class MemoryItems;
  friend class MemoryItemsPass;
  friend class MemoryFolders;

  // Appends `item` and raises ItemAdd.
  void Land(const std::shared_ptr<MemoryItem>& item);
  void MarkDeleted();
  std::shared_ptr<MemoryFolder> SubfolderNamedAnyCase(std::string_view name) const;

  std::shared_ptr<Core> core_;
  std::string name_;
  std::string entry_id_;
  int32_t default_item_type_;
  std::weak_ptr<MemoryFolder> parent_;
  std::vector<std::shared_ptr<MemoryFolder>> subfolders_;
  ItemList items_;
  Event<Ref<host::Item>> item_add_;
  Faults faults_;
  bool deleted_ = false;
  // A pass over the items is held (Items::Pass).
  bool pass_held_ = false;
  bool root_ = false;
};

// The host's own folder behind `folder`, seeing through Forwarding*
// wrappers; nullptr when `folder` is Nothing or belongs to another kind of
// host.
std::shared_ptr<MemoryFolder> ResolveFolder(const Ref<MAPIFolder>& folder);
// The same for items, from any of their three faces.
std::shared_ptr<MemoryItem> ResolveItem(const Ref<Item>& item);
std::shared_ptr<MemoryItem> ResolveMailItem(const Ref<MailItem>& item);

}  // namespace qz::host::memory

#endif  // QUENZIL_HOST_MEMORY_MAILBOX_H_
