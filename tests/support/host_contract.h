#ifndef QUENZIL_TESTS_SUPPORT_HOST_CONTRACT_H_
#define QUENZIL_TESTS_SUPPORT_HOST_CONTRACT_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/components.h"
#include "host/memory/mailbox.h"
#include "host/object_model.h"

// The contract every host keeps, as one test suite that runs against any of
// them. A host takes part with a HostDriver (the test's hands: what the mail
// server and the user do) and a factory:
//
//   // in exactly one .cc of the test program:
//   #include "support/host_contract_tests.h"
//   INSTANTIATE_TEST_SUITE_P(Maildir, HostContractTest,
//       testing::Values(qz::test::HostContractParam{
//           "Maildir", [] { return std::make_unique<MaildirDriver>(); }}),
//       qz::test::HostContractName);
//
// The tests themselves live in host_contract_tests.h, so that the program
// that instantiates them also compiles them (a test defined in a library
// would be dropped by the linker).
namespace qz::test {

// A fresh host holding the standard layout: the first top-level folder is
// "Personal Folders" with, in this order, "Inbox", "Deleted Items", "Sent
// Items" (mail folders), "Contacts" (DefaultItemType kContactItemType) and
// "Calendar" (kAppointmentItemType), all empty; one explorer window is open
// and active, showing the Inbox, with nothing selected.
//
// Every action completes before it returns: a delivery has raised ItemAdd,
// a folder switch has raised FolderSwitch, and so on.
class HostDriver {
 public:
  virtual ~HostDriver() = default;

  // The application object as an add-in receives it.
  virtual host::Ref<host::Application> application() = 0;
  virtual host::Components& components() = 0;

  // The mail server delivers a message into `folder`: it lands at the end
  // and the folder's ItemAdd is raised (the tests listen for deliveries on
  // the Inbox only, so a host that announces deliveries only there still
  // keeps the contract). Returns the new item.
  virtual host::Ref<host::Item> Deliver(const host::Ref<host::MAPIFolder>& folder,
                                        const host::memory::MailMessage& message) = 0;
  // An item of another kind (a delivery report) lands in `folder`.
  virtual host::Ref<host::Item> DeliverReport(const host::Ref<host::MAPIFolder>& folder,
                                              std::string_view subject) = 0;
  // A contact lands in `folder`.
  virtual host::Ref<host::Item> AddContact(const host::Ref<host::MAPIFolder>& folder,
                                           const host::memory::ContactCard& contact) = 0;
  // The user copies `item` into `folder`; the copy lands at the end.
  virtual void Copy(const host::Ref<host::Item>& item,
                    const host::Ref<host::MAPIFolder>& folder) = 0;
  // The application's NewMail event.
  virtual void RaiseNewMail() = 0;

  // Another program working on the same mail store. It adds a message that
  // `folder` lists before all others (ItemAdd may or may not be raised for
  // it), deletes `item`, or moves `item` into `folder`.
  virtual void OtherProgramAddsFirst(const host::Ref<host::MAPIFolder>& folder,
                                     const host::memory::MailMessage& message) = 0;
  virtual void OtherProgramDeletes(const host::Ref<host::Item>& item) = 0;
  virtual void OtherProgramMoves(const host::Ref<host::Item>& item,
                                 const host::Ref<host::MAPIFolder>& folder) = 0;

  // The user, in the active explorer window.
  virtual void ShowFolder(const host::Ref<host::MAPIFolder>& folder) = 0;
  virtual void Select(const std::vector<host::Ref<host::Item>>& items) = 0;
  virtual void CloseExplorer() = 0;

  // The user's folder work.
  virtual void RenameFolder(const host::Ref<host::MAPIFolder>& folder, std::string_view name) = 0;
  virtual void MoveFolder(const host::Ref<host::MAPIFolder>& folder,
                          const host::Ref<host::MAPIFolder>& new_parent) = 0;
};

struct HostContractParam {
  std::string name;
  std::function<std::unique_ptr<HostDriver>()> make;
};

inline void PrintTo(const HostContractParam& param, std::ostream* os) { *os << param.name; }

inline std::string HostContractName(const testing::TestParamInfo<HostContractParam>& info) {
  return info.param.name;
}

class HostContractTest : public testing::TestWithParam<HostContractParam> {
 protected:
  void SetUp() override {
    driver_ = GetParam().make();
    app_ = driver_->application();
  }

  host::Ref<host::Folders> Stores() { return app_->Session()->Folders(); }
  host::Ref<host::MAPIFolder> Store() { return Stores()->Item("Personal Folders"); }
  // A folder of the store, by name.
  host::Ref<host::MAPIFolder> Folder(std::string_view name) {
    return Store()->Folders()->Item(name);
  }
  host::Ref<host::MAPIFolder> Inbox() { return Folder("Inbox"); }

  host::Ref<host::Item> Deliver(const host::Ref<host::MAPIFolder>& folder, std::string subject,
                                std::string sender = "") {
    return driver_->Deliver(folder, {.subject = std::move(subject), .sender_address = sender});
  }

  // The subjects of a folder's items in position order (each read as a
  // mail item; other kinds show as "<other>").
  std::vector<std::string> Subjects(const host::Ref<host::MAPIFolder>& folder) {
    std::vector<std::string> subjects;
    host::Ref<host::Items> items = folder->Items();
    for (int32_t i = 1; i <= items->Count(); ++i) {
      host::Ref<host::Item> item = items->Item(i);
      subjects.push_back(item->Kind() == host::ItemKind::kMail ? item->AsMailItem()->Subject()
                                                               : "<other>");
    }
    return subjects;
  }

  std::vector<std::string> SelectedSubjects() {
    std::vector<std::string> subjects;
    host::Ref<host::Selection> selection = app_->ActiveExplorer()->Selection();
    for (int32_t i = 1; i <= selection->Count(); ++i) {
      subjects.push_back(selection->Item(i)->AsMailItem()->Subject());
    }
    return subjects;
  }

  std::unique_ptr<HostDriver> driver_;
  host::Ref<host::Application> app_;
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_HOST_CONTRACT_H_
