// The add-in section of quenzil_demo. Everything goes through what a host
// offers an add-in: its registration, the entry points, the mail server's
// events, the explorer window and clicks on the toolbar.
#include "addin_section.h"

#include <cstdio>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/data_files.h"
#include "store/settings_keys.h"
#include "store/state.h"

namespace qz::demo {

namespace {

using host::Ref;
using host::memory::MemoryCommandBarControl;
using host::memory::MemoryFolder;
using host::memory::MemoryHost;
using host::memory::MemoryItem;

// A message box text on one line: its line breaks shown as " / ".
std::string OneLine(const std::string& text) {
  // Only a CR followed directly by an LF becomes " / ", and the extra ++i steps over the LF; a CR
  // or LF on its own is copied as it stands. "a\r\nb" gives "a / b". The bound on i + 1 keeps a CR
  // at the very end from reading past the text.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += " / ";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The switch has no default, so a compiler that checks switches can point out an enumerator added
// later. A value without a case falls through to "?", which keeps the printed line whole.
const char* AnswerName(MsgBoxResult answer) {
  switch (answer) {
    case MsgBoxResult::kOk:
      return "OK";
    case MsgBoxResult::kYes:
      return "Yes";
    case MsgBoxResult::kNo:
      return "No";
  }
  return "?";
}

// Prints one line for each bar with the add-in's name, so a doubled toolbar would show as two
// lines and a missing one as no output at all.
void PrintToolbar(MemoryHost& host) {
  for (const auto& bar : host.command_bars()->BarsNamed(kCommandBarName)) {
    std::printf("  toolbar \"%s\" (%s):", bar->name().c_str(), bar->visible() ? "shown" : "hidden");
    for (const Ref<MemoryCommandBarControl>& c : bar->controls()) {
      std::printf("  [%s%s%s]", c->caption().c_str(), c->enabled() ? "" : ", greyed out",
                  c->visible() ? "" : ", hidden");
    }
    std::printf("\n");
  }
}

// Subjects are padded or cut to 44 bytes so that the senders line up. The limit counts bytes, not
// characters, so a multi-byte character may be cut in the middle.
void PrintFolder(const Ref<MemoryFolder>& folder) {
  std::printf("  %s (%d):\n", folder->name().c_str(), folder->item_count());
  for (const Ref<MemoryItem>& item : folder->items()) {
    std::printf("    %-44.44s %s%s\n", item->message().subject.c_str(),
                item->message().sender_address.c_str(), item->message().unread ? "" : "  (read)");
  }
}

// Gives the first control with this caption, or Nothing when no bar has one. The control is looked
// up again for each click, so no reference to a button is kept while the toolbar may change.
Ref<MemoryCommandBarControl> Button(MemoryHost& host, std::string_view caption) {
  for (const auto& bar : host.command_bars()->BarsNamed(kCommandBarName)) {
    for (const auto& c : bar->ControlsCaptioned(caption)) return c;
  }
  return nullptr;
}

// A string_view need not end in a NUL, hence the explicit length, which printf takes as an int.
// The Nothing test comes first and keeps Click from being called without a button. A click that
// fails is printed and the section goes on; it does not change the exit status.
void ClickButton(MemoryHost& host, std::string_view caption) {
  std::printf("\n> The user clicks \"%.*s\".\n", static_cast<int>(caption.size()), caption.data());
  Ref<MemoryCommandBarControl> button = Button(host, caption);
  if (button.IsNothing() || !host.Click(button)) std::printf("  (the button does not respond)\n");
}

// Looks at the direct subfolders only and compares the name exactly. Besides finding the folder,
// the Nothing result serves as the sign that the add-in's start-up did not do its work.
Ref<MemoryFolder> JunkMail(const Ref<MemoryFolder>& inbox) {
  for (const Ref<MemoryFolder>& f : inbox->subfolders()) {
    if (f->name() == "Junk Mail") return f;
  }
  return nullptr;
}

}  // namespace

int RunAddinSection(const std::string& shipped, const std::string& addin_folder) {
  std::printf("\n== The add-in in the in-memory host, loaded by its registration ==\n\n");
  MemorySettingsStore settings;
  ScriptedUi ui;
  ui.on_box = [](const ScriptedUi::Box& box) {
    std::printf("  [box \"%s\"] %s  -> %s\n", box.title.c_str(), OneLine(box.text).c_str(),
                AnswerName(box.answer));
  };
  TestMessageLoop loop;
  RecordingShell shell;
  MemoryHost host;
  host::memory::StandardFolders folders = host::memory::BuildStandardLayout(host);
  // The application is given as a function, so it is asked of the host when needed and not while
  // this object is being built. The lambda holds the host by reference, which is why the host is
  // declared before the services and outlives them.
  Services services{
      settings,    ui, loop, shell, host.components(), [&host] { return host.application(); },
      addin_folder};
  services.shipped_data_folder = shipped;

  // The week's mail is in the Inbox before the add-in is loaded, so none of
  // it has been judged yet.
  host::memory::DeliverSampleMessages(folders.inbox);
  std::printf("The host starts with %d messages in its Inbox and loads \"%.*s\".\n",
              folders.inbox->item_count(), static_cast<int>(kConnectProgId.size()),
              kConnectProgId.data());
  // The order matters: the host can load only what has been registered, and start-up is reported
  // complete once the loading is over.
  host.RegisterAddIn(ConnectRegistration(services));
  host.LoadAddIns(host::kConnectAtStartup);
  host.StartupComplete();
  // Without the junk folder the later steps would have nothing to show. The non-zero status also
  // makes main stop before any further section.
  if (JunkMail(folders.inbox).IsNothing()) {
    std::fprintf(stderr, "quenzil_demo: the add-in did not start\n");
    return 1;
  }
  std::printf("  start-up made \"Inbox/Junk Mail\" and the toolbar:\n");
  PrintToolbar(host);

  // This is a copy of the list, taken before the click, because cleaning takes messages out of the
  // folder. The references stay good after a move, so each message can be asked afterwards where
  // it is now.
  const std::vector<Ref<MemoryItem>> before = folders.inbox->items();
  ClickButton(host, kCleanFolder);
  Ref<MemoryFolder> junk = JunkMail(folders.inbox);
  std::printf("  moved to the junk folder:\n");
  for (const Ref<MemoryItem>& item : before) {
    if (item->Parent() == Ref<MemoryFolder>(junk)) {
      std::printf("    %-44.44s %s\n", item->message().subject.c_str(),
                  item->message().sender_address.c_str());
    }
  }
  PrintFolder(folders.inbox);

  // The user bans the sender of a message still in the Inbox, with the
  // option to move banned mail to the junk folder set: spam the scan
  // missed if there is any, else the last message.
  Ref<MemoryItem> unwanted;
  // Mailbox items carry no spam label, so each is matched to its sample by subject. The !unwanted
  // test keeps the first match; the loops run on but change nothing more.
  for (const Ref<MemoryItem>& item : folders.inbox->items()) {
    for (const auto& sample : host::memory::SampleMessages()) {
      if (sample.spam && sample.message.subject == item->message().subject && !unwanted) {
        unwanted = item;
      }
    }
  }
  if (!unwanted && folders.inbox->item_count() > 0) {
    // Items are counted from 1, so with 3 messages item(3) is the last. An empty Inbox leaves
    // unwanted unset, and the whole ban step is then skipped.
    unwanted = folders.inbox->item(folders.inbox->item_count());
  }
  if (unwanted) {
    std::printf("\n> The user selects \"%s\" (banned mail is to be moved).\n",
                unwanted->message().subject.c_str());
    // The setting, the selection and the answer must all be in place before the click, since the
    // button's handler runs, and asks its question, inside ClickButton.
    SaveQzSetting(settings, keys::kMoveBanned, "1");
    folders.explorer->Select({unwanted});
    ui.QueueAnswer(MsgBoxResult::kYes);
    ClickButton(host, "Ban Sender");
    std::printf("  it is now in \"%s\"; %s holds:\n", unwanted->Parent()->name().c_str(),
                std::string(kBanFileName).c_str());
    // The entries are read back from the file on disk, not from the add-in's memory, so the output
    // shows what was really written.
    for (const std::string& entry :
         ReadListFile(DataFilePath(addin_folder, kBanFileName), CountLineForm::kField)) {
      std::printf("    %s\n", entry.c_str());
    }
  }

  std::printf("\n> New mail arrives: the mail server delivers a message and reports it.\n");
  // The event has to be posted before Deliver, because the add-in's handler runs during the
  // delivery and waits there for it. Posted afterwards, it would come too late for that wait.
  loop.PostAtYield(2, [&host] { host.RaiseNewMail(); });
  Ref<MemoryItem> arrived = folders.inbox->Deliver(
      {.subject = "FREE casino bonus - claim your winnings now",
       .body = "You have won! Claim your free casino bonus. Act now, limited time offer. "
               "Click here to unsubscribe.",
       .sender_address = "bonus@lucky-casino.example",
       .sender_name = "Lucky Casino"});
  std::printf("  \"%s\" is now in \"%s\".\n", arrived->message().subject.c_str(),
              arrived->Parent()->name().c_str());

  std::printf("\n> The user shows the junk folder.\n");
  folders.explorer->ShowFolder(junk);
  PrintToolbar(host);
  PrintFolder(junk);

  // The button is clicked twice with opposite answers: the count after No shows what a refusal
  // leaves, and the count after Yes shows where the messages went. Each answer is queued just
  // before its own click, so the two cannot be mixed up.
  ui.QueueAnswer(MsgBoxResult::kNo);
  ClickButton(host, kEmptyJunk);
  std::printf("  the junk folder still holds %d messages.\n", junk->item_count());
  ui.QueueAnswer(MsgBoxResult::kYes);
  ClickButton(host, kEmptyJunk);
  std::printf("  the junk folder holds %d messages; \"Deleted Items\" holds %d.\n",
              junk->item_count(), folders.deleted_items->item_count());

  std::printf("\n> The host quits.\n");
  // Quitting comes before the count so that a box shown during shutdown is counted too, and while
  // the Ui, the settings and the loop still exist for the add-in to use.
  host.Quit();
  std::printf("  %zu message box(es) were shown in all.\n", ui.boxes.size());
  return 0;
}

}  // namespace qz::demo
