#ifndef QUENZIL_TESTS_ADDIN_CONNECT_FIXTURE_H_
#define QUENZIL_TESTS_ADDIN_CONNECT_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "addin/connect.h"
#include "host/memory/memory_host.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/text_file.h"
#include "store/data_files.h"
#include "store/phrase_file.h"
#include "store/settings_keys.h"

namespace qz::testing {

using host::Ref;
using host::memory::MailMessage;
using host::memory::MemoryCommandBar;
using host::memory::MemoryCommandBarControl;
using host::memory::MemoryExplorer;
using host::memory::MemoryFolder;
using host::memory::MemoryHost;
using host::memory::MemoryItem;
using host::memory::Op;

// A data folder of its own under the system's temporary folder holding the
// five data files: a phrase file whose one phrase "cheap pills" (category 8,
// score 3) makes any message containing it junk, and empty custom filter and
// sender list files. Removed with everything in it at the end.
class TempDataFolder {
 public:
  TempDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz-addin-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern + kPathSeparator;
    WritePhraseFile(File(kPhraseFileName), {{"cheap pills", "3", "8"}});
    WriteCustomFilterFile(File(kCustomFilterFileName), {});
    for (std::string_view name : {kBanFileName, kAllowFileName, kContactFileName}) {
      WriteListFileDialogForm(File(name), {});
    }
  }
  ~TempDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  // The folder, ending in the path separator.
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return DataFilePath(path_, name); }

  // The raw content of a data file ("" when it does not exist).
  std::string Read(std::string_view name) const {
    std::string path = File(name);
    if (!std::filesystem::exists(path)) return "";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string content;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    std::fclose(f);
    return content;
  }
  void Write(std::string_view name, std::string_view content) const {
    std::FILE* f = std::fopen(File(name).c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  void Remove(std::string_view name) const { std::filesystem::remove(File(name)); }

 private:
  std::string path_;
};

// Messages the fixture's phrase file judges.
inline MailMessage JunkMessage(std::string subject = "Cheap pills today",
                               std::string sender = "spammer@junk.example") {
  MailMessage m;
  m.subject = std::move(subject);
  m.body = "Order cheap pills now.";
  m.sender_address = std::move(sender);
  m.sender_name = "Spam Sender";
  return m;
}
inline MailMessage GoodMessage(std::string subject = "Lunch on Friday?",
                               std::string sender = "ann@friends.example") {
  MailMessage m;
  m.subject = std::move(subject);
  m.body = "Shall we meet at noon?";
  m.sender_address = std::move(sender);
  m.sender_name = "Ann";
  return m;
}

// An in-memory host with one store ("Personal Folders": Inbox, Deleted
// Items, Contacts, Calendar), one explorer window on the Inbox, the add-in
// registered, and the scripted platform services.
class ConnectFixture : public ::testing::Test {
 protected:
  ConnectFixture() {
    store = host.AddStore("Personal Folders");
    inbox = store->AddFolder("Inbox");
    deleted_items = store->AddFolder("Deleted Items");
    contacts = store->AddFolder("Contacts", host::kContactItemType);
    calendar = store->AddFolder("Calendar", host::kAppointmentItemType);
    window = host.OpenExplorer(inbox);
    host.RegisterAddIn(ConnectRegistration(services));
  }
  // The add-in goes while the services it uses are still there.
  ~ConnectFixture() override { host.UnloadAddIn(kConnectProgId); }

  // Loads the add-in as during the host's start-up and reports the start-up
  // complete.
  void Start() {
    host.LoadAddIns(host::kConnectAtStartup);
    host.StartupComplete();
  }
  // The host quits and starts again with the same mailbox and bars.
  void Restart() {
    host.Quit();
    Start();
  }

  Connect& connect() {
    auto* c = dynamic_cast<Connect*>(host.addin(kConnectProgId));
    EXPECT_NE(c, nullptr) << "the add-in is not loaded";
    return *c;
  }
  AddinState& state() { return connect().state(); }

  // The "Junk Mail" folder under the Inbox, or Nothing.
  Ref<MemoryFolder> junk() {
    for (const Ref<MemoryFolder>& f : inbox->subfolders()) {
      if (f->name() == "Junk Mail") return f;
    }
    return nullptr;
  }
  std::vector<Ref<MemoryCommandBar>> bars() { return host.command_bars()->BarsNamed("Quenzil"); }
  // The button of the add-in's bar with that caption (the first one).
  Ref<MemoryCommandBarControl> button(std::string_view caption) {
    for (const Ref<MemoryCommandBar>& bar : bars()) {
      for (const Ref<MemoryCommandBarControl>& c : bar->ControlsCaptioned(caption)) return c;
    }
    ADD_FAILURE() << "no button " << caption;
    return nullptr;
  }
  Ref<MemoryCommandBarControl> first_button() { return bars().at(0)->controls().at(0); }
  bool Click(std::string_view caption) { return host.Click(button(caption)); }

  std::string Setting(std::string_view key) { return GetQzSetting(settings, key); }
  void SetSetting(std::string_view key, std::string_view value) {
    SaveQzSetting(settings, key, value);
  }

  // Subjects of a folder's items, in order.
  static std::vector<std::string> Subjects(const Ref<MemoryFolder>& folder) {
    std::vector<std::string> out;
    for (const Ref<MemoryItem>& item : folder->items()) out.push_back(item->message().subject);
    return out;
  }

  MemorySettingsStore settings;
  ScriptedUi ui;
  TestMessageLoop loop;
  RecordingShell shell;
  TempDataFolder data;
  MemoryHost host;
  Ref<MemoryFolder> store, inbox, deleted_items, contacts, calendar;
  Ref<MemoryExplorer> window;
  Services services{settings,
                    ui,
                    loop,
                    shell,
                    host.components(),
                    [this] { return host.application(); },
                    data.path()};
};

}  // namespace qz::testing

#endif  // QUENZIL_TESTS_ADDIN_CONNECT_FIXTURE_H_
