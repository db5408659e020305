// The verdict on the sample mailbox: a first start installs the add-in's
// folder from the shipped files, the data folder is located, the phrase
// table and the sender lists are loaded, every weight is 5 as the first run
// writes them, and every sample message is judged.

#include "verdict_section.h"

#include <cstdio>
#include <string>

#include "engine/data_folder.h"
#include "engine/verdict.h"
#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/phrase_table.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"

namespace qz::demo {
namespace {

// Two decimals, right-aligned in 8 places to fit under the "total" heading: 12.5 gives three
// blanks and "12.50". A longer number widens the column, and snprintf cuts the text at 31
// characters.
std::string Fixed(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.2f", static_cast<double>(value));
  return text;
}

}  // namespace

int RunVerdictSection(const std::string& shipped, const std::string& addin_folder) {
  std::printf("== The sample mailbox, judged with the shipped phrase file ==\n\n");
  MemorySettingsStore settings;
  ScriptedUi ui;
  ui.on_box = [](const ScriptedUi::Box& box) {
    std::printf("[box \"%s\"] %s\n", box.title.c_str(), box.text.c_str());
  };
  TestMessageLoop loop;
  RecordingShell shell;
  host::memory::MemoryHost host;
  host::memory::StandardFolders folders = host::memory::BuildStandardLayout(host);
  // The application function is left empty, as this section loads no add-in into the host and
  // calls the engine and store functions directly.
  Services services{settings, ui, loop, shell, host.components(), {}, addin_folder};
  services.shipped_data_folder = shipped;
  AddinState s(services);

  // Locating comes first because the loading below depends on the folder it finds; its outcome is
  // read from DataFilesMissing, not from a return value.
  LocateDataFolder(s);
  if (s.DataFilesMissing) {
    std::fprintf(stderr, "quenzil_demo: the data files were not found in %s\n", shipped.c_str());
    return 1;
  }
  // The settings store starts empty, so the weights are written before anything is loaded or
  // judged.
  for (std::string_view key : keys::kWeightKeys) SaveWeight(settings, key, "5");
  LoadPhraseTable(s);
  LoadSenderLists(s);
  std::printf("Data folder installed and located; %d phrases loaded, %d banned, %d allowed.\n\n",
              s.PhraseCount, s.BannedCount, s.AllowedCount);

  // Samples and delivered items are paired by index below, which relies on the delivery returning
  // the items in sample order.
  const auto& samples = host::memory::SampleMessages();
  const auto items = host::memory::DeliverSampleMessages(folders.inbox);
  std::printf("%-44s %-28s %8s  %s\n", "subject", "sender", "total", "verdict");
  int agreed = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const host::memory::MailMessage& m = samples[i].message;
    const Verdict v = JudgeMail(s, items[i]);
    const bool spam = samples[i].spam;
    // The comparison counts as 1 or 0, so spam called junk and normal mail left alone both add
    // one. On a mismatch the label spam decides the remark: true means a missed spam, false a
    // false alarm.
    agreed += v.junk == spam;
    std::printf("%-44.44s %-28.28s %s  %-8s%s\n", m.subject.c_str(), m.sender_address.c_str(),
                Fixed(v.total).c_str(), v.junk ? "junk" : "not junk",
                v.junk == spam ? "" : (spam ? "  (missed spam)" : "  (false alarm)"));
  }
  std::printf("\n%d of %zu verdicts agree with a reader's judgement.\n\n", agreed, items.size());
  return 0;
}

}  // namespace qz::demo
