#ifndef QUENZIL_HOST_OBJECT_MODEL_H_
#define QUENZIL_HOST_OBJECT_MODEL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/command_bars.h"
#include "host/events.h"
#include "host/ref.h"

// The mail client's object model as the add-in uses it. Every call runs on
// the host's one user-interface thread. Where a contract says "fails", the
// call throws qz::Failure with the number given; hosts may fail any call with
// err::kHostException when something outside their control went wrong.
// Positions count from 1.
namespace qz::host {

class MAPIFolder;
class Item;
class ItemsPass;
class MailItem;
class ContactItem;
class Explorer;

// What an item is. Only mail items can be judged.
enum class ItemKind {
  kMail,     // a message
  kContact,  // an entry of a contacts folder
  kOther,    // a meeting request, a delivery report, an appointment, ...
};

// Item types of MAPIFolder::DefaultItemType.
inline constexpr int32_t kMailItemType = 0;
inline constexpr int32_t kAppointmentItemType = 1;
inline constexpr int32_t kContactItemType = 2;

class Item {
 public:
  virtual ~Item() = default;
  virtual ItemKind Kind() = 0;
  // The item as a mail item; fails with err::kTypeMismatch (13) when it is
  // another kind.
  virtual Ref<MailItem> AsMailItem() = 0;
  // The item as a contact item; err::kTypeMismatch when it is another kind.
  virtual Ref<ContactItem> AsContactItem() = 0;
  // Moves the item, of any kind, into `destination` ("Move by name"). The
  // item leaves its folder (positions close up) and lands at the end of the
  // destination, whose ItemAdd event is raised. The returned item is not
  // used by the system. Fails with err::kObjectRequired for Nothing.
  virtual void Move(Ref<MAPIFolder> destination) = 0;
};

class MailItem {
 public:
  virtual ~MailItem() = default;
  // Texts, possibly empty. A host may refuse to read an item: err::kRefused.
  virtual std::string Subject() = 0;
  virtual std::string Body() = 0;
  virtual std::string HTMLBody() = 0;
  // The message's Message-ID without its angle brackets; the empty text when
  // it has none or the host does not know it (learning then tells messages
  // apart by their texts).
  virtual std::string MessageId() { return {}; }
  virtual void SetUnRead(bool unread) = 0;
  virtual bool UnRead() = 0;
  // As Item::Move.
  virtual void Move(Ref<MAPIFolder> destination) = 0;
};

class ContactItem {
 public:
  virtual ~ContactItem() = default;
};

// The items of one folder, in the folder's order. The collection is a view:
// a count read now reflects every move or removal made before.
class Items {
 public:
  virtual ~Items() = default;
  virtual int32_t Count() = 0;
  // err::kSubscriptOutOfRange (or err::kHostException) outside 1..Count.
  virtual Ref<host::Item> Item(int32_t position) = 0;
  // Deletes the item at `position`; later items move up.
  virtual void Remove(int32_t position) = 0;
  // Raised for every item that lands in the folder (delivered, moved or
  // copied there), after it is in the collection.
  virtual Event<Ref<host::Item>>& ItemAdd() = 0;
  // The items as they are now, held in place for one pass over the folder
  // (see ItemsPass). Only one pass over a folder is held at a time, among
  // every program working on the mail store: while another is held, fails
  // with err::kHostException, saying so.
  virtual Ref<ItemsPass> Pass() = 0;
};

// The items a folder held when the pass was taken, at the positions they had
// then, for as long as the pass lives, whatever happens to the folder in the
// meantime (another program deleting, adding or moving messages, this host's
// own moves). Items added since are not in it. Taking an item that has left
// the folder since, by any means, fails with err::kRefused.
class ItemsPass {
 public:
  virtual ~ItemsPass() = default;
  virtual int32_t Count() = 0;
  // err::kSubscriptOutOfRange outside 1..Count; err::kRefused for an item
  // that is no longer in the folder.
  virtual Ref<host::Item> Item(int32_t position) = 0;
};

// A collection of folders: the top-level folders (one per information
// store) or a folder's subfolders, in a stable order.
class Folders {
 public:
  virtual ~Folders() = default;
  virtual int32_t Count() = 0;
  // err::kSubscriptOutOfRange outside 1..Count.
  virtual Ref<MAPIFolder> Item(int32_t position) = 0;
  // By exact name; fails with err::kObjectNotFound when none has it.
  virtual Ref<MAPIFolder> Item(std::string_view name) = 0;
  // A new subfolder at the end; fails with err::kHostException when a folder
  // of that name exists (the name compared without regard to case).
  virtual Ref<MAPIFolder> Add(std::string_view name) = 0;
};

class MAPIFolder {
 public:
  virtual ~MAPIFolder() = default;
  virtual Ref<host::Folders> Folders() = 0;
  virtual Ref<host::Items> Items() = 0;
  virtual std::string Name() = 0;
  // Identity text, compared exactly; unchanged when the folder is moved or
  // renamed.
  virtual std::string EntryID() = 0;
  // kMailItemType for a folder of mail items.
  virtual int32_t DefaultItemType() = 0;
};

class NameSpace {
 public:
  virtual ~NameSpace() = default;
  // The top-level folders, one per information store.
  virtual Ref<host::Folders> Folders() = 0;
};

// The items selected in an explorer window, read afresh at each use: an item
// moved out of the folder shown leaves the selection.
class Selection {
 public:
  virtual ~Selection() = default;
  virtual int32_t Count() = 0;
  virtual Ref<host::Item> Item(int32_t position) = 0;
};

class Explorer {
 public:
  virtual ~Explorer() = default;
  virtual Ref<MAPIFolder> CurrentFolder() = 0;
  virtual Ref<host::Selection> Selection() = 0;
  virtual Ref<host::CommandBars> CommandBars() = 0;
  virtual Event<>& FolderSwitch() = 0;
  virtual Event<>& Close() = 0;
};

class Explorers {
 public:
  virtual ~Explorers() = default;
  virtual int32_t Count() = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual Ref<NameSpace> Session() = 0;
  // The explorer window in use, or Nothing.
  virtual Ref<Explorer> ActiveExplorer() = 0;
  virtual Ref<host::Explorers> Explorers() = 0;
  virtual Event<>& NewMail() = 0;
  virtual Event<>& Quit() = 0;
};

}  // namespace qz::host

#endif  // QUENZIL_HOST_OBJECT_MODEL_H_
