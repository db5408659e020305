#ifndef QUENZIL_HOST_MAILDIR_MAILDIR_HOST_H_
#define QUENZIL_HOST_MAILDIR_MAILDIR_HOST_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/addin.h"
#include "host/components.h"
#include "host/maildir/file_ops.h"
#include "host/maildir/header_cache.h"
#include "host/maildir/store_config.h"
#include "host/object_model.h"

// The mail client's object model over Maildir folders on disk.
//
// Stores. Each configured store (store_config.h) is a top-level folder. Its
// Maildir root is the store's "Inbox": the root's cur/, new/ and tmp/ hold
// the Inbox's messages. The store's subfolders are "Inbox" first, then the
// other top-level mailboxes sorted by name; the Inbox's own subfolders are
// the mailboxes below IMAP's INBOX. On disk, by layout:
//
//   folder shown            Maildir++ (dot folders)     LAYOUT=fs (nested)
//   Mail                    ~/Maildir                   ~/Maildir
//   Mail/Inbox              ~/Maildir/{cur,new,tmp}     ~/Maildir/{cur,new,tmp}
//   Mail/Sent               ~/Maildir/.Sent             ~/Maildir/Sent
//   Mail/Sent/2024          ~/Maildir/.Sent.2024        ~/Maildir/Sent/2024
//   Mail/Inbox/Junk Mail    ~/Maildir/.INBOX.Junk Mail  ~/Maildir/INBOX/Junk Mail
//
// which is where Dovecot keeps the mailbox "INBOX/Junk Mail" in each layout.
// A directory name holds the folder's name in IMAP's modified UTF-7
// ("Entwürfe" is "Entw&APw-rfe"), as Dovecot writes it. Folders.Add refuses
// a name the layout cannot hold as one folder: one containing "." in
// Maildir++ (the dot starts a subfolder there), one starting with "." or
// named "cur", "new" or "tmp" in the fs layout. A Maildir++ dot folder counts when it has
// a cur/ folder; a missing parent of one that does (".a.b" without ".a") is
// created. Hidden folders of the fs layout are not shown.
//
// Identity. Every folder directory holds a small hidden file
// ".quenzil-folderid" with a random identity, written the first time the
// host sees the folder (the visible "quenzil-folderid" of earlier versions
// is read and moved to it);
// EntryID is that identity, so it survives the folder being renamed or moved
// by any program. A folder copied with its file gets an identity of its own
// when the host finds both.
//
// Folder kinds. A folder named "Contacts" (any case) holds contacts
// (DefaultItemType 2), one named "Calendar" appointments (1); every other
// folder holds mail (0). How files are read in each: message_parser.h.
//
// Items. One item per file in cur/ and new/, in the order of the files'
// unique names (the delivery time for names Maildir deliverers write). An
// item moved by the host gets a new unique name, so it lands at the end of
// its destination, as IMAP's order would have it. UnRead is the absence of
// the seen flag "S"; changing it renames the file's ":2," suffix. Reading an
// item that cannot be read (it vanished or may not be read) fails with
// err::kRefused.
//
// Events. Once WatchNewMail is called, files delivered into a store's
// Inbox new/ are seen through inotify; ProcessPendingEvents then moves each
// into cur/ (as mail clients do), raises the application's NewMail and then
// the Inbox items' ItemAdd, one message at a time: the next message is
// taken only after every handler of the last one has returned. A message
// another mail client (an IMAP server on the same Inbox) took into cur/
// first is announced all the same; each message is announced once. A
// message moved by the host raises ItemAdd on its destination only; files
// other programs put straight into cur/ raise nothing.
//
// Passes. Items::Pass lists the folder once and holds a lock on the hidden
// file kPassLockName in the folder's directory (flock) for as long as the
// pass lives, so that a second pass over the folder, by this or any other
// program taking the same lock, is refused while the first runs.
//
// Command bars persist in the host's state file (command_bar_store.h).
// Add-ins are registered by ProgId and loaded as the host starts; a click on
// a button goes to the button's Click subscribers after the add-in its
// OnAction "!<ProgId>" names has been loaded.
namespace qz::host::maildir {

inline constexpr std::string_view kPassLockName = ".quenzil-clean.lock";

class HostCore;

struct HostOptions {
  std::vector<StoreConfig> stores;
  // The command bar state file; empty keeps the bars in memory only.
  std::string state_file;
  // The file calls that move, deliver and delete messages; null: the
  // system's. Not owned.
  FileOps* file_ops = nullptr;
  // Told about problems that are not the caller's failure (a damaged state
  // file, a handler failing inside an event).
  std::function<void(const std::string&)> warn;
  // The journal of moves (move_journal.h) that undo reads; empty: nothing
  // is journalled and nothing can be undone.
  std::string journal_file;
};

// The names of the operations the host opens itself: the filing of new
// mail, and a move made while no operation was open. Neither is undone.
inline constexpr std::string_view kNewMailOperation = "New mail";
inline constexpr std::string_view kMoveOperation = "Move";

// What undoing an operation did.
struct UndoResult {
  bool found = false;                // there was an operation to undo
  std::string name;                  // its name (the caption of the button pressed)
  int restored = 0;                  // messages put back where they were
  std::vector<std::string> missing;  // moved messages no longer found
  std::vector<std::string> taught;   // keys of the messages it taught
  // Of those, the ones it had relabelled, with the label they had before
  // ("junk", "normal"), to be learned so again.
  std::vector<std::pair<std::string, std::string>> taught_before;
  std::vector<Ref<Item>> restored_items;  // the messages put back
};

// Messages another mail program moved into the junk folder, and out of it
// into a mail folder (where they are now), since the last look.
struct JunkCorrections {
  std::vector<Ref<Item>> junk;
  std::vector<Ref<Item>> normal;
};

class MaildirHost : public AddInHost {
 public:
  explicit MaildirHost(HostOptions options);
  ~MaildirHost() override;
  MaildirHost(const MaildirHost&) = delete;
  MaildirHost& operator=(const MaildirHost&) = delete;

