// What the in-memory host does beyond the shared contract: fault injection,
// forwarding wrappers handed out through Decorators, folder deletion and the
// test-side actions.

#include "host/memory/memory_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/memory/forwarding.h"
#include "host/memory/sample_mailbox.h"
#include "support/failure_number.h"
#include "support/standard_mailbox.h"

namespace qz::test {
namespace {

using host::memory::Op;
using ::testing::ElementsAre;

// Lists the subjects in folder order. It reads the stored messages and not the mail interface, so
// planned read failures and decorators do not change what it reports.
std::vector<std::string> Subjects(const Ref<MemoryFolder>& folder) {
  std::vector<std::string> subjects;
  for (const Ref<MemoryItem>& item : folder->items()) subjects.push_back(item->message().subject);
  return subjects;
}

TEST(MemoryHostFaults, RefusedReadsFailWith287AndTheOtherItemsStayReadable) {
  StandardMailbox mb;
  Ref<MemoryItem> refused = AddMail(mb.inbox, "secret", "body", "ann@example.com", "Ann", "<p/>");
  Ref<MemoryItem> fine = AddMail(mb.inbox, "open", "body", "bob@example.com", "Bob");
  // The refusal is set on this one item, so the other item in the same folder is untouched by it.
  refused->faults().RefuseReads();

  Ref<host::MailItem> mail = mb.inbox->Items()->Item(1)->AsMailItem();
  // The wrapper is a second way to the same item and must be refused as well, both by property and
  // by named member.
  Ref<host::MailItemWrapper> wrapper = mb.host.components().CreateMailItemWrapper();
  wrapper->SetItem(mail);
  EXPECT_EQ(FailureNumber([&] { mail->Subject(); }), err::kRefused);
  EXPECT_EQ(FailureNumber([&] { mail->Body(); }), err::kRefused);
  EXPECT_EQ(FailureNumber([&] { mail->HTMLBody(); }), err::kRefused);
  EXPECT_EQ(FailureNumber([&] { wrapper->GetProperty(host::kPrSenderEmailAddress); }),
            err::kRefused);
  EXPECT_EQ(FailureNumber([&] { wrapper->SenderName(); }), err::kRefused);
  // What is not a read still works: the item can be marked and moved.
  mail->SetUnRead(false);
  // Checked on the stored message, because reads through the mail interface are still refused.
  EXPECT_FALSE(refused->message().unread);

  // The same wrapper works again once it holds another item: the refusal belongs to the item and
  // leaves nothing behind in the wrapper.
  wrapper->SetItem(fine);
  EXPECT_EQ(wrapper->GetProperty(host::kPrSenderEmailAddress), "bob@example.com");
  EXPECT_EQ(fine->Subject(), "open");
}

TEST(MemoryHostFaults, APlannedFailureCanBeLimitedAndHealed) {
  StandardMailbox mb;
  AddMail(mb.inbox, "a");
  // The last argument limits the failure to two calls, so the first two Item(1) calls fail and the
  // third succeeds.
  mb.inbox->faults().Fail(Op::kItemsItem, err::kHostException, 2);
  Ref<host::Items> items = mb.inbox->Items();
  EXPECT_EQ(FailureNumber([&] { items->Item(1); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { items->Item(1); }), err::kHostException);
  EXPECT_EQ(items->Item(1)->AsMailItem()->Subject(), "a");

  // Without a number and a limit, the call fails with kHostException every time until Heal is
  // called for that operation.
  mb.inbox->faults().Fail(Op::kItemsCount);
  EXPECT_EQ(FailureNumber([&] { items->Count(); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { items->Count(); }), err::kHostException);
  // The collection fetched earlier recovers too, as the plan is kept with the folder and looked up
  // at each call.
  mb.inbox->faults().Heal(Op::kItemsCount);
  EXPECT_EQ(items->Count(), 1);
}

TEST(MemoryHostFaults, AMailItemCanBeMadeToRefuseBeingOne) {
  StandardMailbox mb;
  Ref<MemoryItem> item = AddMail(mb.inbox, "looks like mail");
  item->faults().Fail(Op::kAsMailItem, err::kTypeMismatch);
  // Kind still says mail while the conversion fails, so code that has checked the kind must still
  // be ready for AsMailItem to fail.
  EXPECT_EQ(item->Kind(), host::ItemKind::kMail);
  EXPECT_EQ(FailureNumber([&] { mb.inbox->Items()->Item(1)->AsMailItem(); }), err::kTypeMismatch);
}

// Each row makes one step of moving "a" from the Inbox to Deleted Items fail;
// the item stays where it was and nothing is announced.
struct MoveFault {
  const char* name;
  // Sets up the failure. It gets both the mailbox and the item, since a move can fail at the item,
  // at the source folder or at the destination.
  std::function<void(StandardMailbox&, const Ref<MemoryItem>&)> plan;
  // The failure number the caller of Move must see.
  int32_t number;
};

TEST(MemoryHostFaults, AFailedMoveLeavesTheItemInPlace) {
  // The first three rows plan a failure at one point of the move each; the last deletes the
  // destination, so its number comes from the folder being gone and not from a plan.
  const MoveFault faults[] = {
      {"item",
       [](StandardMailbox&, const Ref<MemoryItem>& item) { item->faults().Fail(Op::kMove); },
       err::kHostException},
      {"source",
       [](StandardMailbox& mb, const Ref<MemoryItem>&) {
         mb.inbox->faults().Fail(Op::kMoveOut, err::kRefused);
       },
       err::kRefused},
      {"destination",
       [](StandardMailbox& mb, const Ref<MemoryItem>&) {
         mb.deleted_items->faults().Fail(Op::kMoveInto);
       },
       err::kHostException},
      {"deleted destination",
       [](StandardMailbox& mb, const Ref<MemoryItem>&) { mb.deleted_items->Delete(); },
       err::kObjectNotFound},
  };
  for (const MoveFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Each row gets a mailbox of its own, because plans without a limit stay in force and the last
    // row deletes a folder.
    StandardMailbox mb;
    Ref<MemoryItem> item = AddMail(mb.inbox, "a");
    int announced = 0;
    host::Subscription sub =
        mb.deleted_items->item_add().Subscribe([&](Ref<host::Item>) { ++announced; });
    // The destination and the subscription are taken before the plan runs, as a caller would hold
    // a folder that is deleted before the move.
    Ref<host::MAPIFolder> destination = mb.deleted_items;
    fault.plan(mb, item);
    EXPECT_EQ(FailureNumber([&] { item->AsMailItem()->Move(destination); }), fault.number);
    EXPECT_THAT(Subjects(mb.inbox), ElementsAre("a"));
    // The folder's list and the item's own link to its parent are separate, and a move broken off
    // halfway could leave them at odds, so both are checked.
    EXPECT_EQ(item->Parent(), mb.inbox);
    EXPECT_EQ(announced, 0);
  }
}

TEST(MemoryHostFaults, RemoveAndFolderAddCanFail) {
  StandardMailbox mb;
  AddMail(mb.inbox, "a");
  mb.inbox->faults().Fail(Op::kItemsRemove, err::kHostException);
  mb.inbox->faults().Fail(Op::kFoldersAdd, err::kRefused);
  EXPECT_EQ(FailureNumber([&] { mb.inbox->Items()->Remove(1); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { mb.inbox->Folders()->Add("Junk Mail"); }), err::kRefused);
  // Counted on the host's own folder: a refused removal must not have taken the item out, nor a
  // refused Add have left a folder behind.
  EXPECT_EQ(mb.inbox->item_count(), 1);
  EXPECT_TRUE(mb.inbox->subfolders().empty());
}

TEST(MemoryHostFaults, ApplicationAndExplorerCallsCanFail) {
  StandardMailbox mb;
  // Each plan fails once, so the three calls below differ. The first fails at ActiveExplorer and
  // uses up that plan, the second gets past it and fails at Selection, and the third succeeds with
  // nothing selected.
  mb.host.memory_application()->faults().Fail(Op::kActiveExplorer, err::kHostException, 1);
  mb.explorer->faults().Fail(Op::kSelection, err::kRefused, 1);
  Ref<host::Application> app = mb.host.application();
  EXPECT_EQ(FailureNumber([&] { app->ActiveExplorer(); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { app->ActiveExplorer()->Selection(); }), err::kRefused);
  EXPECT_EQ(app->ActiveExplorer()->Selection()->Count(), 0);
}

TEST(MemoryHostFaults, ComponentsCanBeUnavailable) {
  StandardMailbox mb;
  // One switch stops the creation of both kinds of wrapper until Heal.
  mb.host.components().FailCreating();
  EXPECT_EQ(FailureNumber([&] { mb.host.components().CreateMailItemWrapper(); }),
            err::kCannotCreateObject);
  EXPECT_EQ(FailureNumber([&] { mb.host.components().CreateContactItemWrapper(); }),
            err::kCannotCreateObject);
  mb.host.components().Heal();
  Ref<host::MailItemWrapper> wrapper = mb.host.components().CreateMailItemWrapper();
  // A wrapper given no item has nothing to read.
  EXPECT_EQ(FailureNumber([&] { wrapper->SenderName(); }), err::kObjectRequired);
}

// A double that lies about one call and forwards the rest.
class OneMoreItems : public host::ForwardingItems {
 public:
  using ForwardingItems::ForwardingItems;
  // A folder with one item reports 2, which shows that the caller really went through the double.
  int32_t Count() override { return target()->Count() + 1; }
};

// Puts the subject in square brackets, so "hello" reads as "[hello]" and text that came through
// the wrapper can be told from the stored subject.
class SubjectInCapitals : public host::ForwardingMailItem {
 public:
  using ForwardingMailItem::ForwardingMailItem;
  std::string Subject() override { return "[" + target()->Subject() + "]"; }
};

// Changes only the displayed name; lookups by name and the entry ID still work with the folder
// underneath.
class NamedFolder : public host::ForwardingMAPIFolder {
 public:
  using ForwardingMAPIFolder::ForwardingMAPIFolder;
  std::string Name() override { return "Wrapped " + target()->Name(); }
};

TEST(MemoryHostDecorators, ForwardingDoublesChangeOneCallAndTheHostSeesThroughThem) {
  StandardMailbox mb;
  AddMail(mb.inbox, "hello", "", "ann@example.com");
  // Taken from the host's own folder, to show below that the wrapper forwards the ID unchanged.
  std::string inbox_id = mb.inbox->entry_id();
  host::memory::Decorators& d = mb.host.decorators();
  // A decorator receives the host's object and returns what the caller gets in its place.
  // Returning a forwarding double keeps the real object reachable through target().
  d.items = [](Ref<host::Items> items) -> Ref<host::Items> {
    return std::make_shared<OneMoreItems>(items);
  };
  d.mail_item = [](Ref<host::MailItem> mail) -> Ref<host::MailItem> {
    return std::make_shared<SubjectInCapitals>(mail);
  };
  d.folder = [](Ref<host::MAPIFolder> folder) -> Ref<host::MAPIFolder> {
    return std::make_shared<NamedFolder>(folder);
  };

  Ref<host::Application> app = mb.host.application();
  // The folders are looked up by their real names although the wrappers show others, so the search
  // must compare the names of the host's own folders.
  Ref<host::MAPIFolder> inbox =
      app->Session()->Folders()->Item("Personal Folders")->Folders()->Item("Inbox");
  EXPECT_EQ(inbox->Name(), "Wrapped Inbox");
  EXPECT_EQ(inbox->EntryID(), inbox_id);
  // One real message and the one that OneMoreItems adds.
  EXPECT_EQ(inbox->Items()->Count(), 2);
  Ref<host::MailItem> mail = inbox->Items()->Item(1)->AsMailItem();
  EXPECT_EQ(mail->Subject(), "[hello]");

  // Handed back to the host, the wrappers still name the host's own objects.
  Ref<host::MailItemWrapper> wrapper = mb.host.components().CreateMailItemWrapper();
  wrapper->SetItem(mail);
  EXPECT_EQ(wrapper->GetProperty(host::kPrSenderEmailAddress), "ann@example.com");
  Ref<host::MAPIFolder> deleted =
      app->Session()->Folders()->Item(1)->Folders()->Item("Deleted Items");
  // Both the mail and the destination are wrappers here, and the host has to find its own objects
  // behind the two before it can move anything.
  mail->Move(deleted);
  // The subject has no brackets: the real item was moved, not its wrapper.
  EXPECT_THAT(Subjects(mb.deleted_items), ElementsAre("hello"));
  EXPECT_EQ(mb.inbox->item_count(), 0);

  // The ItemAdd argument and the explorer's folder are decorated too.
  std::string announced;
  // The handler is given a plain Item, and the decoration shows once AsMailItem is called on it.
  host::Subscription sub = inbox->Items()->ItemAdd().Subscribe(
      [&](Ref<host::Item> item) { announced = item->AsMailItem()->Subject(); });
  AddMail(mb.inbox, "second");
  EXPECT_EQ(announced, "[second]");
  EXPECT_EQ(app->ActiveExplorer()->CurrentFolder()->Name(), "Wrapped Inbox");
}

TEST(MemoryHostDecorators, TheApplicationHandedToAddInsIsDecorated) {
  StandardMailbox mb;
  // Stands for a host without an active window. Only this call answers with nothing; Explorers is
  // forwarded and still counts the window that is open.
  class NoExplorer : public host::ForwardingApplication {
   public:
    using ForwardingApplication::ForwardingApplication;
    Ref<host::Explorer> ActiveExplorer() override { return nullptr; }
  };
  mb.host.decorators().application = [](Ref<host::Application> app) -> Ref<host::Application> {
    return std::make_shared<NoExplorer>(app);
  };
  // The decorator was set after the host had been built, so application() must apply it when
  // asked.
  EXPECT_TRUE(mb.host.application()->ActiveExplorer().IsNothing());
  EXPECT_EQ(mb.host.application()->Explorers()->Count(), 1);
}

TEST(MemoryHostFolders, ADeletedFolderFailsEveryCallAndTakesItsContentsAlong) {
  StandardMailbox mb;
  Ref<MemoryFolder> junk = mb.inbox->AddFolder("Junk Mail");
  Ref<MemoryFolder> nested = junk->AddFolder("Old");
  Ref<MemoryItem> item = AddMail(junk, "spam");
  // These references are taken while the folder still exists, since the test is about what stale
  // ones do after the deletion.
  Ref<host::MAPIFolder> seen = junk;
  Ref<host::Items> items = junk->Items();
  std::string id = junk->entry_id();

  junk->Delete();
  EXPECT_TRUE(mb.inbox->subfolders().empty());
  EXPECT_TRUE(mb.host.FindFolder(id).IsNothing());
  // Deletion reaches down the tree: the nested folder is marked deleted and the item inside is
  // removed and left without a parent.
  EXPECT_TRUE(nested->deleted());
  EXPECT_TRUE(item->removed());
  EXPECT_TRUE(item->Parent().IsNothing());
  // Each call has its own lambda, so that one failure does not keep the next from being tried. The
  // last moves the removed item to a folder that still exists, and that fails too.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { seen->Name(); }, [&] { seen->EntryID(); }, [&] { seen->Items(); },
           [&] { seen->Folders(); }, [&] { items->Count(); }, [&] { items->Item(1); },
           [&] { junk->Deliver({}); }, [&] { item->Move(mb.inbox); }}) {
    EXPECT_EQ(FailureNumber(call), err::kObjectNotFound);
  }
  // A new folder of the old name is another folder.
  EXPECT_NE(mb.inbox->AddFolder("Junk Mail")->entry_id(), id);
}

TEST(MemoryHostFolders, FolderMovesAndRenamesThatWouldBreakTheTreeAreRefused) {
  StandardMailbox mb;
  Ref<MemoryFolder> a = mb.inbox->AddFolder("A");
  Ref<MemoryFolder> b = a->AddFolder("B");
  // Differs from "A" only in case, to show that sibling names are compared without regard to case.
  mb.deleted_items->AddFolder("a");
  // Moving A under its own child B, or into itself, would cut the branch off from the store as a
  // loop.
  EXPECT_EQ(FailureNumber([&] { a->MoveTo(b); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { a->MoveTo(a); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { a->MoveTo(mb.deleted_items); }), err::kHostException);
  // The name clashes with the Inbox, a sibling of Sent Items, once case is ignored.
  EXPECT_EQ(FailureNumber([&] { mb.sent_items->Rename("INBOX"); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { mb.sent_items->Rename(""); }), err::kHostException);
  mb.inbox->Rename("inbox");  // its own name in other letters is allowed
  // The path still leads to B, so the refused moves left the tree as it was, and the renamed Inbox
  // is found under its new spelling.
  EXPECT_EQ(mb.host.FolderAt("Personal Folders/inbox/A/B"), b);
  EXPECT_EQ(b->Parent(), a);
  // A store is the root of its tree and has no parent.
  EXPECT_TRUE(mb.store->Parent().IsNothing());
}

TEST(MemoryHostFolders, NewFoldersTakeTheParentsItemTypeUnlessTold) {
  StandardMailbox mb;
  // No type is given, so the folder takes the contact type from its parent.
  EXPECT_EQ(mb.contacts->Folders()->Add("Friends")->DefaultItemType(), host::kContactItemType);
  // A type that is given wins over the mail type of the Inbox.
  EXPECT_EQ(mb.inbox->AddFolder("Mixed", host::kContactItemType)->DefaultItemType(),
            host::kContactItemType);
  // A store has no parent to take a type from and gets the mail type.
  EXPECT_EQ(mb.host.AddStore("Archive")->DefaultItemType(), host::kMailItemType);
  EXPECT_EQ(mb.host.application()->Session()->Folders()->Count(), 2);
}

// The memory host raises ItemAdd inside Deliver, so a delivery made by a
// handler is announced nested inside that handler, as events a handler lets
// through while it yields are.
TEST(MemoryHostEvents, DeliveryInsideAHandlerIsAnnouncedNested) {
  StandardMailbox mb;
  std::vector<std::string> log;
  host::Subscription sub = mb.inbox->item_add().Subscribe([&](Ref<host::Item> item) {
    std::string subject = item->AsMailItem()->Subject();
    log.push_back("begin " + subject);
    // Only "first" leads to another delivery; without this condition each delivery would cause the
    // next without end.
    if (subject == "first") AddMail(mb.inbox, "second");
    // Both handlers see 2 items: an item is in the folder before it is announced, and the outer
    // handler ends after the inner delivery is complete.
    log.push_back("end " + subject + " #" + std::to_string(mb.inbox->item_count()));
  });
  AddMail(mb.inbox, "first");
  EXPECT_THAT(log, ElementsAre("begin first", "begin second", "end second #2", "end first #2"));
}

TEST(MemoryHostExplorer, SelectionFollowsTheFolderShownAndPositions) {
  StandardMailbox mb;
  Ref<MemoryItem> a = AddMail(mb.inbox, "a");
  AddMail(mb.inbox, "b");
  AddMail(mb.inbox, "c");
  // Positions count from 1, and the selection keeps the order given: first "c", then "a".
  mb.explorer->SelectPositions({3, 1});
  EXPECT_EQ(mb.explorer->SelectedItems(), (std::vector<Ref<MemoryItem>>{mb.inbox->item(3), a}));
  mb.explorer->SelectAll();
  EXPECT_EQ(mb.explorer->Selection()->Count(), 3);
  // A copy elsewhere is another item; the original stays selected.
  mb.sent_items->Copy(a);
  EXPECT_EQ(mb.explorer->Selection()->Count(), 3);
  // The folder holds three items, so position 4 is out of range and is refused, not skipped.
  EXPECT_EQ(FailureNumber([&] { mb.explorer->SelectPositions({4}); }), err::kSubscriptOutOfRange);
}

TEST(MemoryHostExplorer, SeveralWindowsAndTheActiveOne) {
  StandardMailbox mb;
  // A window becomes the active one when it is opened, so the calendar is in front until the first
  // window is activated again.
  Ref<MemoryExplorer> second = mb.host.OpenExplorer(mb.calendar);
  Ref<host::Application> app = mb.host.application();
  EXPECT_EQ(app->Explorers()->Count(), 2);
  EXPECT_EQ(app->ActiveExplorer()->CurrentFolder()->Name(), "Calendar");
  mb.explorer->Activate();
  EXPECT_EQ(app->ActiveExplorer()->CurrentFolder()->Name(), "Inbox");
  // Closing the active window makes the remaining one active.
  mb.explorer->CloseWindow();
  EXPECT_EQ(app->ActiveExplorer()->CurrentFolder()->Name(), "Calendar");
  // Both windows share the host's one set of command bars.
  EXPECT_EQ(second->CommandBars(), Ref<host::CommandBars>(mb.host.command_bars()));
  // A closed window refuses its calls.
  EXPECT_EQ(FailureNumber([&] { mb.explorer->CurrentFolder(); }), err::kHostException);
  EXPECT_EQ(FailureNumber([&] { mb.explorer->ShowFolder(mb.inbox); }), err::kHostException);
  // With the last window closed there is no active explorer, and the host answers with nothing
  // where a closed window would fail.
  second->CloseWindow();
  EXPECT_TRUE(mb.host.active_explorer().IsNothing());
}

TEST(SampleMailbox, LayoutAndMessages) {
  MemoryHost host;
  host::memory::StandardFolders f =
      host::memory::BuildStandardLayout(host, {.junk_mail_folder = true, .explorer = false});
  EXPECT_TRUE(host.active_explorer().IsNothing());
  EXPECT_EQ(host.FolderAt("Personal Folders/Inbox/Junk Mail"), f.junk_mail);
  std::vector<Ref<MemoryItem>> items = host::memory::DeliverSampleMessages(f.inbox);
  host::memory::AddSampleContacts(f.contacts);
  int spam = 0;
  for (const auto& sample : host::memory::SampleMessages()) spam += sample.spam ? 1 : 0;
  EXPECT_EQ(items.size(), 12u);
  EXPECT_EQ(f.inbox->item_count(), 12);
  // With twelve samples and at least four of each sort, the number of spam messages lies between 4
  // and 8, so code tried on them meets both sorts.
  EXPECT_GE(spam, 4);
  EXPECT_GE(12 - spam, 4);
  for (const Ref<MemoryItem>& item : items) {
    EXPECT_FALSE(item->message().subject.empty());
    EXPECT_NE(item->message().sender_address.find('@'), std::string::npos);
  }
  EXPECT_EQ(f.contacts->item(1)->WrapperEmail1Address(), "marta.kovac@northwind.example");
}

}  // namespace
}  // namespace qz::test
