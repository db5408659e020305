#ifndef QUENZIL_HOST_MEMORY_SAMPLE_MAILBOX_H_
#define QUENZIL_HOST_MEMORY_SAMPLE_MAILBOX_H_

#include <string>
#include <vector>

#include "host/memory/memory_host.h"

// The standard mailbox that tests and demos start from, and a set of
// plausible messages to fill it with.
namespace qz::host::memory {

inline constexpr std::string_view kStandardStoreName = "Personal Folders";

struct StandardLayoutOptions {
  // Also a "Junk Mail" folder under the Inbox (the add-in makes it itself
  // at start-up; engine tests that skip start-up want it ready).
  bool junk_mail_folder = false;
  // Open an explorer window showing the Inbox.
  bool explorer = true;
};

// The folders of the standard layout. junk_mail and explorer are Nothing
// when not asked for.
struct StandardFolders {
  Ref<MemoryFolder> store;          // "Personal Folders", the first top-level folder
  Ref<MemoryFolder> inbox;          // "Inbox", mail
  Ref<MemoryFolder> deleted_items;  // "Deleted Items", mail
  Ref<MemoryFolder> sent_items;     // "Sent Items", mail
  Ref<MemoryFolder> contacts;       // "Contacts", kContactItemType
  Ref<MemoryFolder> calendar;       // "Calendar", kAppointmentItemType
  Ref<MemoryFolder> junk_mail;      // "Inbox/Junk Mail", mail
  Ref<MemoryExplorer> explorer;     // showing the Inbox, the active explorer
};

// Adds the store "Personal Folders" with "Inbox", "Deleted Items", "Sent
// Items", "Contacts" and "Calendar" (in that order) to `host`, and opens the
// explorer. The folders are empty.
StandardFolders BuildStandardLayout(MemoryHost& host, const StandardLayoutOptions& options = {});

struct SampleMessage {
  MailMessage message;
  bool spam;  // what a reader would call it
};

// A dozen messages of an ordinary week: mail from colleagues, friends,
// a shop and a bank, and the kinds of junk that arrive among them (casino,
// money-making, free products, debt, health, adult hints).
const std::vector<SampleMessage>& SampleMessages();
// A few contacts, some of whom wrote sample messages.
const std::vector<ContactCard>& SampleContacts();

// Delivers every sample message to `folder` in order (raising ItemAdd for
// each) and returns the items.
std::vector<Ref<MemoryItem>> DeliverSampleMessages(const Ref<MemoryFolder>& folder);
// Adds the sample contacts to `folder`.
void AddSampleContacts(const Ref<MemoryFolder>& folder);

}  // namespace qz::host::memory

#endif  // QUENZIL_HOST_MEMORY_SAMPLE_MAILBOX_H_