  Ref<Application> application() override;
  host::Components& components() override;

  // The explorer window. OpenExplorer opens it showing `folder` (Explorers
  // count 1, ActiveExplorer set); ShowFolder shows another folder and raises
  // FolderSwitch; SetSelection selects items of the folder shown;
  // CloseExplorer raises Close and leaves no active explorer.
  void OpenExplorer(Ref<MAPIFolder> folder);
  void ShowFolder(Ref<MAPIFolder> folder);
  void SetSelection(std::vector<Ref<Item>> items);
  void CloseExplorer();

  // Add-ins, as AddInHost says.
  void RegisterAddIn(AddInRegistration registration) override;
  void StartUp() override;
  void ShutDown() override;
  // A user's click on `control`: the add-in named by its OnAction is loaded
  // if it is not, then the control's Click is raised.
  void Click(Ref<CommandBarControl> control);

  // Operations. Every move this host makes is journalled under the
  // operation open at the time: a Click opens one named after the control's
  // caption, the filing of new mail one of its own, and a caller one between
  // BeginOperation and EndOperation (nested ones join the outer one).
  // JournalTaught notes, in the open operation, a message taught to the
  // learner, so that undoing it forgets that too.
  void BeginOperation(std::string_view name);
  void EndOperation();
  void JournalTaught(std::string_view key, std::string_view before = "");
  // Puts the messages the last operation (not yet undone, neither of the
  // host's own) moved back into the folders they came from, with their
  // unique names and read state, newest move first. A message no longer
  // found where it went (deleted meanwhile) is reported and skipped; flag
  // changes by other programs meanwhile do not matter. No ItemAdd is raised
  // for these moves, and they are not journalled. The caller forgets what
  // the operation taught (UndoResult::taught).
  UndoResult UndoLastOperation();
  // The folder `item` was moved from into the folder holding it now, as the
  // journal of moves tells; Nothing when it does not.
  Ref<MAPIFolder> CameFrom(const Ref<Item>& item);
  // What other mail programs moved into `junk` or out of it since the last
  // call (kept in a hidden file in the folder, so a move made while no
  // program of ours ran is found at the next start), told apart from this
  // host's own journalled moves. The first call only takes note of what is
  // there. Without a journal nothing can be told apart: nothing is found.
  JunkCorrections FindJunkCorrections(Ref<MAPIFolder> junk);

  // The folder at a path of names separated by "/", from a store ("Mail/
  // Inbox/Junk Mail") or from the first store ("Inbox/Junk Mail"); names
  // are compared exactly, then without regard to case. Nothing when none.
  Ref<MAPIFolder> FindFolder(std::string_view path);
  // The directory that holds `folder`'s cur/, new/ and tmp/ (a store's is
  // its root, like its Inbox's); "" for Nothing or another host's folder.
  std::string FolderDirectory(const Ref<MAPIFolder>& folder);
  // The Inbox of store `store` (from 1), or Nothing.
  Ref<MAPIFolder> Inbox(int store = 1);
  // The item stored in the file `path`, or Nothing when no folder of any
  // store holds that file.
  Ref<Item> ItemForFile(const std::string& path);
  // The messages of `folder` in item order (position 1 first), as the
  // folder is listed now: each one's unique name (the file name without its
  // flags, which stays while the message stays in the folder), the path of
  // its file and whether it is unread. Empty for a store, Nothing, another
  // host's folder or a folder that cannot be read.
  struct ItemFile {
    std::string unique;
    std::string path;
    bool unread = false;
  };
  std::vector<ItemFile> ItemFiles(const Ref<MAPIFolder>& folder);
  // The number of unread messages of `folder` (read from the file names of
  // its listing); -1 for a store, Nothing or a folder that cannot be read.
  int32_t UnreadCount(const Ref<MAPIFolder>& folder);
  // The header cache of the folder directory `dir` (header_cache.h), loaded
  // on first use and kept while the host lives.
  HeaderCache& HeadersOf(const std::string& dir);
  // The path of the file that holds `item` now; "" for Nothing or another
  // host's item.
  std::string ItemPath(const Ref<Item>& item);
  // The first item, in folder order, whose Message-ID is `message_id` (with
  // or without the angle brackets), or Nothing.
  Ref<Item> FindByMessageId(std::string_view message_id);
  // The folder holding `item` (an item of this host), or Nothing.
  Ref<MAPIFolder> FolderOf(const Ref<Item>& item);
  // Delivers a message into `folder`'s new/ as a mail delivery agent does
  // (tmp/, durable, rename, folder synced). No event is raised here: a
  // watched Inbox sees the delivery like any other. Fails with
  // err::kHostException.
  Ref<Item> Deliver(Ref<MAPIFolder> folder, std::string_view message);

  // Starts watching every store's Inbox new/. With `existing_too`, messages
  // already waiting there count as delivered now.
  void WatchNewMail(bool existing_too);
  // The inotify descriptor to wait on (readable when deliveries wait), or -1
  // before WatchNewMail.
  int event_fd() const;
  // Handles the deliveries seen so far (see Events above), at most
  // `at_most` of them; true when more are waiting. Safe to call from inside
  // an event handler: nested calls only collect.
  bool ProcessPendingEvents(size_t at_most = SIZE_MAX);

 private:
  std::shared_ptr<HostCore> core_;
  std::map<std::string, std::unique_ptr<HeaderCache>> header_caches_;
};

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_MAILDIR_HOST_H_
