// The host contract, run against the in-memory host.

#include <memory>

#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"
#include "support/addin_host_contract_tests.h"
#include "support/host_contract_tests.h"

namespace qz::test {
namespace {

using host::Ref;
using host::memory::MemoryFolder;
using host::memory::MemoryHost;
using host::memory::ResolveFolder;
using host::memory::ResolveItem;

// Turns the actions the shared contract tests ask for into calls on one MemoryHost. Tests hold
// folders and items by their public interfaces, so the driver resolves these to the host's own
// objects before it uses calls that the interfaces lack.
class MemoryDriver : public HostDriver {
 public:
  // BuildStandardLayout fills host_, which must therefore be declared before folders_: members are
  // built in the order of their declaration.
  MemoryDriver() : folders_(host::memory::BuildStandardLayout(host_)) {}

  Ref<host::Application> application() override { return host_.application(); }
  host::Components& components() override { return host_.components(); }

  Ref<host::Item> Deliver(const Ref<host::MAPIFolder>& folder,
                          const host::memory::MailMessage& message) override {
    return Own(folder)->Deliver(message);
  }
  Ref<host::Item> DeliverReport(const Ref<host::MAPIFolder>& folder,
                                std::string_view subject) override {
    return Own(folder)->AddOtherItem(host::memory::kClassReport, subject);
  }
  Ref<host::Item> AddContact(const Ref<host::MAPIFolder>& folder,
                             const host::memory::ContactCard& contact) override {
    return Own(folder)->AddContact(contact);
  }
  void Copy(const Ref<host::Item>& item, const Ref<host::MAPIFolder>& folder) override {
    // Both sides are resolved, the item as well as the folder that receives the copy.
    Own(folder)->Copy(ResolveItem(item));
  }
  void RaiseNewMail() override { host_.RaiseNewMail(); }

  // In memory another program is the host's own calls made by someone else.
  void OtherProgramAddsFirst(const Ref<host::MAPIFolder>& folder,
                             const host::memory::MailMessage& message) override {
    Own(folder)->DeliverFirst(message);
  }
  void OtherProgramDeletes(const Ref<host::Item>& item) override {
    Ref<MemoryFolder> folder = ResolveItem(item)->Parent();
    // The loop runs over its own copy of the list, so its bounds hold when the removal shortens
    // the folder.
    std::vector<Ref<host::memory::MemoryItem>> items = folder->items();
    for (size_t i = 0; i < items.size(); ++i) {
      // Remove takes a position counted from 1, so the item at index 0 is removed as number 1.
      if (items[i] == ResolveItem(item)) folder->Items()->Remove(static_cast<int32_t>(i + 1));
    }
  }
  void OtherProgramMoves(const Ref<host::Item>& item,
                         const Ref<host::MAPIFolder>& folder) override {
    ResolveItem(item)->Move(folder);
  }

  void ShowFolder(const Ref<host::MAPIFolder>& folder) override {
    host_.active_explorer()->ShowFolder(Own(folder));
  }
  void Select(const std::vector<Ref<host::Item>>& items) override {
    std::vector<Ref<host::memory::MemoryItem>> own;
    // The order of the given items is kept, as the explorer receives them in this order.
    for (const auto& item : items) own.emplace_back(ResolveItem(item));
    host_.active_explorer()->Select(own);
  }
  void CloseExplorer() override { host_.active_explorer()->CloseWindow(); }

  void RenameFolder(const Ref<host::MAPIFolder>& folder, std::string_view name) override {
    Own(folder)->Rename(name);
  }
  void MoveFolder(const Ref<host::MAPIFolder>& folder,
                  const Ref<host::MAPIFolder>& new_parent) override {
    Own(folder)->MoveTo(Own(new_parent));
  }

 private:
  // Gives the host's own folder behind an interface reference, for calls such as Deliver, Rename
  // and MoveTo that only MemoryFolder offers.
  static Ref<MemoryFolder> Own(const Ref<host::MAPIFolder>& folder) {
    return ResolveFolder(folder);
  }

  MemoryHost host_;
  host::memory::StandardFolders folders_;
};

// Drives add-in registration, start, shutdown and clicks on a single MemoryHost. The same host
// serves all runs of one test, so what a run leaves behind is there for the next.
class MemoryAddInDriver : public AddInHostDriver {
 public:
  MemoryAddInDriver() : folders_(host::memory::BuildStandardLayout(host_)) {}

  Ref<host::Application> application() override { return host_.application(); }
  void RegisterAddIn(host::AddInRegistration registration) override {
    host_.RegisterAddIn(std::move(registration));
  }
  void StartUp() override { host_.StartUp(); }
  void ShutDown() override { host_.ShutDown(); }
  // The memory host keeps mailbox, bars and registrations after Quit; the
  // next run only needs its window.
  void NextRun() override {
    // A window still open is kept, so that calling this twice does not open a second one. A new
    // window starts at the Inbox, which is why the layout's folders are kept in folders_.
    if (host_.active_explorer().IsNothing()) host_.OpenExplorer(folders_.inbox);
  }
  void Click(const Ref<host::CommandBarControl>& control) override { host_.Click(control); }

 private:
  // Declared before folders_, because the constructor builds the layout inside this host.
  MemoryHost host_;
  host::memory::StandardFolders folders_;
};

// The parameter carries a factory and not a driver, so each call of it gives a new host with a
// mailbox of its own, and changes made through one driver cannot reach another.
INSTANTIATE_TEST_SUITE_P(Memory, AddInHostContractTest,
                         testing::Values(AddInHostContractParam{
                             "Memory", [] { return std::make_unique<MemoryAddInDriver>(); }}),
                         AddInHostContractName);

INSTANTIATE_TEST_SUITE_P(Memory, HostContractTest,
                         testing::Values(HostContractParam{
                             "Memory", [] { return std::make_unique<MemoryDriver>(); }}),
                         HostContractName);

}  // namespace
}  // namespace qz::test
