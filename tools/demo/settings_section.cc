// The Settings dialog in the scripted Ui: everything goes through what the
// host offers (the add-in's loading, the mail server, the toolbar's buttons),
// and the dialog is worked through its controls, as the user would click.

#include "settings_section.h"

#include <cstdio>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "engine/verdict.h"
#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/settings_keys.h"
#include "ui/settings/frm_settings.h"

namespace qz::demo {
namespace {

using host::Ref;
using host::memory::MailMessage;
using host::memory::MemoryFolder;
using host::memory::MemoryItem;

// The two messages judged before and after the save.
const std::vector<MailMessage>& Messages() {
  // Built at the first call and then shared, so both rounds judge identical mail. The second
  // sender must stay the same as the address typed into the ban box in the dialog script, or the
  // ban would not touch that message.
  static const std::vector<MailMessage> messages = {
      {.subject = "Online casino night at the club",
       .body = "Join our online casino night on Friday; the proceeds go to the youth team.",
       .sender_address = "events@golfclub.example",
       .sender_name = "Golf Club"},
      {.subject = "Quarterly figures",
       .body = "The meeting agenda and the figures are attached.",
       .sender_address = "reports@bigcorp.example",
       .sender_name = "Reports"},
  };
  return messages;
}

}  // namespace

int RunSettingsSection(const std::string& shipped, const std::string& addin_folder) {
  MemorySettingsStore settings;
  ScriptedUi ui;
  ui.on_box = [](const ScriptedUi::Box& box) {
    // Any answer other than Yes or No is printed as OK.
    std::printf("  [box \"%s\"] %s -> %s\n", box.title.c_str(), box.text.c_str(),
                box.answer == MsgBoxResult::kYes  ? "Yes"
                : box.answer == MsgBoxResult::kNo ? "No"
                                                  : "OK");
  };
  TestMessageLoop loop;
  RecordingShell shell;
  host::memory::MemoryHost host;
  host::memory::StandardFolders folders = host::memory::BuildStandardLayout(host);
  Services services{
      settings,    ui, loop, shell, host.components(), [&host] { return host.application(); },
      addin_folder};
  services.shipped_data_folder = shipped;

  std::printf("\n== The Settings dialog, through the toolbar ==\n\n");
  host.RegisterAddIn(ConnectRegistration(services));
  host.LoadAddIns(host::kConnectAtStartup);
  host.StartupComplete();
  // The cast gives null when the host has no such add-in or it is of another type, and the null
  // test then keeps disable_plugin from being called. The host keeps the object, so the pointer is
  // good only until the add-in is unloaded.
  auto* connect = dynamic_cast<Connect*>(host.addin(kConnectProgId));
  if (connect == nullptr || connect->disable_plugin()) {
    std::fprintf(stderr, "quenzil_demo: the add-in did not start\n");
    return 1;
  }
  // A reference to the add-in's live state, not a copy: the second round has to be judged with
  // whatever the dialog changed.
  AddinState& s = connect->state();

  // The mail server delivers each message; the add-in judges it as it lands
  // (its handler waits for the new-mail event, raised at its second yield).
  auto deliver_all = [&] {
    for (const MailMessage& m : Messages()) {
      // Posted anew for each message and before its delivery, since one posted event serves one
      // wait.
      loop.PostAtYield(2, [&host] { host.RaiseNewMail(); });
      Ref<MemoryItem> item = folders.inbox->Deliver(m);
      // The verdict is asked for here to get its total for the printout. The name after the arrow
      // is the folder the message lies in, not a rendering of this verdict.
      const Verdict v = JudgeMail(s, item);
      std::printf("  %-34.34s from %-26.26s total %8.2f  -> %s\n", m.subject.c_str(),
                  m.sender_address.c_str(), static_cast<double>(v.total),
                  item->Parent()->name().c_str());
    }
  };
  std::printf("Mail arrives with the first-run weights (all 5) and empty lists:\n");
  deliver_all();

  std::printf("\nThe user clicks \"Settings\" on the \"%s\" toolbar:\n",
              std::string(kCommandBarName).c_str());
  // The script is registered before the button is clicked, because it runs while the dialog is
  // showing, inside host.Click further down. The static_cast relies on the form shown under this
  // name being a frmSettings.
  ui.OnShow("frmSettings", [](ui::Form& form) {
    auto& d = static_cast<frmSettings&>(form);
    std::printf("  dialog \"%s\" opens on the \"%s\" page; %s\n", d.caption.c_str(),
                d.TabStrip1->SelectedCaption().c_str(), d.Label36->caption().c_str());
    d.TabStrip1->ClickTab(1);
    // The old slider value is printed before set_value replaces it.
    std::printf("  \"%s\": Casino Ads slider %d -> 1\n", d.TabStrip1->SelectedCaption().c_str(),
                d.sldrCasino->value());
    d.sldrCasino->set_value(1);
    d.TabStrip1->ClickTab(3);
    d.txtBanned->Type("reports@bigcorp.example");
    // The address must be typed first, as this button adds what the text box holds. The list is
    // then read from its control, so the output shows what the user would see.
    d.Command3->Click();
    std::printf("  \"%s\": added \"%s\"; the list shows:", d.TabStrip1->SelectedCaption().c_str(),
                d.txtBanned->text().c_str());
    for (const std::string& entry : d.lstBanned->items()) std::printf(" \"%s\"", entry.c_str());
    std::printf("\n  Ok\n");
    // Ok comes last, after the edits on both pages; it brings up the question that the queued Yes
    // answers.
    d.Command1->Click();
  });
  // Queued ahead of the click, because the question comes up before Click returns.
  ui.QueueAnswer(MsgBoxResult::kYes);
  Ref<host::memory::MemoryCommandBarControl> settings_button;
  for (const auto& bar : host.command_bars()->BarsNamed(kCommandBarName)) {
    // If several controls had this caption, the last one found would be used. With none the
    // reference stays unset, and the test below ends the section with status 1.
    for (const auto& control : bar->ControlsCaptioned("Settings")) settings_button = control;
  }
  if (!settings_button || !host.Click(settings_button)) {
    std::fprintf(stderr, "quenzil_demo: no Settings button to click\n");
    return 1;
  }
  // Both values come from the settings store and not from the dialog's controls, so they show what
  // the save wrote.
  std::printf("  saved: Weights/Casino = %s, Settings/DefaultFolderName = %s\n",
              settings.GetSetting(keys::kApp, keys::kWeights, keys::kCasino).c_str(),
              GetQzSetting(settings, keys::kDefaultFolderName).c_str());

  std::printf("\nThe same mail arrives again:\n");
  deliver_all();
  // Unloading ends the life of the state behind connect and s, so neither may be used after this.
  // It is done while the local objects the add-in works with still exist.
  host.UnloadAddIn(kConnectProgId);
  return 0;
}

}  // namespace qz::demo
