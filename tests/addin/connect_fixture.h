#ifndef QUENZIL_TESTS_ADDIN_CONNECT_FIXTURE_H_
#define QUENZIL_TESTS_ADDIN_CONNECT_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "addin/connect.h"
#include "store/settings_keys.h"
#include "support/data_folder.h"
#include "support/environment.h"

// The add-in loaded into the standard mailbox of the in-memory host, with a
// data folder of its own as the add-in's folder.
namespace qz::test {

using host::memory::MemoryCommandBar;
using host::memory::MemoryCommandBarControl;
using host::memory::Op;

// Messages the TestDataFolder's phrase file judges.
inline MailMessage JunkMessage(std::string subject = "Cheap pills today",
                               std::string sender = "spammer@junk.example") {
  return {.subject = std::move(subject),
          .body = "Order cheap pills now.",
          .sender_address = std::move(sender),
          .sender_name = "Spam Sender"};
}
inline MailMessage GoodMessage(std::string subject = "Lunch on Friday?",
                               std::string sender = "ann@friends.example") {
  return {.subject = std::move(subject),
          .body = "Shall we meet at noon?",
          .sender_address = std::move(sender),
          .sender_name = "Ann"};
}

// Subjects of a folder's items, in order.
inline std::vector<std::string> Subjects(const Ref<MemoryFolder>& folder) {
  std::vector<std::string> out;
  for (const Ref<MemoryItem>& item : folder->items()) out.push_back(item->message().subject);
  return out;
}

class ConnectFixture : public ::testing::Test, public TestEnvironment {
 protected:
  ConnectFixture() {
    services.addin_folder = data.folder();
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
  // The host quits and starts again over the same mailbox and bars.
  void Restart() {
    host.Quit();
    Start();
  }

  Connect& connect() {
    auto* c = dynamic_cast<Connect*>(host.addin(kConnectProgId));
    if (c == nullptr) throw std::logic_error("the add-in is not loaded");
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
  // The first button of the add-in's bar with that caption.
  Ref<MemoryCommandBarControl> button(std::string_view caption) {
    for (const Ref<MemoryCommandBar>& bar : bars()) {
      for (const Ref<MemoryCommandBarControl>& c : bar->ControlsCaptioned(caption)) return c;
    }
    throw std::logic_error("no button " + std::string(caption));
  }
  Ref<MemoryCommandBarControl> first_button() { return bars().at(0)->controls().at(0); }
  // The user clicks the button with that caption; false when the host
  // ignored the click (hidden or disabled button).
  bool Click(std::string_view caption) { return host.Click(button(caption)); }

  std::string Setting(std::string_view key) { return GetQzSetting(settings, key); }
  void SetSetting(std::string_view key, std::string_view value) {
    SaveQzSetting(settings, key, value);
  }

  TestDataFolder data;
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_ADDIN_CONNECT_FIXTURE_H_
