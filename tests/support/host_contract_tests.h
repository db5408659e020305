/*
 * Checks a host from the outside: the tests make things happen through the driver, which plays the
 * mail server, the user and other programs, and read the results back through the object model.
 * The fixture builds a new driver before each test, so a test starts from the standard layout and
 * can count on exact positions and totals. Expected errors go through FailureNumber, which gives 0
 * when nothing was raised, so a call that wrongly succeeds shows up as a mismatch. Where hosts may
 * differ, as in folder order or event nesting, the checks accept either behavior.
 */
#ifndef QUENZIL_TESTS_SUPPORT_HOST_CONTRACT_TESTS_H_
#define QUENZIL_TESTS_SUPPORT_HOST_CONTRACT_TESTS_H_

// The host contract tests. Include in exactly one .cc per test program and
// instantiate HostContractTest there (see host_contract.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/components.h"
#include "support/failure_number.h"
#include "support/host_contract.h"

namespace qz::test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST_P(HostContractTest, StandardLayoutIsReachableThroughTheObjectModel) {
  // A host may have further stores; only the first one's name is fixed.
  ASSERT_GE(Stores()->Count(), 1);
  EXPECT_EQ(Stores()->Item(1)->Name(), "Personal Folders");
  host::Ref<host::Folders> folders = Store()->Folders();
  // Stops the test here on a wrong count, because the second loop below reads positions 1 to 5
  // without asking again.
  ASSERT_EQ(folders->Count(), 5);
  // The order is the host's, but stable from one reading to the next.
  std::vector<std::string> names;
  std::vector<std::string> again;
  for (int32_t i = 1; i <= folders->Count(); ++i) names.push_back(folders->Item(i)->Name());
  // Asks for the Folders object anew at each step, so the order has to hold across separate
  // objects and not just within the one read above.
  for (int32_t i = 1; i <= 5; ++i) again.push_back(Store()->Folders()->Item(i)->Name());
  EXPECT_THAT(names,
              UnorderedElementsAre("Inbox", "Deleted Items", "Sent Items", "Contacts", "Calendar"));
  EXPECT_EQ(names, again);
  EXPECT_EQ(Inbox()->DefaultItemType(), host::kMailItemType);
  EXPECT_EQ(Folder("Deleted Items")->DefaultItemType(), host::kMailItemType);
  EXPECT_EQ(Folder("Contacts")->DefaultItemType(), host::kContactItemType);
  EXPECT_EQ(Folder("Calendar")->DefaultItemType(), host::kAppointmentItemType);
  EXPECT_EQ(Inbox()->Items()->Count(), 0);

  EXPECT_EQ(app_->Explorers()->Count(), 1);
  // Folders are compared by EntryID, not by reference, which leaves a host free to hand out a new
  // object for the same folder.
  EXPECT_EQ(app_->ActiveExplorer()->CurrentFolder()->EntryID(), Inbox()->EntryID());
  EXPECT_EQ(app_->ActiveExplorer()->Selection()->Count(), 0);
}

