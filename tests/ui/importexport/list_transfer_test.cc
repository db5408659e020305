/*
 * Moves address lists between a list box, text files and the address book, and checks what ends up
 * in the list, on disk and in the message boxes. A test fills the list and queues the dialog
 * choices, then presses the button through Button(), or calls LoadListFromFile or
 * LoadListFromABook directly to leave the dialog out. Choices must be queued before the press,
 * because the dialog opens and closes inside it. Recorded boxes pile up during a test unless they
 * are cleared, so a later expectation also counts the earlier messages.
 */
#include "ui/importexport/list_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import_export_fixture.h"
#include "platform/failure.h"
#include "ui/importexport/settings_buttons.h"

namespace qz::test {
namespace {

using Items = std::vector<std::string>;

// Compared character by character, including the two blanks between the sentences.
constexpr const char* kExportFailed =
    "There was an error while exporting list.  Operation has been aborted.";
// Expected both for a file without a single byte and for an import that stops at the list's size
// limit.
constexpr const char* kImportFailed =
    "There was an error while importing file.  Operation has been aborted.";

class ListTransferTest : public ImportExportTest {
 protected:
  // Runs the page's "Import / Export" button on `list` with the dialog
  // choices queued before.
  void Button() { ImportExportSenderList(s, list); }

