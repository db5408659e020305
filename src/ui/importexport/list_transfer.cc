#include "ui/importexport/list_transfer.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/folder_location.h"
#include "platform/failure.h"
#include "platform/number.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "store/data_files.h"
#include "ui/importexport/frm_import_export.h"
#include "ui/importexport/notices.h"

namespace qz {
namespace {

using importexport::Notice;
using importexport::ShowAndEnd;

constexpr std::string_view kExportFailed =
    "There was an error while exporting list.  Operation has been aborted.";
constexpr std::string_view kImportFailed =
    "There was an error while importing file.  Operation has been aborted.";

// The save counts a list's entries in 16 bits; a longer list could not be
// written back.
constexpr int kMaxListEntries = kMaxWhole16;

bool ShowsPlaceholder(const ui::ListBox& list) {
  return list.ListCount() > 0 && list.List(0) == kNoAddresses;
}

bool Listed(const ui::ListBox& list, std::string_view text) {
  const auto& items = list.items();
  return std::find(items.begin(), items.end(), text) != items.end();
}

// Adds `entry` after the existing ones, removing the placeholder first;
// err::kOverflow, adding nothing, when the list is full.
void AddEntry(ui::ListBox& list, std::string_view entry) {
  if (ShowsPlaceholder(list)) list.Clear();
  if (list.ListCount() >= kMaxListEntries) Raise(err::kOverflow);
  list.AddItem(entry);
}

// The Items of the "Contacts" folder of the store at InboxStoreIndex,
// reached afresh from the session at every call.
host::Ref<host::Items> ContactItems(AddinState& s) {
  return s.GblOutlook->Session()
      ->Folders()
      ->Item(s.InboxStoreIndex)
      ->Folders()
      ->Item(std::string_view("Contacts"))
      ->Items();
}

}  // namespace

void ExportListToFile(AddinState& s, const std::string& Filename, ui::ListBox& TheList) {
  Ui& ui = s.env.ui;
  if (TheList.ListCount() == 0 || ShowsPlaceholder(TheList)) {
    Notice(ui, "Export List Does Not Contain Data");
    return;
  }
  if (Filename.empty()) return;
  Steps steps(ShowAndEnd(ui, std::string(kExportFailed), kImportExportTitle));
  steps(3, [&] {
    // Written beside the target and renamed over it at the end, so a
    // failure never leaves half a list in place of a whole one.
    TextFileWriter file(Filename);
    for (const std::string& entry : TheList.items()) {
      if (entry != kNoAddresses) file.WriteLine(entry);
    }
    file.Commit();
  });
  steps(6, [&] { Notice(ui, "Done Exporting File"); });
}

void LoadListFromFile(AddinState& s, const std::string& Filename, ui::ListBox& TheList) {
  Ui& ui = s.env.ui;
  if (Filename.empty()) {
    Notice(ui, "You Must Specify An Import File");
    return;
  }
  if (!PlainFileExists(Filename)) {
    Notice(ui, "Cannot Locate Import File");
    return;
  }
  Steps steps(ShowAndEnd(ui, std::string(kImportFailed), kImportExportTitle));
  steps(3, [&] {
    TextFileReader file(Filename);
    // The entries as listed, so that a long file is not compared with the
    // whole list line by line.
    std::unordered_set<std::string> listed(TheList.items().begin(), TheList.items().end());
    // The first line is read before the end is tested: an empty file fails.
    do {
      const std::string line = file.ReadLine();
      const std::string trimmed(TrimBlanks(line));
      if (trimmed.empty() || listed.contains(trimmed)) continue;
      if (ShowsPlaceholder(TheList)) listed.clear();
      AddEntry(TheList, line);
      listed.insert(line);
    } while (!file.AtEnd());
  });
  steps(6, [&] { Notice(ui, "Done Importing File"); });
}

void LoadListFromABook(AddinState& s, const std::string& /*Filename*/, ui::ListBox& TheList) {
  Ui& ui = s.env.ui;
  host::Ref<host::ContactItemWrapper> wrapper;
  Steps setup(ShowAndEnd(ui, std::string(kAddressBookUnavailable), kImportExportTitle));
  setup(1, [&] { wrapper = s.env.components.CreateContactItemWrapper(); });
  setup(2, [&] {
    const int32_t stores = s.GblOutlook->Session()->Folders()->Count();
    s.InboxStoreIndex = FindInboxStore(s, stores);
  });
  if (setup.ended()) return;

  // From here on a failing step is skipped and the import goes on.
  Steps steps(IgnoreFailures());
  int32_t count = -1;
  steps(4, [&] { count = ContactItems(s)->Count(); });
  if (count < 0) {
    Notice(ui, "Current Default Folder Does Not Contain A Contact List");
    return;
  }
  if (count == 0) {
    Notice(ui, "Address Book Does Not Contain Any Addresses");
    return;
  }
  steps(7, [&] { s.env.loop.DoEvents(); });
  for (int32_t i = 1; i <= count; ++i) {
    // An item that cannot be taken, is no contact or has no address adds
    // nothing; the rest of the step is skipped with it.
    steps(8, [&] {
      wrapper->SetItem(ContactItems(s)->Item(i));
      const std::string address = wrapper->Email1Address();
      const std::string_view trimmed = TrimBlanks(address);
      if (trimmed.empty() || Listed(TheList, trimmed)) return;
      AddEntry(TheList, address);
    });
    steps(8, [&] { s.env.loop.DoEvents(); });
  }
  Notice(ui, "Done Importing From Address Book");
}

}  // namespace qz
