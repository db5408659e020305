#ifndef QUENZIL_TESTS_SUPPORT_STANDARD_MAILBOX_H_
#define QUENZIL_TESTS_SUPPORT_STANDARD_MAILBOX_H_

#include <string>

#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"

// The standard test mailbox: an in-memory host with the store "Personal
// Folders" holding "Inbox", "Deleted Items", "Sent Items", "Contacts"
// (contact items) and "Calendar" (not mail), and one explorer showing the
// Inbox. All folders start empty.
//
//   qz::test::StandardMailbox mb;
//   auto item = qz::test::AddMail(mb.inbox, "Hello", "Body", "ann@example.com", "Ann");
//   mb.explorer->Select({item});
namespace qz::test {

using host::Ref;
using host::memory::MailMessage;
using host::memory::MemoryExplorer;
using host::memory::MemoryFolder;
using host::memory::MemoryHost;
using host::memory::MemoryItem;
using host::memory::StandardLayoutOptions;

namespace internal {
struct HostHolder {
  MemoryHost host;
};
}  // namespace internal

// The host comes first, so it outlives the references to its folders.
struct StandardMailbox : internal::HostHolder, host::memory::StandardFolders {
  explicit StandardMailbox(const StandardLayoutOptions& options = {})
      : StandardFolders(host::memory::BuildStandardLayout(host, options)) {}
};

// Delivers a mail item to `folder` (raising its ItemAdd).
inline Ref<MemoryItem> AddMail(const Ref<MemoryFolder>& folder, std::string subject,
                               std::string body = "", std::string sender_address = "",
                               std::string sender_name = "", std::string html_body = "") {
  return folder->Deliver({.subject = std::move(subject),
                          .body = std::move(body),
                          .html_body = std::move(html_body),
                          .sender_address = std::move(sender_address),
                          .sender_name = std::move(sender_name)});
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_STANDARD_MAILBOX_H_
