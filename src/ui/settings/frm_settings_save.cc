// "Ok": writes the whole dialog back after confirmation, then refreshes the
// engine state that depends on it.

#include <string>

#include "engine/folder_location.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "store/data_files.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "ui/settings/frm_settings.h"

namespace qz {
namespace {

// "There was a SaveSettings Error: ..."; the line is the saving step.
constexpr std::string_view kSaveOperation = "SaveSettings";

}  // namespace

void frmSettings::KeepUnreadFile(std::string_view file_name) {
  auto unread = unread_files_.find(file_name);
  if (unread == unread_files_.end()) return;
  // The copy is named after the file as it is spelt on disk.
  const std::string path = ResolvePath(DataFilePath(s_.DataFolder, file_name));
  if (PlainFileExists(path)) {
    const std::string copy = KeepCopyOf(path);
    s_.env.ui.MsgBox(KeptCopyNotice(path, copy), MsgBoxButtons::kOkOnly, kDialogTitle);
  }
  unread_files_.erase(unread);
}

void frmSettings::SaveJunkFolder() {
  if (!JunkFolderChanged) return;
  s_.JunkMailName = s_.CurrentFolderName;
  s_.JunkMailID = s_.CurrentFolderID;
  SaveQzSetting(s_.env.settings, keys::kJunkMailID, s_.JunkMailID);
  SaveQzSetting(s_.env.settings, keys::kJunkMailName, s_.JunkMailName);
  s_.JunkMailFolder = FindJunkMailFolder(s_, s_.JunkMailID);
}

void frmSettings::Command1_Click() {
  // A second click while the phrase table is being rebuilt (which yields)
  // would save half-refreshed state again.
  if (saving_) return;
  if (s_.env.ui.MsgBox("Are you sure you want to save your settings?", MsgBoxButtons::kYesNo,
                       "Warning") != MsgBoxResult::kYes) {
    return;
  }
  saving_ = true;
  // Every step is tried, so one that fails keeps no other from being saved;
  // the dialog then stays open with its edits.
  bool failed = false;
  Steps steps([&failed, report = ReportAndContinue(s_.env.ui, std::string(kSaveOperation))](
                  const Failure& f, int line) {
    failed = true;
    return report(f, line);
  });
  SettingsStore& store = s_.env.settings;
  steps(2, [&] { SaveJunkFolder(); });
  steps(3, [&] { SaveFilterTree(); });
  steps(4, [&] {
    for (const auto& [slider, key] : WeightSliders()) {
      SaveWeight(store, key, Decimal(slider->value()));
    }
  });
  steps(5, [&] {
    for (const auto& [box, key] : OptionBoxes()) SaveQzSetting(store, key, Decimal(box->value()));
  });
  steps(6, [&] {
    KeepUnreadFile(kDialogBanFileName);
    WriteListFileDialogForm(DataFilePath(s_.DataFolder, kDialogBanFileName), lstBanned->items());
  });
  steps(7, [&] {
    KeepUnreadFile(kDialogAllowFileName);
    WriteListFileDialogForm(DataFilePath(s_.DataFolder, kDialogAllowFileName), lstAllowed->items());
  });
  steps(8, [&] { SaveQzSetting(store, keys::kDefaultFolderName, SelectedInboxName); });
  steps(9, [&] {
    s_.InboxStoreIndex = FindInboxStore(s_, s_.GblOutlook->Session()->Folders()->Count());
  });
  steps(10, [&] { LoadPhraseTable(s_); });
  saving_ = false;
  if (!failed) Unload();
}

}  // namespace qz
