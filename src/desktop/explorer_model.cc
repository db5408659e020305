/*
 * Reads a host's folders and items into plain display structs, so that the window can draw them
 * without handling host failures itself. Single fields go through TryRead, which keeps the default
 * when the host fails, while ItemKeys and Message catch around the whole read. FolderTree builds a
 * nested tree by recursion, and FlatFolderTree turns it into a list with a parallel list of
 * depths. Message takes the sender and date from Row, so what a host's own Row fills in reaches
 * the preview too.
 */
#include "desktop/explorer_model.h"

#include <algorithm>
#include <ctime>

#include "platform/failure.h"

namespace qz::desktop {

namespace {

// Runs `read`, and on a host failure leaves `fallback` in place and says so.
template <typename T, typename F>
bool TryRead(T& out, F&& read) {
  try {
    // The assignment happens after `read` returns, so a throw leaves the caller's default
    // untouched. Exceptions other than Failure pass through.
    out = read();
    return true;
  } catch (const Failure&) {
    return false;
  }
}

void AddChildren(const host::Ref<host::Folders>& folders, std::vector<FolderNode>& into,
                 ExplorerModel& model, int depth) {
  // Folder trees are shallow; a host that loops must not take the window with it.
  constexpr int kMaxDepth = 32;
  // Top-level folders have depth 0, so levels 0 to 32 are read and anything deeper is left out.
  if (depth > kMaxDepth) return;
  int32_t count = 0;
  if (!TryRead(count, [&] { return folders->Count(); })) return;
  for (int32_t i = 1; i <= count; ++i) {
    FolderNode node;
    // Without the folder object there is nothing to show, so this position is skipped. A failure
    // in the reads below costs just that one field.
    if (!TryRead(node.folder, [&] { return folders->Item(i); })) continue;
    TryRead(node.name, [&] { return node.folder->Name(); });
    TryRead(node.entry_id, [&] { return node.folder->EntryID(); });
    TryRead(node.item_type, [&] { return node.folder->DefaultItemType(); });
    // A virtual call: a host that can count cheaply overrides it, and the default gives -1 for not
    // counted.
    node.unread = model.UnreadCount(node.folder);
    host::Ref<host::Folders> sub;
    if (TryRead(sub, [&] { return node.folder->Folders(); })) {
      AddChildren(sub, node.children, model, depth + 1);
    }
    into.push_back(std::move(node));
  }
}

// The object's address: the host hands out one object per item for as long
// as the item stays.
std::string IdentityKey(const host::Ref<host::Item>& item) {
  return std::to_string(reinterpret_cast<uintptr_t>(item.shared().get()));
}

}  // namespace

std::string FormatDate(int64_t date) {
  if (date == 0) return "";
  std::time_t t = static_cast<std::time_t>(date);
  std::tm local{};
  // localtime_r gives null when the year does not fit std::tm; such a date shows as empty, like an
  // unknown one.
  if (localtime_r(&t, &local) == nullptr) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

namespace {

void Flatten(const std::vector<FolderNode>& nodes, int depth, std::vector<FolderNode>& flat,
             std::vector<int>* depths) {
  for (const FolderNode& node : nodes) {
    FolderNode copy = node;
    copy.children.clear();
    // Nodes and depths are appended in step, so equal indexes belong together. A tree of A (with
    // child B) and C gives A, B, C with depths 0, 1, 0.
    flat.push_back(std::move(copy));
    if (depths != nullptr) depths->push_back(depth);
    Flatten(node.children, depth + 1, flat, depths);
  }
}

}  // namespace

std::vector<FolderNode> FlatFolderTree(const std::vector<FolderNode>& tree,
                                       std::vector<int>* depths) {
  std::vector<FolderNode> flat;
  Flatten(tree, 0, flat, depths);
  return flat;
}

std::vector<FolderNode> ExplorerModel::FolderTree() {
  std::vector<FolderNode> tree;
  host::Ref<host::Folders> top;
  if (TryRead(top, [&] { return application()->Session()->Folders(); })) {
    AddChildren(top, tree, *this, 0);
  }
  return tree;
}

int32_t ExplorerModel::ItemCount(const host::Ref<host::MAPIFolder>& folder) {
  return OrNothing([&] { return folder->Items()->Count(); });
}

int32_t ExplorerModel::UnreadCount(const host::Ref<host::MAPIFolder>&) { return -1; }

ItemRow ExplorerModel::Row(const host::Ref<host::MAPIFolder>& folder, int32_t position) {
  ItemRow row;
  host::Ref<host::Item> item;
  if (!TryRead(item, [&] { return folder->Items()->Item(position); })) {
    row.readable = false;
    return row;
  }
  host::ItemKind kind = host::ItemKind::kOther;
  // If the kind cannot be read it stays kOther, and the row comes back as a non-mail item that is
  // still marked readable.
  TryRead(kind, [&] { return item->Kind(); });
  row.mail = kind == host::ItemKind::kMail;
  if (!row.mail) return row;
  host::Ref<host::MailItem> mail;
  if (!TryRead(mail, [&] { return item->AsMailItem(); })) {
    row.readable = false;
    return row;
  }
  row.readable = TryRead(row.subject, [&] { return mail->Subject(); });
  TryRead(row.unread, [&] { return mail->UnRead(); });
  if (components_ != nullptr) {
    try {
      host::Ref<host::MailItemWrapper> wrapper = components_->CreateMailItemWrapper();
      wrapper->SetItem(mail);
      row.sender = wrapper->SenderName();
      // Falls back to the address when there is no display name.
      if (row.sender.empty()) row.sender = wrapper->GetProperty(host::kPrSenderEmailAddress);
    } catch (const Failure&) {
      // The sender stays empty; the rest of the line still shows.
    }
  }
  return row;
}

std::vector<std::string> ExplorerModel::ItemKeys(const host::Ref<host::MAPIFolder>& folder) {
  std::vector<std::string> keys;
  try {
    host::Ref<host::Items> items = folder->Items();
    const int32_t count = items->Count();
    // A negative count would turn into a huge size_t here, hence the lower bound of 0.
    keys.reserve(static_cast<size_t>(std::max<int32_t>(count, 0)));
    for (int32_t p = 1; p <= count; ++p) keys.push_back(IdentityKey(items->Item(p)));
  } catch (const Failure&) {
    // All or nothing: index i stands for position i + 1, so a list with a gap would give later
    // items the wrong position.
    keys.clear();
  }
  return keys;
}

MessageView ExplorerModel::Message(const host::Ref<host::MAPIFolder>& folder, int32_t position) {
  MessageView view;
  try {
    host::Ref<host::Item> item = folder->Items()->Item(position);
    if (item->Kind() != host::ItemKind::kMail) {
      view.note = "This item is not a message.";
      return view;
    }
    host::Ref<host::MailItem> mail = item->AsMailItem();
    view.subject = mail->Subject();
    view.body = mail->Body();
    // The HTML is fetched just for messages without plain text, so at most one of the two bodies
    // is filled.
    if (view.body.empty()) view.html_body = mail->HTMLBody();
    ItemRow row = Row(folder, position);
    view.from = row.sender;
    view.date = FormatDate(row.date);
  } catch (const Failure& f) {
    view.note = "The message could not be read: " + f.description();
  }
  return view;
}

}  // namespace qz::desktop
