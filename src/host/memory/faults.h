#ifndef QUENZIL_HOST_MEMORY_FAULTS_H_
#define QUENZIL_HOST_MEMORY_FAULTS_H_

#include <cstdint>
#include <map>

#include "platform/failure.h"

// Fault injection for the in-memory host: every object of the host carries a
// Faults plan, and each of its calls first asks the plan whether it should
// fail.
namespace qz::host::memory {

// The calls a test can make fail. Each is checked by the object it belongs
// to: item calls by the item, folder and collection calls by the folder,
// explorer calls by the explorer, application calls by the application.
enum class Op {
  // Items (MemoryItem) and the wrappers reading them.
  kSubject,
  kBody,
  kHTMLBody,
  kUnRead,     // reading UnRead
  kSetUnRead,  // writing UnRead
  kMove,       // Item::Move and MailItem::Move of this item
  kAsMailItem,
  kAsContactItem,
  kSenderProperty,  // MailItemWrapper::GetProperty on this item
  kSenderName,      // MailItemWrapper::SenderName on this item
  kEmail1Address,   // ContactItemWrapper::Email1Address on this item
  // Folders (MemoryFolder), their Items and Folders collections.
  kName,
  kEntryID,
  kDefaultItemType,
  kFolders,  // MAPIFolder::Folders
  kItems,    // MAPIFolder::Items
  kItemsCount,
  kItemsItem,
  kItemsRemove,
  kFoldersCount,
  kFoldersItem,  // by position and by name
  kFoldersAdd,
  kMoveInto,  // an item (any kind) moved into this folder
  kMoveOut,   // an item moved out of this folder
  // Explorers.
  kCurrentFolder,
  kSelection,  // Explorer::Selection and the selection's Count and Item
  kCommandBars,
  // The application.
  kSession,
  kActiveExplorer,
  kExplorers,
};

// What calls of one object fail, and with which error number.
class Faults {
 public:
  // From now on `op` fails with `number`: `times` calls fail, then the call
  // works again; a negative `times` fails every call until Heal.
  void Fail(Op op, int32_t number = err::kHostException, int times = -1) {
    plans_[op] = Plan{number, times};
  }
  void Heal(Op op) { plans_.erase(op); }
  void HealAll() { plans_.clear(); }

  // Makes every read of an item's texts and sender fail with err::kRefused,
  // as a host does when it will not let the item be read.
  void RefuseReads() {
    for (Op op : {Op::kSubject, Op::kBody, Op::kHTMLBody, Op::kSenderProperty, Op::kSenderName}) {
      Fail(op, err::kRefused);
    }
  }

  // Raises the planned failure for `op`, if any. Called by the host.
  void Check(Op op) {
    auto it = plans_.find(op);
    if (it == plans_.end()) return;
    int32_t number = it->second.number;
    if (it->second.times > 0 && --it->second.times == 0) plans_.erase(it);
    Raise(number);
  }

 private:
  struct Plan {
    int32_t number;
    int times;
  };
  std::map<Op, Plan> plans_;
};

}  // namespace qz::host::memory

#endif  // QUENZIL_HOST_MEMORY_FAULTS_H_
