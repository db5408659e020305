#ifndef QUENZIL_HOST_MEMORY_MEMORY_HOST_H_
#define QUENZIL_HOST_MEMORY_MEMORY_HOST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/addin.h"
#include "host/components.h"
#include "host/memory/command_bars.h"
#include "host/memory/faults.h"
#include "host/memory/mailbox.h"
#include "host/object_model.h"

// A whole mail client in memory, for tests and demos: stores and folders,
// items, explorer windows with a selection, command bars, the sender
// components, and the loading of add-ins. The add-in sees only the host
// interfaces; tests drive the host through the concrete classes below.
//
//   MemoryHost host;
//   Ref<MemoryFolder> inbox = host.AddStore("Personal Folders")->AddFolder("Inbox");
//   Ref<MemoryExplorer> window = host.OpenExplorer(inbox);
//   host.RegisterAddIn({"SpamFilter.Connect", [&] { return MakeConnect(...); }});
//   host.LoadAddIns(kConnectAtStartup);
//   host.StartupComplete();
//   inbox->Deliver({.subject = "Hello", .sender_address = "ann@example.com"});
//   host.RaiseNewMail();
//   host.Click(host.command_bars()->BarsNamed("Quenzil")[0]->controls()[0]);
//   host.Quit();
namespace qz::host::memory {

class MemoryApplication;

// An explorer window. Once closed, every call fails with
// err::kHostException, except the two event accessors.
class MemoryExplorer final : public Explorer, public std::enable_shared_from_this<MemoryExplorer> {
 public:
  MemoryExplorer(std::shared_ptr<Core> core, std::weak_ptr<MemoryApplication> application,
                 std::shared_ptr<MemoryFolder> folder, std::shared_ptr<MemoryCommandBars> bars);

  Ref<MAPIFolder> CurrentFolder() override;
  // A live view: Count and Item read the selection afresh at each call, so
  // an item that left the folder shown (moved, removed) is not in it, nor
  // is one that left and came back.
  Ref<host::Selection> Selection() override;
  // The host's one set of command bars.
  Ref<host::CommandBars> CommandBars() override;
  Event<>& FolderSwitch() override { return folder_switch_; }
  Event<>& Close() override { return close_; }

  // Test side: the user's actions.

  // Shows `folder`: the selection empties and FolderSwitch is raised.
  // err::kHostException once closed.
  void ShowFolder(const Ref<MemoryFolder>& folder);
  // Selects these items in this order. Items not in the folder shown are
  // not part of the selection.
  void Select(const std::vector<Ref<MemoryItem>>& items);
  // Selects the items at these positions of the folder shown.
  void SelectPositions(const std::vector<int32_t>& positions);
  // Selects every item of the folder shown, in folder order.
  void SelectAll();
  // The selection as Selection() gives it now.
  std::vector<Ref<MemoryItem>> SelectedItems() const;
  // Makes this the active explorer.
  void Activate();
  // The user closes the window: Close is raised, then the window is gone
  // from Explorers (and no longer the active explorer).
  void CloseWindow();

  Ref<MemoryFolder> current_folder() const { return folder_; }
  bool closed() const { return closed_; }
  Faults& faults() { return faults_; }
  // Fails once closed; then checks `op`.
  void CheckCall(Op op);

 private:
  struct Selected {
    std::shared_ptr<MemoryItem> item;
    uint64_t landing;
  };

  std::shared_ptr<Core> core_;
  std::weak_ptr<MemoryApplication> application_;
  std::shared_ptr<MemoryFolder> folder_;
  std::shared_ptr<MemoryCommandBars> bars_;
  std::vector<Selected> selection_;
  Event<> folder_switch_;
  Event<> close_;
  Faults faults_;
  bool closed_ = false;
};

// The application object. Its Session's Folders are the host's stores.
class MemoryApplication final : public Application,
                                public std::enable_shared_from_this<MemoryApplication> {
 public:
  MemoryApplication(std::shared_ptr<Core> core, std::shared_ptr<MemoryFolder> root);

  Ref<NameSpace> Session() override;
  // The explorer the user worked in last; Nothing when none is open.
  Ref<Explorer> ActiveExplorer() override;
  // Count: the open explorer windows.
  Ref<host::Explorers> Explorers() override;
  Event<>& NewMail() override { return new_mail_; }
  Event<>& Quit() override { return quit_; }

  Faults& faults() { return faults_; }
  const std::vector<std::shared_ptr<MemoryExplorer>>& explorers() const { return explorers_; }
  std::shared_ptr<MemoryExplorer> active_explorer() const { return active_.lock(); }

 private:
  friend class MemoryExplorer;
  friend class MemoryHost;

  std::shared_ptr<Core> core_;
  std::shared_ptr<MemoryFolder> root_;
  std::vector<std::shared_ptr<MemoryExplorer>> explorers_;
  std::weak_ptr<MemoryExplorer> active_;
  Event<> new_mail_;
  Event<> quit_;
  Faults faults_;
};

// The sender components over the host's items. A wrapper given an item of
// another host fails with err::kTypeMismatch; one given no item fails its
// reads with err::kObjectRequired. The reads check the item's Faults
// (Op::kSenderProperty, kSenderName, kEmail1Address).
class MemoryComponents final : public Components {
 public:
  Ref<MailItemWrapper> CreateMailItemWrapper() override;
  Ref<ContactItemWrapper> CreateContactItemWrapper() override;