TEST_P(HostContractTest, FolderLookupsFailWithTheHostsNumbers) {
  host::Ref<host::Folders> folders = Store()->Folders();
  // A missing name and a bad position raise different numbers, and a caller can tell the two
  // apart.
  EXPECT_EQ(FailureNumber([&] { folders->Item("No Such Folder"); }), err::kObjectNotFound);
  // By exact name: another spelling is another name.
  EXPECT_EQ(FailureNumber([&] { folders->Item("INBOX"); }), err::kObjectNotFound);
  // Positions start at 1, so with five folders 0 and 6 are the nearest values outside the range.
  EXPECT_EQ(FailureNumber([&] { folders->Item(0); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { folders->Item(folders->Count() + 1); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { Stores()->Item("No Such Store"); }), err::kObjectNotFound);
}

TEST_P(HostContractTest, FoldersAddAppendsAndRefusesAnExistingNameInAnyCase) {
  host::Ref<host::Folders> under_inbox = Inbox()->Folders();
  host::Ref<host::MAPIFolder> junk = under_inbox->Add("Junk Mail");
  EXPECT_EQ(junk->Name(), "Junk Mail");
  EXPECT_EQ(junk->DefaultItemType(), host::kMailItemType);  // the parent's type
  EXPECT_EQ(under_inbox->Count(), 1);
  EXPECT_EQ(Inbox()->Folders()->Item("Junk Mail")->EntryID(), junk->EntryID());

  // Add is stricter than Item about case: looking up "junk mail" would not find "Junk Mail", yet
  // adding it is refused. Code that adds a folder after a failed lookup has to expect this
  // failure.
  for (std::string_view again : {"Junk Mail", "junk mail", "JUNK MAIL"}) {
    EXPECT_EQ(FailureNumber([&] { Inbox()->Folders()->Add(again); }), err::kHostException) << again;
  }
  // The three refused calls left nothing behind.
  EXPECT_EQ(Inbox()->Folders()->Count(), 1);

  // The same name elsewhere in the tree is no clash.
  EXPECT_EQ(Folder("Sent Items")->Folders()->Add("Junk Mail")->Name(), "Junk Mail");
  host::Ref<host::MAPIFolder> second = Inbox()->Folders()->Add("Archive");
  EXPECT_EQ(Inbox()->Folders()->Count(), 2);
  EXPECT_EQ(Inbox()->Folders()->Item("Archive")->EntryID(), second->EntryID());
}

TEST_P(HostContractTest, EntryIdsAreUniqueAndSurviveRenameAndMove) {
  host::Ref<host::MAPIFolder> junk = Inbox()->Folders()->Add("Junk Mail");
  // Copied out before the rename and the move, so the later checks compare against the id from the
  // time of creation.
  const std::string id = junk->EntryID();

  std::set<std::string> ids;
  host::Ref<host::Folders> folders = Store()->Folders();
  for (int32_t i = 1; i <= folders->Count(); ++i) ids.insert(folders->Item(i)->EntryID());
  ids.insert(Store()->EntryID());
  ids.insert(id);
  // Five standard folders, the store itself and the new folder make 7; two that shared an id would
  // collapse in the set and give less.
  EXPECT_EQ(ids.size(), 7u);

  driver_->RenameFolder(junk, "Spam");
  EXPECT_EQ(Inbox()->Folders()->Item("Spam")->EntryID(), id);
  // The old name stops resolving at once; a caller that must find a folder after a rename needs
  // its id.
  EXPECT_EQ(FailureNumber([&] { Inbox()->Folders()->Item("Junk Mail"); }), err::kObjectNotFound);

  driver_->MoveFolder(Inbox()->Folders()->Item("Spam"), Folder("Deleted Items"));
  // The folder left its old parent, so this was a move and not a copy.
  EXPECT_EQ(Inbox()->Folders()->Count(), 0);
  host::Ref<host::MAPIFolder> moved = Folder("Deleted Items")->Folders()->Item("Spam");
  EXPECT_EQ(moved->EntryID(), id);
  EXPECT_EQ(moved->Name(), "Spam");
}

TEST_P(HostContractTest, PositionsCloseUpWhenItemsLeave) {
  host::Ref<host::MAPIFolder> inbox = Inbox();
  for (const char* subject : {"one", "two", "three", "four"}) Deliver(inbox, subject);
  host::Ref<host::Items> items = inbox->Items();  // a view taken before the changes
  ASSERT_EQ(items->Count(), 4);

  // Taking "two" out of one, two, three, four brings "three" down to position 2, and the view
  // taken earlier shows it without being fetched again. A loop that counts upward while moving
  // items would therefore skip one after each move.
  items->Item(2)->Move(Folder("Deleted Items"));
  EXPECT_EQ(items->Count(), 3);
  EXPECT_EQ(items->Item(2)->AsMailItem()->Subject(), "three");

  // Removes "one", now first. It does not turn up in Deleted Items below, where only the moved
  // "two" is found: Remove does not file the item there.
  items->Remove(1);
  EXPECT_THAT(Subjects(inbox), ElementsAre("three", "four"));
  EXPECT_THAT(Subjects(Folder("Deleted Items")), ElementsAre("two"));

  // Emptying from the front, as the emptying run does.
  while (items->Count() > 0) items->Remove(1);
  EXPECT_THAT(Subjects(inbox), IsEmpty());

  // On an emptied folder position 1 is already out of range, for reading and for removing alike.
  EXPECT_EQ(FailureNumber([&] { items->Item(1); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { items->Remove(1); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { Folder("Deleted Items")->Items()->Item(0); }),
            err::kSubscriptOutOfRange);
}

TEST_P(HostContractTest, APassKeepsItsItemsInPlaceWhateverHappensToTheFolder) {
  host::Ref<host::MAPIFolder> inbox = Inbox();
  // Keeps the references so that the driver can later act on particular items, whatever their
  // positions have become.
  std::vector<host::Ref<host::Item>> delivered;
  for (const char* subject : {"one", "two", "three", "four", "five", "six"}) {
    delivered.push_back(Deliver(inbox, subject));
  }
  // The pass fixes its six positions here. Later changes to the folder can make a position
  // unreadable, but they do not renumber it.
  host::Ref<host::ItemsPass> pass = inbox->Items()->Pass();
  ASSERT_EQ(pass->Count(), 6);
  auto subject_at = [&](int32_t position) { return pass->Item(position)->AsMailItem()->Subject(); };
  EXPECT_EQ(subject_at(1), "one");

  // Behind the cursor (at 2) one is deleted and one added in front of all;
  // ahead of it another program moves one away.
  driver_->OtherProgramDeletes(delivered[0]);
  driver_->OtherProgramAddsFirst(inbox, {.subject = "zero"});
  driver_->OtherProgramMoves(delivered[3], Folder("Sent Items"));
  // The folder now lists zero, two, three, five, six, while the pass still counts one to six.
  // Position 5 shows the difference: "six" in the folder, "five" in the pass.
  EXPECT_EQ(subject_at(2), "two");
  EXPECT_EQ(subject_at(3), "three");
  // "four" has left, so its position is refused, not out of range: the slot still exists. A loop
  // over a pass has to handle this number and go on to the next position.
  EXPECT_EQ(FailureNumber([&] { pass->Item(4); }), err::kRefused);
  EXPECT_EQ(subject_at(5), "five");
  // "zero" is first in the folder now, but it does not take over the deleted item's position.
  EXPECT_EQ(FailureNumber([&] { pass->Item(1); }), err::kRefused);

  // The host's own moves shift nothing either.
  pass->Item(2)->Move(Folder("Deleted Items"));
  EXPECT_EQ(FailureNumber([&] { pass->Item(2); }), err::kRefused);
  EXPECT_EQ(subject_at(6), "six");
  // Count stays at the number fixed at the start, although only three of the six are still in the
  // folder, so it is a steady loop bound and not a count of what remains.
  EXPECT_EQ(pass->Count(), 6);
  EXPECT_EQ(FailureNumber([&] { pass->Item(7); }), err::kSubscriptOutOfRange);
  EXPECT_THAT(Subjects(inbox), ElementsAre("zero", "three", "five", "six"));
  EXPECT_THAT(Subjects(Folder("Sent Items")), ElementsAre("four"));
}

TEST_P(HostContractTest, OnlyOnePassOverAFolderAtATime) {
  Deliver(Inbox(), "one");
  host::Ref<host::ItemsPass> first = Inbox()->Items()->Pass();
  // The second attempt comes through a different Items object and is still refused, so the limit
  // belongs to the folder.
  EXPECT_EQ(FailureNumber([&] { Inbox()->Items()->Pass(); }), err::kHostException);
  // Other folders are free.
  EXPECT_EQ(Folder("Sent Items")->Items()->Pass()->Count(), 0);
  // Dropping the last reference ends the pass. While one is held, the next line would fail as the
  // attempt above did.
  first = nullptr;
  EXPECT_EQ(Inbox()->Items()->Pass()->Count(), 1);
}

TEST_P(HostContractTest, MailItemsCarryTheirTextsAndReadState) {
  driver_->Deliver(Inbox(), {.subject = "Quarterly figures",
                             .body = "Plain body",
                             .html_body = "<p>Plain body</p>",
                             .sender_address = "ann@example.com",
                             .sender_name = "Ann Example",
                             .unread = true});
  host::Ref<host::MailItem> mail = Inbox()->Items()->Item(1)->AsMailItem();
  EXPECT_EQ(mail->Subject(), "Quarterly figures");
  EXPECT_EQ(mail->Body(), "Plain body");
  EXPECT_EQ(mail->HTMLBody(), "<p>Plain body</p>");
  EXPECT_TRUE(mail->UnRead());
  mail->SetUnRead(false);
  // Looks the item up again, so the change must have reached the folder's item and not just the
  // object it was set on.
  EXPECT_FALSE(Inbox()->Items()->Item(1)->AsMailItem()->UnRead());

  // A message with no fields set gives empty texts, not failures.
  driver_->Deliver(Inbox(), {});
  host::Ref<host::MailItem> empty = Inbox()->Items()->Item(2)->AsMailItem();
  EXPECT_EQ(empty->Subject(), "");
  EXPECT_EQ(empty->Body(), "");
  EXPECT_EQ(empty->HTMLBody(), "");
}

TEST_P(HostContractTest, ItemsOfAnotherKindAreNoMailItems) {
  host::Ref<host::Item> report = driver_->DeliverReport(Inbox(), "Undeliverable: hello");
  host::Ref<host::Item> contact =
      driver_->AddContact(Folder("Contacts"), {"Ann Example", "ann@example.com"});
  EXPECT_EQ(report->Kind(), host::ItemKind::kOther);
  EXPECT_EQ(contact->Kind(), host::ItemKind::kContact);
  EXPECT_EQ(FailureNumber([&] { Inbox()->Items()->Item(1)->AsMailItem(); }), err::kTypeMismatch);
  EXPECT_EQ(FailureNumber([&] { contact->AsMailItem(); }), err::kTypeMismatch);
  // The delivery inside this call also leaves "mail" in the Inbox, second after the report, and
  // the last check of the test depends on it.
  EXPECT_EQ(FailureNumber([&] { Deliver(Inbox(), "mail")->AsContactItem(); }), err::kTypeMismatch);

  // Move by name works for items of any kind.
  Inbox()->Items()->Item(1)->Move(Folder("Deleted Items"));
  EXPECT_THAT(Subjects(Folder("Deleted Items")), ElementsAre("<other>"));
  EXPECT_THAT(Subjects(Inbox()), ElementsAre("mail"));
}

TEST_P(HostContractTest, ItemAddIsRaisedForEveryItemThatLandsAfterItIsCounted) {
  host::Ref<host::Items> inbox_items = Inbox()->Items();
  std::vector<std::string> seen;
  host::Subscription sub = inbox_items->ItemAdd().Subscribe([&](host::Ref<host::Item> item) {
    // The handler also receives reports, on which AsMailItem would raise a type mismatch, so the
    // kind is checked first.
    std::string subject =
        item->Kind() == host::ItemKind::kMail ? item->AsMailItem()->Subject() : "<other>";
    // The item is in the collection when the event comes.
    seen.push_back(subject + " #" + std::to_string(Inbox()->Items()->Count()));
  });

  Deliver(Inbox(), "delivered");
  host::Ref<host::Item> elsewhere = Deliver(Folder("Sent Items"), "moved in");
  elsewhere->Move(Inbox());
  // The original stays in Sent Items and only the copy is announced in the Inbox. That is why
  // "copied in" is still listed there at the end while "moved in" is gone.
  driver_->Copy(Deliver(Folder("Sent Items"), "copied in"), Inbox());
  driver_->DeliverReport(Inbox(), "report");
  Deliver(Folder("Deleted Items"), "not here");

  EXPECT_THAT(seen, ElementsAre("delivered #1", "moved in #2", "copied in #3", "<other> #4"));
  EXPECT_THAT(Subjects(Folder("Sent Items")), ElementsAre("copied in"));
}

TEST_P(HostContractTest, EveryItemsObjectOfAFolderHearsItsArrivals) {
  int heard_first = 0;
  int heard_second = 0;
  // The Items object is a temporary that the test does not hold on to, so the subscription has to
  // keep working without it.
  host::Subscription first =
      Inbox()->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) { ++heard_first; });
  host::Subscription second =
      Inbox()->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) { ++heard_second; });
  Deliver(Inbox(), "a");
  Deliver(Folder("Sent Items"), "b")->Move(Inbox());
  // One delivery and one move into the folder make two arrivals, and both subscribers hear both.
  EXPECT_EQ(heard_first, 2);
  EXPECT_EQ(heard_second, 2);
}

