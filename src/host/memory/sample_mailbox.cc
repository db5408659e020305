/*
 * Fills an in-memory host with a ready-made mailbox: a store with its folders, and fixed lists of
 * messages and contacts to put into folders the caller chooses. Building the layout and filling it
 * are separate steps, so a caller may keep the folders empty or deliver into some other folder.
 * Each list is built once and shared by const reference, and the two filling functions walk them
 * in list order. The spam verdict stays in the message list and is not delivered with the message,
 * so a caller matches the two by position.
 */
#include "host/memory/sample_mailbox.h"

namespace qz::host::memory {

// Works from the top down, because each folder is made through the reference to its parent. It
// does not look for a store of the same name before adding one.
StandardFolders BuildStandardLayout(MemoryHost& host, const StandardLayoutOptions& options) {
  StandardFolders f;
  f.store = host.AddStore(kStandardStoreName);
  // The order of these five calls is part of the contract: with positions counted from 1, the
  // Inbox is folder 1 of the store and the Calendar folder 5.
  f.inbox = f.store->AddFolder("Inbox", kMailItemType);
  f.deleted_items = f.store->AddFolder("Deleted Items", kMailItemType);
  f.sent_items = f.store->AddFolder("Sent Items", kMailItemType);
  f.contacts = f.store->AddFolder("Contacts", kContactItemType);
  f.calendar = f.store->AddFolder("Calendar", kAppointmentItemType);
  // Goes under the Inbox and not under the store, so the five positions above are the same with or
  // without it.
  if (options.junk_mail_folder) f.junk_mail = f.inbox->AddFolder("Junk Mail", kMailItemType);
  // Needs f.inbox, so it must follow the Inbox's creation. With the option off, f.explorer stays
  // Nothing, and calling through it fails with err::kObjectRequired.
  if (options.explorer) f.explorer = host.OpenExplorer(f.inbox);
  return f;
}

// Wanted mail and spam alternate, wanted mail first: at index i, counted from 0, spam is true
// exactly when i is odd. The first four entries therefore hold two of each.
const std::vector<SampleMessage>& SampleMessages() {
  // Built on the first call and kept until the program ends, so references to the list and its
  // entries stay valid. Two entries set html_body, the casino and the bookshop ones; a field left
  // out of an initializer keeps its default.
  static const std::vector<SampleMessage> messages = {
      {{.subject = "Minutes of Tuesday's planning meeting",
        .body = "Hi all,\r\nattached are the minutes. The next meeting is on the 14th in room "
                "B2.\r\nRegards,\r\nMarta",
        .sender_address = "marta.kovac@northwind.example",
        .sender_name = "Marta Kovac"},
       false},
      {{.subject = "WIN BIG at Golden Palace Casino - $500 free bonus",
        .body = "Play online casino games now! Claim your $500 free bonus, no deposit needed. "
                "Click here to play slots and blackjack tonight.",
        .html_body = "<html><body><h1>WIN BIG</h1><p>Play online <b>casino</b> games now! "
                     "<a href=\"http://casino.example/\">Click here</a></p></body></html>",
        .sender_address = "promo@golden-palace.example",
        .sender_name = "Golden Palace"},
       true},
      {{.subject = "Lunch on Friday?",
        .body = "Are you free for lunch on Friday? The new Thai place opened next to the "
                "station.\r\n-- Tom",
        .sender_address = "tom.baker@example.org",
        .sender_name = "Tom Baker"},
       false},
      {{.subject = "Make money fast working from home!!!",
        .body = "Earn $5000 a week from home. This is not a scam! Be your own boss, no "
                "experience required. Make money fast, act now, limited time offer.",
        .sender_address = "opportunity@cash-now.example",
        .sender_name = "Financial Freedom"},
       true},
      {{.subject = "Your order 40-1187 has shipped",
        .body = "Good news: your order of 2 items has shipped and should arrive on Thursday. "
                "Track your parcel in your account.",
        .html_body = "<html><body><p>Good news: your order of 2 items has shipped.</p>"
                     "</body></html>",
        .sender_address = "orders@bookshop.example",
        .sender_name = "The Bookshop"},
       false},
      {{.subject = "FREE iPhone - you have been selected",
        .body = "Congratulations! You have been selected to receive a FREE gift. Claim your "
                "free iPhone today, just pay shipping. Free products for our winners.",
        .sender_address = "winner@prize-center.example",
        .sender_name = "Prize Center"},
       true},
      {{.subject = "Re: budget spreadsheet",
        .body = "Thanks, the numbers look right to me. I changed the travel line to 1,200.\r\n"
                "> Could you check the attached budget?\r\nPriya",
        .sender_address = "priya.shah@northwind.example",
        .sender_name = "Priya Shah"},
       false},
      {{.subject = "Consolidate your credit card debt today",
        .body = "Eliminate your debt! Lower your interest rates and consolidate all your credit "
                "cards into one low payment. Bad credit OK. Apply now.",
        .sender_address = "offers@debt-relief.example",
        .sender_name = "Debt Relief Center"},
       true},
      {{.subject = "Photos from the weekend",
        .body = "Here are the photos from the lake. The kids loved it. Call me when you are "
                "back.\r\nLove, Mum",
        .sender_address = "helen.wright@example.net",
        .sender_name = "Helen Wright"},
       false},
      {{.subject = "Lose 20 pounds in 2 weeks - doctors hate this",
        .body = "Miracle weight loss pills! Lose weight fast without diet or exercise. Order "
                "your herbal supplement now, 100% satisfaction guaranteed.",
        .sender_address = "health@miracle-pills.example",
        .sender_name = "Natural Health"},
       true},
      {{.subject = "Your statement is ready",
        .body = "Your monthly statement for the account ending 4471 is now available in "
                "online banking. We will never ask for your password by e-mail.",
        .sender_address = "statements@bank.example",
        .sender_name = "Example Bank"},
       false},
      {{.subject = "Hot singles in your area want to meet you",
        .body = "Adults only: meet hot singles tonight. Free membership for a limited time, "
                "click here to see the photos. Must be 18 or over.",
        .sender_address = "noreply@meet-singles.example",
        .sender_name = "Dating Club"},
       true},
  };
  return messages;
}

// Names and addresses match the senders at indexes 0, 2, 6 and 8 of SampleMessages letter for
// letter, so change them together. The shop and the bank send wanted mail without having a card
// here.
const std::vector<ContactCard>& SampleContacts() {
  static const std::vector<ContactCard> contacts = {
      {.full_name = "Marta Kovac", .email1_address = "marta.kovac@northwind.example"},
      {.full_name = "Tom Baker", .email1_address = "tom.baker@example.org"},
      {.full_name = "Priya Shah", .email1_address = "priya.shah@northwind.example"},
      {.full_name = "Helen Wright", .email1_address = "helen.wright@example.net"},
  };
  return contacts;
}

// Entry i of the result belongs to SampleMessages()[i], which is how a caller finds the verdict
// for a delivered item. Every call delivers the whole list again. If a delivery throws, the
// messages delivered before it are not taken back.
std::vector<Ref<MemoryItem>> DeliverSampleMessages(const Ref<MemoryFolder>& folder) {
  std::vector<Ref<MemoryItem>> items;
  for (const SampleMessage& sample : SampleMessages()) {
    // Only the message is handed over, without sample.spam. A folder that is Nothing fails here,
    // on the first message.
    items.push_back(folder->Deliver(sample.message));
  }
  return items;
}

// Does not check for cards already in the folder, so a second call adds the whole list once more.
void AddSampleContacts(const Ref<MemoryFolder>& folder) {
  for (const ContactCard& contact : SampleContacts()) folder->AddContact(contact);
}

}  // namespace qz::host::memory