  // Creating either wrapper fails with `number` until Heal.
  void FailCreating(int32_t number = err::kCannotCreateObject) { fail_number_ = number; }
  void Heal() { fail_number_ = 0; }

 private:
  int32_t fail_number_ = 0;
};

// The host: owns the application, its stores, its explorers, its command
// bars, its components and the add-ins it loaded. Destroying it destroys
// the loaded add-ins without disconnecting them.
//
// A Failure thrown by an add-in (from an entry point or an event handler)
// reaches the caller of the host operation that called it.
class MemoryHost : public AddInHost {
 public:
  MemoryHost();
  ~MemoryHost() override;
  MemoryHost(const MemoryHost&) = delete;
  MemoryHost& operator=(const MemoryHost&) = delete;

  // The application as add-ins receive it (after Decorators::application).
  Ref<Application> application() override;
  Ref<MemoryApplication> memory_application() { return application_; }
  Decorators& decorators() { return core_->decorate; }
  MemoryComponents& components() override { return components_; }

  // Stores: the top-level folders, in the order added.
  Ref<MemoryFolder> AddStore(std::string_view name);
  std::vector<Ref<MemoryFolder>> stores() const { return root_->subfolders(); }
  // The folder at a path of names from the top ("Personal Folders/Inbox");
  // err::kObjectNotFound when a name is missing.
  Ref<MemoryFolder> FolderAt(std::string_view path);
  // The folder with this entry id anywhere in the tree; Nothing when none.
  Ref<MemoryFolder> FindFolder(std::string_view entry_id) const;

  // The mail server: raises the application's NewMail (items are delivered
  // with MemoryFolder::Deliver, which raises the folder's ItemAdd).
  void RaiseNewMail();

  // A new explorer window showing `folder`; it becomes the active one. No
  // FolderSwitch is raised for the first folder.
  Ref<MemoryExplorer> OpenExplorer(const Ref<MemoryFolder>& folder);
  // Nothing when no explorer is open.
  Ref<MemoryExplorer> active_explorer() const { return application_->active_explorer(); }

  Ref<MemoryCommandBars> command_bars() { return bars_; }
  // The user clicks `control`. Nothing happens (false) when the control is
  // deleted, hidden or disabled, or its bar hidden. Otherwise, when its
  // OnAction is "!<ProgId>" of a registered add-in that is not loaded, the
  // add-in is loaded first (kConnectAfterStartup); then the control's Click
  // is raised with CancelDefault false (true is returned).
  bool Click(const Ref<CommandBarControl>& control);

  // Add-ins, in the order registered.
  void RegisterAddIn(AddInRegistration registration) override;
  // The host starts (LoadAddIns at start-up, then StartupComplete) and
  // quits (Quit), as a program runs it; the calls below are its steps, for
  // tests that take them one by one.
  void StartUp() override;
  void ShutDown() override { Quit(); }
  // Creates every registered add-in that is not loaded and calls its
  // OnConnection. An add-in whose OnConnection fails is destroyed again and
  // the failure passed on.
  void LoadAddIns(int32_t connect_mode = kConnectAtStartup);
  // The same for one add-in; err::kObjectNotFound when none is registered
  // under `prog_id`; nothing when it is loaded already.
  void LoadAddIn(std::string_view prog_id, int32_t connect_mode = kConnectAfterStartup);
  // Calls OnStartupComplete of every loaded add-in.
  void StartupComplete();
  // OnDisconnection(remove_mode), then the add-in is destroyed. Nothing when
  // it is not loaded. Not to be called from inside that add-in.
  void UnloadAddIn(std::string_view prog_id, int32_t remove_mode = kDisconnectUserClosed);
  // The host quits: the application's Quit is raised, every loaded add-in
  // gets OnBeginShutdown and OnDisconnection(kDisconnectHostShutdown) and is
  // destroyed, and temporary command bars and controls go. The mailbox, the
  // explorers and the permanent bars stay, so a test may load the add-ins
  // again as the next run of the host.
  void Quit();
  // The loaded add-in, or nullptr.
  IDTExtensibility2* addin(std::string_view prog_id) const;
  bool loaded(std::string_view prog_id) const { return addin(prog_id) != nullptr; }

 private:
  struct Loaded {
    std::string prog_id;
    std::unique_ptr<IDTExtensibility2> addin;
  };
  const AddInRegistration* Registration(std::string_view prog_id) const;
  void Connect(const AddInRegistration& registration, int32_t connect_mode);

  std::shared_ptr<Core> core_;
  std::shared_ptr<MemoryFolder> root_;
  std::shared_ptr<MemoryApplication> application_;
  std::shared_ptr<MemoryCommandBars> bars_;
  MemoryComponents components_;
  std::vector<AddInRegistration> registrations_;
  std::vector<Loaded> loaded_;
  Custom custom_;
};

}  // namespace qz::host::memory

#endif  // QUENZIL_HOST_MEMORY_MEMORY_HOST_H_
