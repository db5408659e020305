#ifndef QUENZIL_DESKTOP_EXPLORER_MODEL_H_
#define QUENZIL_DESKTOP_EXPLORER_MODEL_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/components.h"
#include "host/object_model.h"

// What the explorer window needs from a host. The object model (host/*.h)
// is the add-in's view: it can read folders and items but not act as the
// user does. An ExplorerModel adds the user's side — showing a folder,
// selecting items, clicking a button, closing the window — and the display
// data of the item list, for one host. The window itself only talks to this
// interface, so any host can sit behind it.
namespace qz::desktop {

// One line of the item list.
struct ItemRow {
  // The item's key (ExplorerModel::ItemKeys), which the list keeps here;
  // a host's Row need not fill it in.
  std::string key;
  std::string sender;  // display name, else address; empty when unknown
  std::string subject;
  int64_t date = 0;  // seconds since 1970 (UTC); 0 when unknown
  bool unread = false;
  bool mail = true;      // false for contacts, meeting requests, reports...
  bool readable = true;  // false when the host refused to read the item
};

// `date` (ItemRow::date) as the list shows it, in local time:
// "2024-03-01 14:05"; "" for 0.
std::string FormatDate(int64_t date);

// The selected message as the preview shows it.
struct MessageView {
  std::string from;
  std::string to;
  std::string subject;
  std::string date;
  std::string body;  // plain text; HTML-only mail comes converted by the window
  std::string html_body;
  std::string note;  // why something is missing ("The message could not be read: ...")
};

// A folder of the tree, with what its line shows.
struct FolderNode {
  host::Ref<host::MAPIFolder> folder;
  std::string name;
  std::string entry_id;
  int32_t item_type = host::kMailItemType;
  int32_t unread = -1;  // -1: not counted
  std::vector<FolderNode> children;
};

// The folders of `tree` in tree order (each parent before its children),
// without their children; each one's depth (0 for a top-level folder) in
// `depths` when given.
std::vector<FolderNode> FlatFolderTree(const std::vector<FolderNode>& tree,
                                       std::vector<int>* depths = nullptr);

class ExplorerModel {
 public:
  virtual ~ExplorerModel() = default;

  // The host's application (its session's folders make the tree) and the
  // explorer window the Qt window stands for: by default the application's
  // active explorer.
  virtual host::Ref<host::Application> application() = 0;
  virtual host::Ref<host::Explorer> explorer() { return application()->ActiveExplorer(); }

  // The user's actions. Each raises what the host raises for it; failures
  // of the add-in's handlers reach the caller.
  //
  // Shows `folder`: the explorer's CurrentFolder becomes it, the selection
  // empties, FolderSwitch is raised.
  virtual void ShowFolder(const host::Ref<host::MAPIFolder>& folder) = 0;
  // The explorer's Selection becomes the items at these positions (from 1,
  // ascending) of the folder shown.
  virtual void Select(const std::vector<int32_t>& positions) = 0;
  // The positions of the selected items in the folder shown now: items that
  // moved away are gone, the others are found where they are now.
  virtual std::vector<int32_t> SelectedPositions() = 0;
  // The user clicked `control`: the host routes the click (OnAction) and
  // raises the control's Click. Nothing when the host ignores the click.
  virtual void Click(const host::Ref<host::CommandBarControl>& control) = 0;
  // The window closes: the explorer's Close is raised.
  virtual void CloseWindow() = 0;
  // The user asks for new mail now (F5): mail the host has seen arriving
  // is handed out at once. The default has nothing to check.
  virtual void CheckMail() {}

  // Display data; none of these throws. What cannot be read stays empty and
  // is marked (readable false, note).
  //
  // The folder tree: the session's top-level folders and their subfolders.
  virtual std::vector<FolderNode> FolderTree();
  // The number of items of `folder`, 0 when it cannot be read.
  virtual int32_t ItemCount(const host::Ref<host::MAPIFolder>& folder);
  virtual ItemRow Row(const host::Ref<host::MAPIFolder>& folder, int32_t position);
  // The keys of the items of `folder` in position order (from 1): a key
  // names one item for as long as it stays in the folder, so the window can
  // tell which items left and came when the folder changes. Empty when the
  // folder cannot be read.
  virtual std::vector<std::string> ItemKeys(const host::Ref<host::MAPIFolder>& folder);
  // Told once every line of `folder` was read (a host may keep what it read
  // for the next time the folder is shown).
  virtual void RowsRead(const host::Ref<host::MAPIFolder>& folder) { (void)folder; }
  virtual MessageView Message(const host::Ref<host::MAPIFolder>& folder, int32_t position);
  // The number of unread items, or -1 when counting would be slow.
  virtual int32_t UnreadCount(const host::Ref<host::MAPIFolder>& folder);
  // Whether rows carry a date (else the window hides the column).
  virtual bool KeepsDates() { return false; }

  // Calls `changed` whenever the host changed what the window shows in a
  // way the object model raises no event for (an item removed, a read state
  // changed, a folder added by the mail server). The default raises
  // nothing; the window also watches every folder's ItemAdd and refreshes
  // after each action it routes.
  virtual void OnChanged(std::function<void()> changed) { (void)changed; }

 protected:
  // The components that read a mail item's sender (may be null: no sender).
  explicit ExplorerModel(host::Components* components) : components_(components) {}
  host::Components* components_;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_EXPLORER_MODEL_H_
