/*
 * Builds a small mail host, data files and settings around one settings dialog, then lets a test
 * drive that dialog by script. The constructor prepares two stores and a session whose junk folder
 * and current folder point into the first. Open registers the script and shows the dialog, after
 * which the test reads back files, message boxes and setting writes. Data files use CR LF line
 * ends, with the number of entries on the first line of a list.
 */
#include "settings_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/data_files.h"
#include "store/phrase_file.h"

namespace qz::testing {

void OrderRecordingStore::SaveSetting(std::string_view app, std::string_view section,
                                      std::string_view key, std::string_view value) {
  // The note is taken before the value is stored, so it captures the state at the moment the write
  // was requested.
  if (note) notes.push_back(note());
  MemorySettingsStore::SaveSetting(app, section, key, value);
}

// The session is built from env and the dialog from the session, so the members must be declared
// in that order.
SettingsDialogTest::SettingsDialogTest()
    : env{.settings = settings,
          .ui = ui,
          .loop = loop,
          .shell = shell,
          .components = host.components(),
          .create_application = [this] { return host.application(); },
          .addin_folder = "",
          .default_help_base = "https://help.quenzil.invalid/"},
      s(env),
      dialog(s) {
  personal = host.AddStore("Personal Folders");
  inbox = personal->AddFolder("Inbox");
  junk = inbox->AddFolder("Junk Mail");
  deleted = personal->AddFolder("Deleted Items");
  archive = host.AddStore("Archive");
  archive->AddFolder("Old Mail");

  WritePhraseFile(data_folder + "Orvane.Dat",
                  {{"free money", "2", "3"}, {"unsubscribe", "0.5", "8"}});
  // A lone count of 0 is a valid empty list.
  for (std::string_view name : {"OrvaneCust.Dat", "AddBan.Dat", "AddAllow.Dat", "AddContact.Dat"}) {
    WriteDataFile(name, {"0"});
  }

  s.GblOutlook = host.application();
  s.DataFolder = data_folder;
  s.JunkMailName = junk->name();
  s.JunkMailID = junk->entry_id();
  s.JunkMailFolder = junk;
  // Counted from 1: this is "Personal Folders", the first store added.
  s.InboxStoreIndex = 1;
  s.CurrentFolderName = inbox->name();
  s.CurrentFolderID = inbox->entry_id();
  Set("Settings", "DefaultFolderName", "Personal Folders");
  // Drops the write just above, so a test sees only what happens after the setup.
  ForgetWrites();
}

void SettingsDialogTest::Open(const std::function<void(frmSettings&)>& script) {
  // The script must be registered before ShowModal, which runs it while the dialog is up. The cast
  // relies on the form name belonging to frmSettings.
  ui.OnShow("frmSettings", [script](ui::Form& form) { script(static_cast<frmSettings&>(form)); });
  dialog.ShowModal();
}

void SettingsDialogTest::WriteDataFile(std::string_view name,
                                       const std::vector<std::string>& lines) {
  // Binary mode keeps CR LF as written on every platform. The caller supplies the count line
  // itself, so a test can also write one that doesn't fit.
  std::ofstream out(data_folder + std::string(name), std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
}

// A file that can't be opened reads as empty, so this doesn't tell a missing file from an empty
// one.
std::string SettingsDialogTest::DataFileBytes(std::string_view name) const {
  std::ifstream in(data_folder + std::string(name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> SettingsDialogTest::ReadDataFile(std::string_view name) const {
  const std::string bytes = DataFileBytes(name);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      // A last line without CR LF is marked, so comparing it with the plain text fails. "1\r\na@x"
      // gives "1" and "a@x<no CR LF>".
      lines.push_back(bytes.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void SettingsDialogTest::RemoveDataFile(std::string_view name) {
  std::filesystem::remove(data_folder + std::string(name));
}

void SettingsDialogTest::WriteFilters(const std::vector<std::vector<std::string>>& filters) {
  // The count is of filters, not of lines: two filters of three lines each give "2" followed by
  // six lines.
  std::vector<std::string> lines = {std::to_string(filters.size())};
  for (const auto& filter : filters) lines.insert(lines.end(), filter.begin(), filter.end());
  WriteDataFile("OrvaneCust.Dat", lines);
}

std::vector<std::string> SettingsDialogTest::Writes() const {
  std::vector<std::string> out;
  const auto& all = settings.writes();
  // Starts at the mark left by ForgetWrites. A test that replaces the store must call ForgetWrites
  // again, or an old mark would hide the new store's first writes.
  for (size_t i = writes_before_; i < all.size(); ++i) {
    out.push_back(all[i].section + "/" + all[i].key + "=" + all[i].value);
  }
  return out;
}

std::vector<std::string> Keys(const frmSettings& d) {
  std::vector<std::string> keys;
  for (const ui::TreeNode* node : d.TreeView1->nodes()) keys.push_back(node->key());
  return keys;
}

std::vector<std::string> Texts(const frmSettings& d) {
  std::vector<std::string> texts;
  for (const ui::TreeNode* node : d.TreeView1->nodes()) texts.push_back(node->text());
  return texts;
}

// Category and weight are row positions in the two combo boxes, not a category id or a weight
// value.
void AddFilter(frmSettings& d, std::string_view text, int category, int weight) {
  d.txtFilterText->Type(text);
  d.Combo1->ClickItem(category);
  d.Combo2->ClickItem(weight);
  d.Command10->Click();
}

// Pass the number of boxes seen so far to get only the later ones; a start at or past the end
// gives an empty list.
std::vector<std::string> BoxTextsFrom(const ScriptedUi& ui, size_t from) {
  std::vector<std::string> texts;
  for (size_t i = from; i < ui.boxes.size(); ++i) texts.push_back(ui.boxes[i].text);
  return texts;
}

}  // namespace qz::testing
