/*
 * Drives one explorer of the in-memory host for the mail window. Folder changes, selections and
 * closing go to that explorer, and control clicks go to the host. Positions and unread counts are
 * worked out afresh at each call, since nothing is cached here.
 */
#include "desktop/memory_explorer_model.h"

#include <unordered_set>

#include "host/memory/mailbox.h"
#include "platform/failure.h"

namespace qz::desktop {

using host::memory::MemoryFolder;
using host::memory::MemoryItem;

MemoryExplorerModel::MemoryExplorerModel(host::memory::MemoryHost& host,
                                         host::Ref<host::memory::MemoryExplorer> explorer)
    : ExplorerModel(&host.components()), host_(host), explorer_(std::move(explorer)) {}

host::Ref<host::Application> MemoryExplorerModel::application() {
  return host_.memory_application();
}

host::Ref<host::Explorer> MemoryExplorerModel::explorer() { return explorer_; }

void MemoryExplorerModel::ShowFolder(const host::Ref<host::MAPIFolder>& folder) {
  explorer_->ShowFolder(host::Ref<MemoryFolder>(host::memory::ResolveFolder(folder)));
}

void MemoryExplorerModel::Select(const std::vector<int32_t>& positions) {
  explorer_->SelectPositions(positions);
}

// Matches items by object identity, not by content, so two equal messages stay apart. The walk
// over the folder gives positions from 1 in ascending order, whatever order the selection has: the
// items at indexes 2 and 0 give 1 and 3.
std::vector<int32_t> MemoryExplorerModel::SelectedPositions() {
  std::vector<int32_t> positions;
  host::Ref<MemoryFolder> folder = explorer_->current_folder();
  if (folder.IsNothing() || explorer_->closed()) return positions;
  std::vector<host::Ref<MemoryItem>> selected = explorer_->SelectedItems();
  // Spares the walk over a large folder when nothing is selected.
  if (selected.empty()) return positions;
  std::unordered_set<const MemoryItem*> wanted;
  for (const auto& item : selected) wanted.insert(item.shared().get());
  std::vector<host::Ref<MemoryItem>> items = folder->items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (wanted.count(items[i].shared().get()) > 0) {
      positions.push_back(static_cast<int32_t>(i + 1));
    }
  }
  return positions;
}

void MemoryExplorerModel::Click(const host::Ref<host::CommandBarControl>& control) {
  host_.Click(control);
}

void MemoryExplorerModel::CloseWindow() {
  if (!explorer_->closed()) explorer_->CloseWindow();
}

// -1 means there is no folder to count, because it did not resolve or is deleted; 0 is a folder
// without unread mail. The kind is tested first, so only mail items are asked for their message.
int32_t MemoryExplorerModel::UnreadCount(const host::Ref<host::MAPIFolder>& folder) {
  std::shared_ptr<MemoryFolder> own =
      OrNothing([&] { return host::memory::ResolveFolder(folder); });
  if (!own || own->deleted()) return -1;
  int32_t unread = 0;
  for (const host::Ref<MemoryItem>& item : own->items()) {
    if (item->kind() == host::ItemKind::kMail && item->message().unread) ++unread;
  }
  return unread;
}

}  // namespace qz::desktop