// Whether the second event nests inside the first handler or follows it is
// the host's choice; that it comes, once, is not.
TEST_P(HostContractTest, DeliveryInsideAnItemAddHandlerIsAnnouncedToo) {
  std::vector<std::string> log;
  host::Subscription sub = Inbox()->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item> item) {
    std::string subject = item->AsMailItem()->Subject();
    log.push_back("begin " + subject);
    // Only "first" triggers another delivery; without the condition, the handler would set itself
    // off again with each arrival.
    if (subject == "first") Deliver(Inbox(), "second");
    log.push_back("end " + subject);
  });
  Deliver(Inbox(), "first");
  // Accepts the nested order (begin first, begin second, end second, end first) as well as the
  // queued one (begin first, end first, begin second, end second). The next line pins the one
  // thing common to both.
  EXPECT_THAT(log, UnorderedElementsAre("begin first", "begin second", "end second", "end first"));
  EXPECT_EQ(log.front(), "begin first");
  EXPECT_THAT(Subjects(Inbox()), ElementsAre("first", "second"));
}

TEST_P(HostContractTest, DestroyingTheSubscriptionEndsTheEvents) {
  int added = 0;
  int new_mail = 0;
  {
    host::Subscription a =
        Inbox()->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) { ++added; });
    host::Subscription b = app_->NewMail().Subscribe([&] { ++new_mail; });
    // A host may announce the delivery with NewMail too (a real one does).
    Deliver(Inbox(), "heard");
    // Either 0 or 1 depending on the host, so the explicit event is measured as one more than this
    // value.
    const int after_delivery = new_mail;
    EXPECT_LE(after_delivery, 1);
    driver_->RaiseNewMail();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(new_mail, after_delivery + 1);
  }
  // Both subscriptions ended with the block above. The counters outlive it, so a late event would
  // be counted and noticed.
  const int heard = new_mail;
  Deliver(Inbox(), "unheard");
  driver_->RaiseNewMail();
  EXPECT_EQ(added, 1);
  EXPECT_EQ(new_mail, heard);

  host::Subscription c = app_->NewMail().Subscribe([&] { ++new_mail; });
  // Reset ends the events while the subscription object itself is still in scope.
  c.Reset();
  driver_->RaiseNewMail();
  EXPECT_EQ(new_mail, heard);
}