  // Stands on no form. Each test gets a new fixture object from the framework, so the list begins
  // without the entries of the test before.
  ui::ListBox list{"lstBanned"};
};

// ---------------------------------------------------------------------------
// Export

TEST_F(ListTransferTest, ExportWritesOneAnsiLineWithCrLfPerEntry) {
  // The accented letter takes two bytes in this UTF-8 source but must become the single byte E9 in
  // the ANSI file.
  Fill(list, {"ann@example.com", "*.casino.example", "café@example.com"});
  // The target exists already, so the byte comparison below also fails if an export appends to old
  // content instead of replacing it.
  WriteBytes("out.qzd", "an older, longer export\r\n");
  ChooseExport(Path("out.qzd"));
  Button();
  EXPECT_FALSE(s.GblInExForFilters);
  EXPECT_EQ(ReadBytes("out.qzd"),
            CrLf({"ann@example.com", "*.casino.example", "caf\xE9@example.com"}));
  EXPECT_EQ(Boxes(), Items{"Done Exporting File"});
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
  EXPECT_EQ(list.items().size(), 3u);  // the list is left alone
}

TEST_F(ListTransferTest, ExportOfThePlaceholderOrToNoPathWritesNothing) {
  // This text is what a list without entries displays, so the export has to treat it as no data
  // rather than as an address.
  Fill(list, {"No Addresses"});
  ChooseExport(Path("out.qzd"));
  Button();
  EXPECT_EQ(Boxes(), Items{"Export List Does Not Contain Data"});
  EXPECT_FALSE(Exists("out.qzd"));

  // The box from the first half stays recorded. A count of one at the end therefore means that the
  // second press added none.
  list.Clear();
  Fill(list, {"ann@example.com"});
  ChooseExport("");
  Button();
  EXPECT_EQ(Boxes().size(), 1u);  // no message of its own
}

TEST_F(ListTransferTest, ExportThatCannotWriteTellsTheUser) {
  Fill(list, {"ann@example.com"});
  // Two ways to be unwritable: a folder already has the file's name, and further down the file's
  // parent folder does not exist. Both end in the same message.
  std::filesystem::create_directory(Path("folder.qzd"));
  ChooseExport(Path("folder.qzd"));
  Button();
  ChooseExport(Path("missing/out.qzd"));
  Button();
  EXPECT_EQ(Boxes(), (Items{kExportFailed, kExportFailed}));
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
}

TEST_F(ListTransferTest, CancelDoesNothing) {
  Fill(list, {"ann@example.com"});
  // The script runs while the dialog is up and changes the tab first, so leaving from a page other
  // than the first is covered.
  OnDialog([](frmImportExport& d) {
    d.TabStrip1->ClickTab(1);
    d.Command1->Click();
  });
  Button();
  EXPECT_TRUE(Boxes().empty());
}

// ---------------------------------------------------------------------------
// Import from a file

TEST_F(ListTransferTest, ImportingTheExportOfAListAddsNothing) {
  Fill(list, {"ann@example.com", "bob@example.com"});
  ChooseExport(Path("round.qzd"));
  Button();
  // Both lines read back equal a listed entry, so nothing is added, yet the import still reports
  // that it is done.
  ChooseImportFile(Path("round.qzd"));
  Button();
  EXPECT_EQ(list.items(), (Items{"ann@example.com", "bob@example.com"}));
  EXPECT_EQ(Boxes(), (Items{"Done Exporting File", "Done Importing File"}));
}

TEST_F(ListTransferTest, ImportComparesTrimmedButAddsTheLineAsRead) {
  Fill(list, {"ann@example.com"});
  // Blanks around a listed address, a new one with blanks, blank lines, a
  // count line, and every kind of line end.
  WriteBytes("in.qzd", "12\r\n  ann@example.com  \r\n   \r\n\r\n  bob@example.com \nnew@x\rlast@x");
  LoadListFromFile(s, Path("in.qzd"), list);
  // The address with blanks trims to a listed one and is skipped, as are the two blank lines. "12"
  // is added like an address, since these files carry no count. A lone line feed, a lone carriage
  // return and the end of the file each end a line, which makes 1 + 4 = 5 entries.
  EXPECT_EQ(list.items(),
            (Items{"ann@example.com", "12", "  bob@example.com ", "new@x", "last@x"}));
  // The entry with blanks never equals the trimmed line: it comes again.
  LoadListFromFile(s, Path("in.qzd"), list);
  EXPECT_EQ(list.ListCount(), 6);
  EXPECT_EQ(list.List(5), "  bob@example.com ");
  EXPECT_EQ(Boxes(), (Items{"Done Importing File", "Done Importing File"}));
}

TEST_F(ListTransferTest, ImportReplacesThePlaceholderOnlyWhenItAdds) {
  Fill(list, {"No Addresses"});
  // Both lines trim to nothing, so no entry is added and the placeholder has to stay.
  WriteBytes("blank.qzd", CrLf({"  ", ""}));
  LoadListFromFile(s, Path("blank.qzd"), list);
  EXPECT_EQ(list.items(), Items{"No Addresses"});

  // The order matters: the address comes first, so the placeholder is already gone when the second
  // line is compared.
  WriteBytes("in.qzd", CrLf({"ann@example.com", "No Addresses"}));
  LoadListFromFile(s, Path("in.qzd"), list);
  // Once the placeholder is gone, a line reading like it is a new entry.
  EXPECT_EQ(list.items(), (Items{"ann@example.com", "No Addresses"}));
}

TEST_F(ListTransferTest, ImportOfAMissingOrUnusableFileLosesNothing) {
  Fill(list, {"ann@example.com"});
  std::filesystem::create_directory(Path("folder.qzd"));
  WriteBytes("empty.qzd", "");
  struct Case {
    std::string path;
    std::string message;
  };
  // A folder exists on disk but still counts as not located, while an empty file is located and
  // then fails in the reading.
  const Case cases[] = {
      {"", "You Must Specify An Import File"},
      {Path("missing.qzd"), "Cannot Locate Import File"},
      {Path("folder.qzd"), "Cannot Locate Import File"},
      {Path("empty.qzd"), kImportFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Without this, boxes[0] would still be the box of the first case.
    env.ui.boxes.clear();
    ChooseImportFile(c.path);
    Button();
    EXPECT_EQ(Boxes(), Items{c.message});
    EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
    EXPECT_EQ(list.items(), Items{"ann@example.com"});
  }
}

TEST_F(ListTransferTest, ImportOfOneHugeLineAddsOneEntry) {
  // 4 << 20 is 4,194,304 characters without a line end. They must arrive as one entry, neither cut
  // nor split.
  const std::string line(4 << 20, 'x');
  WriteBytes("huge.qzd", line);
  LoadListFromFile(s, Path("huge.qzd"), list);
  ASSERT_EQ(list.ListCount(), 1);
  EXPECT_EQ(list.List(0).size(), line.size());
  EXPECT_EQ(Boxes(), Items{"Done Importing File"});
}

TEST_F(ListTransferTest, ImportStopsWhereTheListWouldOutgrowSixteenBits) {
  std::string bytes;
  for (int i = 0; i < 32770; ++i) bytes += std::to_string(i) + "@x\r\n";
  WriteBytes("long.qzd", bytes);
  LoadListFromFile(s, Path("long.qzd"), list);
  EXPECT_EQ(list.ListCount(), 32767);
  EXPECT_EQ(list.List(32766), "32766@x");
  EXPECT_EQ(Boxes(), Items{kImportFailed});
}

// ---------------------------------------------------------------------------
// Import from the address book

TEST_F(ListTransferTest, AddressBookAddsEachAddressOnceAndSkipsWhatIsNoContact) {
  Fill(list, {"No Addresses"});
  env.contacts->AddContact({"Ann", "ann@example.com"});
  env.contacts->AddContact({"Ann at home", "ann@example.com"});
  env.contacts->AddContact({"No address", "   "});
  env.contacts->AddOtherItem("IPM.DistList", "Team");
  env.contacts->AddContact({"Bob", " bob@example.com "});
  // Reading this contact's address fails. It is passed over like the blank address and the
  // distribution list, with no message, and the import still ends as done.
  env.contacts->AddContact({"Refused", "refused@example.com"})
      ->faults()
      .Fail(host::memory::Op::kEmail1Address);
  ChooseAddressBook();
  Button();
  EXPECT_EQ(list.items(), (Items{"ann@example.com", " bob@example.com "}));
  EXPECT_EQ(Boxes(), Items{"Done Importing From Address Book"});
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
  // Stores are counted from 1, and the index of the one holding the Inbox is kept in the session.
  EXPECT_EQ(s.InboxStoreIndex, 1);
  // Again: a listed address adds nothing, but one stored with its blanks
  // never equals the trimmed address and comes again, as from a file.
  LoadListFromABook(s, "", list);
  EXPECT_EQ(list.items(), (Items{"ann@example.com", " bob@example.com ", " bob@example.com "}));
}

TEST_F(ListTransferTest, AddressBookReadsTheContactsOfTheStoreHoldingTheInbox) {
  // An archive store listed first has contacts but no Inbox.
  MemoryHost host;
  Ref<MemoryFolder> archive = host.AddStore("Archive");
  // The variable shares its name with the namespace. Before "::" only namespaces and types are
  // looked up, so host::kContactItemType still finds the namespace.
  archive->AddFolder("Contacts", host::kContactItemType)->AddContact({"Old", "old@example.com"});
  Ref<MemoryFolder> personal = host.AddStore("Personal");
  personal->AddFolder("Inbox", host::kMailItemType);
  personal->AddFolder("Contacts", host::kContactItemType)->AddContact({"New", "new@example.com"});
  // Puts this test's two stores in place of the fixture's single host before the import looks for
  // an Inbox.
  s.GblOutlook = host.application();
  LoadListFromABook(s, "", list);
  EXPECT_EQ(s.InboxStoreIndex, 2);
  EXPECT_EQ(list.items(), Items{"new@example.com"});
}

TEST_F(ListTransferTest, AddressBookThatIsEmptyMissingOrUnreachableLeavesTheList) {
  Fill(list, {"No Addresses"});
  // The four calls meet, in this order, an empty contact folder, a deleted one, an application
  // that cannot be created and a session that fails. The messages below follow the same order.
  LoadListFromABook(s, "", list);
  env.contacts->Delete();
  LoadListFromABook(s, "", list);
  env.host.components().FailCreating();
  LoadListFromABook(s, "", list);
  env.host.components().Heal();
  // Creation was healed just before, so this call gets past it and fails only at the session.
  env.host.memory_application()->faults().Fail(host::memory::Op::kSession);
  LoadListFromABook(s, "", list);
  EXPECT_EQ(Boxes(), (Items{"Address Book Does Not Contain Any Addresses",
                            "Current Default Folder Does Not Contain A Contact List",
                            "Address Book Cannot Be Opened", "Address Book Cannot Be Opened"}));
  for (const auto& box : env.ui.boxes) EXPECT_EQ(box.title, "Quenzil 1.5");
  EXPECT_EQ(list.items(), Items{"No Addresses"});
}

TEST_F(ListTransferTest, AddressBookYieldsAndSurvivesAContactRemovedMeanwhile) {
  for (const char* address : {"a@x", "b@x", "c@x"}) env.contacts->AddContact({address, address});
  bool new_mail = false;
  auto subscription = env.host.memory_application()->NewMail().Subscribe([&] { new_mail = true; });
  // Before the loop, then after each contact: the first contact leaves
  // while the second yield runs, so the last position is gone by then.
  env.loop.PostAtYield(1, [&] { env.host.RaiseNewMail(); });
  env.loop.PostAtYield(2, [&] { env.contacts->Items()->Remove(1); });
  LoadListFromABook(s, "", list);
  EXPECT_TRUE(new_mail);
  // One yield before the loop and one for each of the three positions, including the position that
  // no longer holds a contact.
  EXPECT_EQ(env.loop.yields(), 4);
  // Position 1 gives a@x. Its removal moves b@x to position 1 and c@x to position 2, so position 2
  // gives c@x and position 3 is empty. b@x is skipped, and the import carries on without an error.
  EXPECT_EQ(list.items(), (Items{"a@x", "c@x"}));
  EXPECT_EQ(Boxes(), Items{"Done Importing From Address Book"});
}

}  // namespace
}  // namespace qz::test
