// quenzil_demo: judges the sample mailbox of the in-memory host with the
// shipped data files and prints every verdict with its total.
//
//   quenzil_demo SHIPPED_DATA_FOLDER
//
// It plays a first start: the add-in's own folder (a fresh temporary one) is
// installed from the shipped files, located, and the phrase table and the
// sender lists are loaded from it; every weight is 5, as the first run
// writes them. Then the Settings section (settings_section.h) starts the
// add-in itself and changes a weight and a list through the Settings dialog.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/data_folder.h"
#include "engine/verdict.h"
#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"
#include "platform/failure.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "settings_section.h"
#include "store/phrase_table.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"

namespace {

using namespace qz;

std::string Fixed(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.2f", static_cast<double>(value));
  return text;
}

int Run(const std::string& shipped, const std::string& addin_folder) {
  MemorySettingsStore settings;
  ScriptedUi ui;
  ui.on_box = [](const ScriptedUi::Box& box) {
    std::printf("[box \"%s\"] %s\n", box.title.c_str(), box.text.c_str());
  };
  TestMessageLoop loop;
  RecordingShell shell;
  host::memory::MemoryHost host;
  host::memory::StandardFolders folders = host::memory::BuildStandardLayout(host);
  Services services{settings, ui, loop, shell, host.components(), {}, addin_folder};
  services.shipped_data_folder = shipped;
  AddinState s(services);

  LocateDataFolder(s);
  if (s.DataFilesMissing) {
    std::fprintf(stderr, "quenzil_demo: the data files were not found in %s\n", shipped.c_str());
    return 1;
  }
  for (std::string_view key : keys::kWeightKeys) SaveWeight(settings, key, "5");
  LoadPhraseTable(s);
  LoadSenderLists(s);
  std::printf("Data folder installed and located; %d phrases loaded, %d banned, %d allowed.\n\n",
              s.PhraseCount, s.BannedCount, s.AllowedCount);

  const auto& samples = host::memory::SampleMessages();
  const auto items = host::memory::DeliverSampleMessages(folders.inbox);
  std::printf("%-44s %-28s %8s  %s\n", "subject", "sender", "total", "verdict");
  int agreed = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const host::memory::MailMessage& m = samples[i].message;
    const Verdict v = JudgeMail(s, items[i]);
    const bool spam = samples[i].spam;
    agreed += v.junk == spam;
    std::printf("%-44.44s %-28.28s %s  %-8s%s\n", m.subject.c_str(), m.sender_address.c_str(),
                Fixed(v.total).c_str(), v.junk ? "junk" : "not junk",
                v.junk == spam ? "" : (spam ? "  (missed spam)" : "  (false alarm)"));
  }
  std::printf("\n%d of %zu verdicts agree with a reader's judgement.\n", agreed, items.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quenzil_demo SHIPPED_DATA_FOLDER\n");
    return 2;
  }
  std::string shipped = argv[1];
  if (shipped.back() != '/') shipped += '/';
  std::string temp = std::filesystem::temp_directory_path() / "quenzil-demo-XXXXXX";
  if (mkdtemp(temp.data()) == nullptr) {
    std::perror("quenzil_demo");
    return 1;
  }
  int result = 1;
  try {
    // The add-in folder does not exist yet: the first start installs it.
    result = Run(shipped, temp + "/quenzil/");
    if (result == 0) result = demo::RunSettingsSection(shipped, temp + "/quenzil-settings/");
  } catch (const Failure& failure) {
    std::fprintf(stderr, "quenzil_demo: %s (error %d)\n", failure.description().c_str(),
                 failure.number());
  }
  std::filesystem::remove_all(temp);
  return result;
}