TEST_P(HostContractTest, EmptyReferencesFailWith91) {
  host::Ref<host::MAPIFolder> nothing;
  EXPECT_EQ(FailureNumber([&] { nothing->Name(); }), err::kObjectRequired);
  // The message is delivered before the move fails, and the next check finds it still in the
  // Inbox: a failed move leaves the item where it was.
  EXPECT_EQ(FailureNumber([&] { Deliver(Inbox(), "stays")->Move(nothing); }), err::kObjectRequired);
  EXPECT_THAT(Subjects(Inbox()), ElementsAre("stays"));
  EXPECT_EQ(FailureNumber([&] { host::Ref<host::Explorer>()->CurrentFolder(); }),
            err::kObjectRequired);
}

TEST_P(HostContractTest, SelectionIsReadAfreshAndLosesItemsThatLeave) {
  std::vector<host::Ref<host::Item>> items;
  for (const char* subject : {"a", "b", "c", "d"}) items.push_back(Deliver(Inbox(), subject));
  driver_->Select({items[0], items[1], items[2]});
  // This one Selection object is kept through the changes below and has to follow them without
  // being fetched again.
  host::Ref<host::Selection> selection = app_->ActiveExplorer()->Selection();
  ASSERT_EQ(selection->Count(), 3);

  // The ban command's pattern: take the first selected item, move it, and
  // find the next one in first place.
  selection->Item(1)->Move(Folder("Deleted Items"));
  EXPECT_EQ(selection->Count(), 2);
  EXPECT_EQ(selection->Item(1)->AsMailItem()->Subject(), "b");
  EXPECT_THAT(SelectedSubjects(), ElementsAre("b", "c"));

  // The Inbox holds b, c, d at this point. Removing an item drops it from the selection just as
  // moving it does, and "d" does not move up to fill the gap, since it was not selected.
  Inbox()->Items()->Remove(1);  // "b", now first in the folder
  EXPECT_THAT(SelectedSubjects(), ElementsAre("c"));
  EXPECT_EQ(FailureNumber([&] { selection->Item(2); }), err::kSubscriptOutOfRange);

  // An item that left does not come back into the selection with it.
  Folder("Deleted Items")->Items()->Item(1)->Move(Inbox());
  EXPECT_THAT(SelectedSubjects(), ElementsAre("c"));
}

