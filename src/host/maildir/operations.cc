// Operations, the journal of the moves they make, and undoing the last one.
#include <algorithm>
#include <map>
#include <string>

#include "host/maildir/host_core.h"
#include "host/maildir/objects.h"

namespace qz::host::maildir {

// Calls nest through the depth counter, so moves made by an inner operation are journalled under
// the outer name and id. Each call needs its EndOperation; without it the depth stays above zero
// and later operations join this one.
void HostCore::BeginOperation(std::string_view name) {
  if (operation.depth++ > 0) return;  // nested: joins the outer one
  operation.name = std::string(name);
  operation.id.clear();
  operation.unread_before.clear();
}

void HostCore::EndOperation() {
  // An end with no open operation returns before the decrement, so the depth does not drop below
  // zero.
  if (operation.depth == 0 || --operation.depth > 0) return;
  operation.id.clear();
  operation.name.clear();
  operation.unread_before.clear();
}

void HostCore::NoteReadState(const std::string& unique, const std::function<bool()>& unread_now) {
  if (operation.depth == 0 || operation.suspended || !journal->enabled()) return;
  // try_emplace keeps the first state noted for a message, which is the one from before the
  // operation touched it.
  operation.unread_before.try_emplace(unique, unread_now());
}

void HostCore::JournalMove(const FolderState& from, const FolderState& to,
                           const std::string& old_unique, const std::string& new_unique,
                           const std::function<bool()>& unread_now) {
  // Undo sets `suspended` while it works, so moves made in that time add no lines here.
  if (operation.suspended || !journal->enabled()) return;
  const bool alone = operation.depth == 0;
  // A move outside any operation gets one of its own, which Undoable passes over but CameFrom
  // still reads.
  if (alone) BeginOperation(kMoveOperation);
  std::string problem;
  if (operation.id.empty()) {
    // The operation's line is written at its first move: operations that
    // move nothing leave nothing to undo.
    operation.id = journal->Begin(operation.name, &problem);
  }
  auto known = operation.unread_before.find(old_unique);
  // The noted state wins over the present one: a message marked read and then moved in one
  // operation is recorded as unread.
  const bool was_unread = known != operation.unread_before.end() ? known->second : unread_now();
  // An id still empty means that Begin failed. The move goes unrecorded, and the next one tries
  // Begin again.
  if (!operation.id.empty()) {
    journal->Record(operation.id, {from.id, to.id, old_unique, new_unique, was_unread}, &problem);
    // A later move or flag change of the same message in this operation
    // goes back to the state before its first.
    operation.unread_before[new_unique] = was_unread;
  }
  if (!problem.empty()) Warn("the journal of moves could not be written: " + problem);
  if (alone) EndOperation();
}

void HostCore::JournalTaught(std::string_view key, std::string_view before) {
  // Unlike JournalMove, this opens no operation of its own: outside one, nothing is recorded.
  if (operation.depth == 0 || operation.suspended || !journal->enabled()) return;
  std::string problem;
  if (operation.id.empty()) operation.id = journal->Begin(operation.name, &problem);
  journal->Taught(operation.id, key, before, &problem);
  if (!problem.empty()) Warn("the journal of moves could not be written: " + problem);
}

namespace {

using FolderMap = std::map<std::string, std::shared_ptr<FolderState>>;

// Every folder by its identity (the first of a pair that share one).
FolderMap FoldersById(HostCore& core) {
  FolderMap folders;
  for (auto& folder : core.AllFolders()) folders.emplace(folder->id, folder);
  return folders;
}

std::shared_ptr<FolderState> FolderById(const FolderMap& folders, const std::string& id) {
  auto it = folders.find(id);
  return it != folders.end() ? it->second : nullptr;
}

// The message whose unique name is `unique` in `folder`, whatever its flags
// became meanwhile.
Ref<Item> FindUnique(HostCore& core, const std::shared_ptr<FolderState>& folder,
                     const std::string& unique) {
  core.Refresh(*folder);
  const FolderIndex::Entry* entry = FindEntry(folder->index, unique);
  return entry ? core.MakeItem(folder, *entry) : Ref<Item>();
}

bool Undoable(const JournalOperation& op) {
  // An operation that only taught messages counts too, since the caller gets its `taught` list
  // back.
  return !op.undone && op.name != kNewMailOperation && op.name != kMoveOperation &&
         (!op.moves.empty() || !op.taught.empty());
}

}  // namespace

std::shared_ptr<FolderState> CameFrom(HostCore& core, const FolderState& folder,
                                      const std::string& unique) {
  if (!core.journal->enabled()) return nullptr;
  std::vector<JournalOperation> operations = core.journal->Read();
  // Both loops run from newest to oldest, so a message that entered the folder twice under this
  // name gives its latest origin.
  for (auto op = operations.rbegin(); op != operations.rend(); ++op) {
    for (auto move = op->moves.rbegin(); move != op->moves.rend(); ++move) {
      if (move->unique == unique && move->to_folder == folder.id) {
        return FolderById(FoldersById(core), move->from_folder);
      }
    }
  }
  return nullptr;
}

UndoResult Undo(HostCore& core) {
  UndoResult result;
  if (!core.journal->enabled()) return result;
  std::vector<JournalOperation> operations = core.journal->Read();
  auto last = std::find_if(operations.rbegin(), operations.rend(), Undoable);
  if (last == operations.rend()) return result;
  const JournalOperation& op = *last;
  result.found = true;
  result.name = op.name;
  result.taught = op.taught;
  for (const auto& [key, before] : op.taught_before) result.taught_before.push_back({key, before});
  // The destructor clears the flag on every way out, including an exception thrown outside the try
  // block below.
  struct Suspend {
    bool& flag;
    explicit Suspend(bool& f) : flag(f) { flag = true; }
    ~Suspend() { flag = false; }
  } suspend{core.operation.suspended};
  std::string problem;
  const FolderMap folders = FoldersById(core);
  // Newest move first: a message that went A to B to C must return to B before the A to B line can
  // find it there.
  for (auto move = op.moves.rbegin(); move != op.moves.rend(); ++move) {
    // An undo that was cut short left these lines; such messages count as neither restored nor
    // missing.
    if (std::find(op.taken_back.begin(), op.taken_back.end(), move->unique) !=
        op.taken_back.end()) {
      continue;
    }
    auto to = FolderById(folders, move->to_folder);
    auto from = FolderById(folders, move->from_folder);
    Ref<Item> item = to ? FindUnique(core, to, move->unique) : Ref<Item>();
    if (item.IsNothing() || !from) {
      result.missing.push_back(move->unique);
      continue;
    }
    core.journal->TakenBack(op.id, move->unique, &problem);
    try {
      auto* message = dynamic_cast<MaildirItem*>(item.shared().get());
      message->MoveAs(core.MakeFolder(from), move->was_unique);
      message->SetUnRead(move->was_unread);
      ++result.restored;
      result.restored_items.push_back(item);
    } catch (const Failure& failure) {
      // One message that fails is reported with its reason, and the loop goes on with the others.
      result.missing.push_back(move->unique + ": " + failure.description());
    }
  }
  // Marked even when messages are missing, so the next undo takes the operation before this one.
  core.journal->MarkUndone(op.id, &problem);
  if (!problem.empty()) core.Warn("the journal of moves could not be written: " + problem);
  return result;
}

}  // namespace qz::host::maildir
