// The host contract, run against the Maildir host in both folder layouts,
// over real folders in a temporary directory. The driver plays the mail
// server (a delivery agent writing into new/), the other programs that work
// on the same folders (a copy, a folder renamed or moved) and the user.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "host/maildir/maildir_host.h"
#include "maildir_test_util.h"
#include "support/addin_host_contract_tests.h"
#include "support/host_contract_tests.h"
#include "support/mail_text.h"

namespace qz::test {
namespace {

using host::Ref;
using host::maildir::HostOptions;
using host::maildir::Layout;
using host::maildir::MaildirHost;
using host::maildir::MakeMaildir;
using host::maildir::ReadWhole;
using host::maildir::WriteWhole;

// The message a mail server would store for `message`.
std::string MessageText(const host::memory::MailMessage& message) {
  std::string from = message.sender_address;
  if (!message.sender_name.empty()) from = "\"" + message.sender_name + "\" <" + from + ">";
  if (message.html_body.empty()) {
    std::string text = MailText(message.subject, message.body, from);
    if (message.body.empty()) text.pop_back();  // no body line at all
    return text;
  }
  // The text part comes before the HTML part, as multipart/alternative orders its parts from
  // plainest to richest. A body with a line starting with --b would end its part early, so test
  // messages must not hold one.
  std::string parts = "--b\nContent-Type: text/plain; charset=utf-8\n\n" + message.body +
                      "\n--b\nContent-Type: text/html; charset=utf-8\n\n" + message.html_body +
                      "\n--b--";
  return MailText(message.subject, parts, from,
                  "Content-Type: multipart/alternative; boundary=\"b\"\n");
}

// One store "Personal Folders" over a Maildir holding the standard folders.
class MaildirWorld {
 public:
  // The initializers rely on the order of the members: temp_ is built before root_, which takes
  // its path from it.
  explicit MaildirWorld(Layout layout) : layout_(layout), root_(temp_.File("Maildir")) {
    MakeMaildir(root_);
    // The same four folders in either layout: "Sent Items" is root/Sent Items for kFs and
    // root/.Sent Items for Maildir++.
    for (const char* name : {"Deleted Items", "Sent Items", "Contacts", "Calendar"}) {
      MakeMaildir(root_ + "/" + (layout == Layout::kFs ? "" : ".") + name);
    }
    Open();
  }

  // A new run of the host over the same folders and state file.
  void Open() {
    // The old host goes before the new one is built; assigning the new one straight away would let
    // two hosts work on the same folders and state file for a moment.
    host_.reset();
    HostOptions options;
    options.stores = {{"Personal Folders", root_, layout_}};
    options.state_file = temp_.File("state/command-bars.txt");
    host_ = std::make_unique<MaildirHost>(std::move(options));
    // The watch belongs to the host, so each new run has to start it again. With false, mail
    // already lying in new/ is not announced, only what arrives from here on.
    host_->WatchNewMail(false);
    host_->OpenExplorer(host_->Inbox());
  }

  MaildirHost& host() { return *host_; }
  Layout layout() const { return layout_; }

 private:
  // Declared first and so destroyed last: host_ is gone before the temporary folder it works in.
  test::TempFolder temp_;
  Layout layout_;
  std::string root_;
  std::unique_ptr<MaildirHost> host_;
};

class MaildirDriver : public HostDriver {
 public:
  explicit MaildirDriver(Layout layout) : world_(layout) {}

  Ref<host::Application> application() override { return host().application(); }
  host::Components& components() override { return host().components(); }

  Ref<host::Item> Deliver(const Ref<host::MAPIFolder>& folder,
                          const host::memory::MailMessage& message) override {
    Ref<host::Item> item = DeliverText(folder, MessageText(message));
    // The message arrives unread and its events run inside DeliverText, so handlers of a watched
    // Inbox still see it unread; only then is a read message marked.
    if (!message.unread) item->AsMailItem()->SetUnRead(false);
    return item;
  }
  Ref<host::Item> DeliverReport(const Ref<host::MAPIFolder>& folder,
                                std::string_view subject) override {
    return DeliverText(folder,
                       MailText(subject,
                                "--r\nContent-Type: text/plain\n\nNot delivered.\n--r\n"
                                "Content-Type: message/delivery-status\n\n"
                                "Reporting-MTA: dns; mx.example.com\n--r--",
                                "MAILER-DAEMON@example.com",
                                "Content-Type: multipart/report; report-type=delivery-status; "
                                "boundary=\"r\"\n"));
  }
  // The card is delivered like any message file. What it is read as depends on the folder: a
  // contact in a contacts folder, but not in a mail folder.
  Ref<host::Item> AddContact(const Ref<host::MAPIFolder>& folder,
                             const host::memory::ContactCard& contact) override {
    return DeliverText(folder, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + contact.full_name +
                                   "\r\nEMAIL;TYPE=INTERNET:" + contact.email1_address +
                                   "\r\nEND:VCARD\r\n");
  }
  // Another program copies the message file into the folder's new/.
  void Copy(const Ref<host::Item>& item, const Ref<host::MAPIFolder>& folder) override {
    // Only the text is passed on, so the source file stays where it is and the copy does not take
    // over the flags in its name.
    DeliverText(folder, ReadWhole(host().ItemPath(item)));
  }
  void RaiseNewMail() override { host().application()->NewMail().Raise(); }