TEST_P(HostContractTest, ShowingAnotherFolderRaisesFolderSwitchAndEmptiesTheSelection) {
  host::Ref<host::Item> a = Deliver(Inbox(), "a");
  // Selects something first, so that the empty selection at the end is the result of the switch.
  driver_->Select({a});
  host::Ref<host::Explorer> explorer = app_->ActiveExplorer();
  std::vector<std::string> switched_to;
  // Reads the current folder inside the handler, so the new folder must already be in place when
  // the event is raised.
  host::Subscription sub = explorer->FolderSwitch().Subscribe(
      [&] { switched_to.push_back(explorer->CurrentFolder()->Name()); });

  driver_->ShowFolder(Folder("Calendar"));
  driver_->ShowFolder(Inbox());
  EXPECT_THAT(switched_to, ElementsAre("Calendar", "Inbox"));
  EXPECT_EQ(explorer->CurrentFolder()->EntryID(), Inbox()->EntryID());
  // The Inbox is shown again and "a" is still in it, but the earlier selection does not return.
  EXPECT_EQ(explorer->Selection()->Count(), 0);
}

TEST_P(HostContractTest, ClosingTheLastExplorerLeavesNoActiveExplorer) {
  host::Ref<host::Explorer> explorer = app_->ActiveExplorer();
  int closed = 0;
  host::Subscription sub = explorer->Close().Subscribe([&] { ++closed; });
  driver_->CloseExplorer();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(app_->Explorers()->Count(), 0);
  // Asking for the active explorer without a window gives an empty reference and raises nothing;
  // the failure comes only when that reference is used, as on the next line. Callers should test
  // IsNothing first.
  EXPECT_TRUE(app_->ActiveExplorer().IsNothing());
  EXPECT_EQ(FailureNumber([&] { app_->ActiveExplorer()->CommandBars(); }), err::kObjectRequired);

  // Mail still arrives and is announced without a window.
  int added = 0;
  host::Subscription items =
      Inbox()->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) { ++added; });
  Deliver(Inbox(), "after close");
  EXPECT_EQ(added, 1);
}

