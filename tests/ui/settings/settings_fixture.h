#ifndef QUENZIL_TESTS_UI_SETTINGS_SETTINGS_FIXTURE_H_
#define QUENZIL_TESTS_UI_SETTINGS_SETTINGS_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/memory/memory_host.h"
#include "platform/message_loop.h"
#include "platform/scripted_ui.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/state.h"
#include "support/temp_folder.h"
#include "ui/settings/frm_settings.h"

namespace qz::testing {

// A settings store that also notes, at every write, which data files the
// dialog had already rewritten, so a test can check the order of keys and
// files together.
class OrderRecordingStore : public MemorySettingsStore {
 public:
  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override;
  // Called before each write is recorded; returns a note kept with it.
  std::function<std::string()> note;
  std::vector<std::string> notes;
};

// The keys of the filter tree's nodes and their texts, in node order.
std::vector<std::string> Keys(const frmSettings& d);
std::vector<std::string> Texts(const frmSettings& d);
// Types `text` into the filter editor, picks category and weight by position
// in their lists, and clicks Add.
void AddFilter(frmSettings& d, std::string_view text, int category = 0, int weight = 0);
// The texts of the boxes shown since `from`.
std::vector<std::string> BoxTextsFrom(const ScriptedUi& ui, size_t from = 0);

// A mail client with two stores ("Personal Folders" with Inbox, Junk Mail
// and Deleted Items; "Archive" without an Inbox), a data folder holding the
// five data files (empty lists and filters, a small phrase file), the
// scripted Ui, a test message loop, a recording shell, and one frmSettings
// kept across openings as the add-in keeps it.
class SettingsDialogTest : public ::testing::Test {
 protected:
  SettingsDialogTest();

  // Shows the dialog modally and runs `script` in it as the user. When the
  // script leaves the dialog open, the scripted Ui presses the close box.
  void Open(const std::function<void(frmSettings&)>& script);

  // Data files, by name, as lines without their CR LF.
  void WriteDataFile(std::string_view name, const std::vector<std::string>& lines);
  std::vector<std::string> ReadDataFile(std::string_view name) const;
  std::string DataFileBytes(std::string_view name) const;
  void RemoveDataFile(std::string_view name);
  // Writes the custom filter file from (text, category, weight) triples.
  void WriteFilters(const std::vector<std::vector<std::string>>& filters);

  // The settings the dialog wrote, as "Section/Key=value", in order.
  std::vector<std::string> Writes() const;
  void Set(std::string_view section, std::string_view key, std::string_view value) {
    settings.SaveSetting("Quenzil", section, key, value);
  }
  std::string Get(std::string_view section, std::string_view key) {
    return settings.GetSetting("Quenzil", section, key);
  }
  // Forgets the writes made so far (the fixture's own set-up included).
  void ForgetWrites() { writes_before_ = settings.writes().size(); }

  OrderRecordingStore settings;
  ScriptedUi ui;
  TestMessageLoop loop;
  RecordingShell shell;
  host::memory::MemoryHost host;
  Services env;
  AddinState s;
  host::Ref<host::memory::MemoryFolder> personal, inbox, junk, deleted, archive;
  test::TempFolder temp;
  std::string data_folder = temp.folder();
  frmSettings dialog;

 private:
  size_t writes_before_ = 0;
};

}  // namespace qz::testing

#endif  // QUENZIL_TESTS_UI_SETTINGS_SETTINGS_FIXTURE_H_