  // Another mail program's file work, behind the host's back.
  void OtherProgramAddsFirst(const Ref<host::MAPIFolder>& folder,
                             const host::memory::MailMessage& message) override {
    // Maildir names start with the delivery time in seconds, and this one lies well before that of
    // a message delivered now. S marks it as seen, whatever message.unread says. The name is
    // fixed, so a second call for the same folder would aim at the same file.
    WriteWhole(Dir(folder) + "/cur/1000000000.M1P1.other:2,S", MessageText(message));
  }
  void OtherProgramDeletes(const Ref<host::Item>& item) override {
    ASSERT_EQ(unlink(host().ItemPath(item).c_str()), 0);
  }
  void OtherProgramMoves(const Ref<host::Item>& item,
                         const Ref<host::MAPIFolder>& folder) override {
    std::string from = host().ItemPath(item);
    // The file keeps its whole name, flags included, and lands in cur/: .../cur/m:2,S becomes
    // <folder>/cur/m:2,S.
    std::string to = Dir(folder) + "/cur/" + from.substr(from.rfind('/') + 1);
    ASSERT_EQ(rename(from.c_str(), to.c_str()), 0);
  }

  void ShowFolder(const Ref<host::MAPIFolder>& folder) override { host().ShowFolder(folder); }
  void Select(const std::vector<Ref<host::Item>>& items) override { host().SetSelection(items); }
  void CloseExplorer() override { host().CloseExplorer(); }

  // Another program renames or moves the folder's directory.
  void RenameFolder(const Ref<host::MAPIFolder>& folder, std::string_view name) override {
    std::string from = Dir(folder);
    // Keeps the path up to and including the last separator and replaces what follows. Renaming
    // Old to New turns Maildir/Projects/Old into Maildir/Projects/New for kFs, and
    // Maildir/.Projects.Old into Maildir/.Projects.New for Maildir++.
    std::string to = from.substr(0, from.rfind(world_.layout() == Layout::kFs ? '/' : '.') + 1) +
                     std::string(name);
    ASSERT_EQ(rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
  }
  void MoveFolder(const Ref<host::MAPIFolder>& folder,
                  const Ref<host::MAPIFolder>& new_parent) override {
    std::string from = Dir(folder);
    // Under Maildir++ the tree exists only in the names, so moving .Old below .Projects gives
    // .Projects.Old, still directly in the root; for kFs the directory really goes into
    // Projects/Old.
    std::string leaf = from.substr(from.rfind(world_.layout() == Layout::kFs ? '/' : '.') + 1);
    std::string to = Dir(new_parent) + (world_.layout() == Layout::kFs ? "/" : ".") + leaf;
    ASSERT_EQ(rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
  }

 private:
  MaildirHost& host() { return world_.host(); }
  std::string Dir(const Ref<host::MAPIFolder>& folder) { return host().FolderDirectory(folder); }

  // A delivery agent's work (tmp/, then new/); a watched Inbox then hears
  // of it, as it hears of any other delivery.
  Ref<host::Item> DeliverText(const Ref<host::MAPIFolder>& folder, const std::string& text) {
    Ref<host::Item> item = host().Deliver(folder, text);
    // Processed before returning, so a test can check the events right after the delivery. The
    // returned item is used afterwards, even if its file went from new/ to cur/ meanwhile.
    host().ProcessPendingEvents();
    return item;
  }

  MaildirWorld world_;
};

class MaildirAddInDriver : public AddInHostDriver {
 public:
  MaildirAddInDriver() : world_(Layout::kMaildirPlusPlus) {}

  Ref<host::Application> application() override { return world_.host().application(); }
  void RegisterAddIn(host::AddInRegistration registration) override {
    // The copy is stored before the move in the next line empties the argument.
    registrations_.push_back(registration);
    world_.host().RegisterAddIn(std::move(registration));
  }
  void StartUp() override { world_.host().StartUp(); }
  void ShutDown() override { world_.host().ShutDown(); }
  void NextRun() override {
    // Open() replaces the host, and a new host knows no add-ins, so all are registered again in
    // their first order. StartUp() is left to the caller.
    world_.Open();
    for (const auto& registration : registrations_) world_.host().RegisterAddIn(registration);
  }
  void Click(const Ref<host::CommandBarControl>& control) override { world_.host().Click(control); }

 private:
  MaildirWorld world_;
  std::vector<host::AddInRegistration> registrations_;
};

// Each factory call builds a driver with its own temporary folder, so no two drivers share files.
INSTANTIATE_TEST_SUITE_P(
    Maildir, HostContractTest,
    testing::Values(
        HostContractParam{"MaildirPlusPlus",
                          [] { return std::make_unique<MaildirDriver>(Layout::kMaildirPlusPlus); }},
        HostContractParam{"LayoutFs", [] { return std::make_unique<MaildirDriver>(Layout::kFs); }}),
    HostContractName);

INSTANTIATE_TEST_SUITE_P(Maildir, AddInHostContractTest,
                         testing::Values(AddInHostContractParam{
                             "Maildir", [] { return std::make_unique<MaildirAddInDriver>(); }}),
                         AddInHostContractName);

}  // namespace
}  // namespace qz::test