TEST_P(HostContractTest, WrappersReadTheSenderAndTheContactsAddress) {
  host::Ref<host::Item> item = driver_->Deliver(
      Inbox(), {.subject = "hi", .sender_address = "ann@example.com", .sender_name = "Ann"});
  host::Ref<host::MailItemWrapper> wrapper = driver_->components().CreateMailItemWrapper();
  wrapper->SetItem(item->AsMailItem());
  EXPECT_EQ(wrapper->GetProperty(host::kPrSenderEmailAddress), "ann@example.com");
  EXPECT_EQ(wrapper->SenderName(), "Ann");

  // The same wrapper, given another item, stands for that one.
  wrapper->SetItem(Deliver(Inbox(), "anonymous")->AsMailItem());
  // The address of the item set before must not linger: a message without a sender reads as empty.
  EXPECT_EQ(wrapper->GetProperty(host::kPrSenderEmailAddress), "");
  // Without a display name, the sender is shown by address.
  wrapper->SetItem(
      driver_->Deliver(Inbox(), {.subject = "bare", .sender_address = "bob@example.com"})
          ->AsMailItem());
  EXPECT_EQ(wrapper->SenderName(), "bob@example.com");

  host::Ref<host::Item> contact =
      driver_->AddContact(Folder("Contacts"), {"Bob Example", "bob@example.com"});
  host::Ref<host::ContactItemWrapper> contacts = driver_->components().CreateContactItemWrapper();
  contacts->SetItem(contact);
  EXPECT_EQ(contacts->Email1Address(), "bob@example.com");
  // SetItem accepts a mail item here without failing; the mismatch is raised only when the address
  // is read.
  contacts->SetItem(item);
  EXPECT_EQ(FailureNumber([&] { contacts->Email1Address(); }), err::kTypeMismatch);
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_HOST_CONTRACT_TESTS_H_
