/*
 * Ties the add-in's life to the host: connection stores the application, locates the data folder
 * and subscribes to events, start-up prepares the junk folder, toolbar and phrase table, and
 * disconnection lets the application go. Connection and start-up run as numbered steps under one
 * failure policy, so a failing step ends the sequence but keeps what earlier steps set up. The
 * steps pass results on through the shared state, such as InboxStoreIndex and JunkMailID, so their
 * order matters.
 */
#include "addin/connect.h"

#include <utility>

#include "engine/data_folder.h"
#include "engine/folder_location.h"
#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "ui/settings/frm_settings.h"

namespace qz {

namespace {

constexpr std::string_view kStartupPrefix = "IDTExtensibility2_OnStartupComplete: ";

int32_t TopLevelFolderCount(const host::Ref<host::Application>& app) {
  return app->Session()->Folders()->Count();
}

}  // namespace

Connect::Connect(Services& services) : s_(services) {}

// The event handlers capture this object, so each subscription ends before the reference it
// belongs to is released.
Connect::~Connect() {
  oHostApp_NewMail_.Reset();
  oHostApp_Quit_.Reset();
  oHostApp.Release();
  NewExplorer_FolderSwitch_.Reset();
  NewExplorer_Close_.Reset();
  NewExplorer.Release();
  btnSpamFilter_Click_.Reset();
  btnSpamFilter.Release();
  btnBanEMail_Click_.Reset();
  btnBanEMail.Release();
  btnAllowEMail_Click_.Reset();
  btnAllowEMail.Release();
  btnSettings_Click_.Reset();
  btnSettings.Release();
  myOlItems_ItemAdd_.Reset();
  myOlItems.Release();
}

void Connect::IDTExtensibility2_OnConnection(host::Ref<host::Application> application,
                                             int32_t connect_mode, host::Custom& custom) {
  // This box shows only the number and the step, as the host's own loader
  // messages did.
  Steps steps([this](const Failure& f, int line) {
    ReportFailure(s_.env.ui, Decimal(f.number()) + std::string(kCrLf) + Decimal(line), f);
    return Resume::kEnd;
  });
  steps(1, [&] {
    oHostApp = application;
    oHostApp_NewMail_ = oHostApp->NewMail().Subscribe([this] { oHostApp_NewMail(); });
    oHostApp_Quit_ = oHostApp->Quit().Subscribe([this] { oHostApp_Quit(); });
  });
  steps(2, [&] { DisablePlugin = !(oHostApp->Explorers()->Count() > 0); });
  // This step only ever raises DisablePlugin, so a refusal from step 2 survives a data folder that
  // is found.
  steps(3, [&] {
    s_.DataFilesMissing = false;
    LocateDataFolder(s_);
    if (s_.DataFilesMissing) DisablePlugin = true;
    // What a rewrite killed half-way left behind is of no use to anyone.
    if (!s_.DataFilesMissing) SweepAbandonedTempFiles(s_.DataFolder);
  });
  // Ending here skips the later steps but not the NewMail and Quit subscriptions of step 1, which
  // last until disconnection or destruction.
  steps(4, [&] {
    if (DisablePlugin) steps.End();
  });
  steps(5, [&] { s_.GblOutlook = application; });
  steps(6, [&] { s_.InboxStoreIndex = FindInboxStore(s_, TopLevelFolderCount(oHostApp)); });
  // In any other connect mode start-up runs here, before ItemAdd is subscribed. It handles its own
  // failures, so one there does not stop steps 8 and 9.
  steps(7, [&] {
    if (connect_mode != host::kConnectAtStartup) IDTExtensibility2_OnStartupComplete(custom);
  });
  steps(8, [&] {
    myOlItems = InboxOf(oHostApp, s_.InboxStoreIndex)->Items();
    myOlItems_ItemAdd_ = myOlItems->ItemAdd().Subscribe(
        [this](host::Ref<host::Item> item) { myOlItems_ItemAdd(item); });
  });
  steps(9, [&] { SaveQzSetting(s_.env.settings, keys::kVersion, "1.5"); });
}

void Connect::IDTExtensibility2_OnStartupComplete(host::Custom& /*custom*/) {
  if (DisablePlugin) return;
  Steps steps([this](const Failure& f, int line) {
    if (f.number() != err::kObjectRequired) {
      ReportFailure(s_.env.ui, FailureText(kStartupPrefix, f, line), f);
    }
    return Resume::kEnd;
  });
  // Declared outside the steps because step 4 fills it and step 10 uses it.
  host::Ref<host::CommandBars> bars;
  steps(2, [&] { AddFolder(); });
  // The first-run mark is written after the weights, so a failure while writing them leaves the
  // mark unset and the next start tries again.
  steps(3, [&] {
    if (GetQzSetting(s_.env.settings, keys::kFirstRun).empty()) {
      RunFirstTime();
      SaveQzSetting(s_.env.settings, keys::kFirstRun, "0");
    }
  });
  steps(4, [&] { bars = oHostApp->ActiveExplorer()->CommandBars(); });
  // GblOutlook changes to OlApp here, so the store index is found again through the new reference
  // before step 6 repeats AddFolder.
  steps(5, [&] {
    EnsureOlApp();
    s_.GblOutlook = s_.OlApp;
    s_.InboxStoreIndex = FindInboxStore(s_, TopLevelFolderCount(s_.GblOutlook));
  });
  steps(6, [&] { AddFolder(); });
  // The saved ID alone decides: with one present, the name comes from the settings too and no
  // folder is looked up. Otherwise the folder must exist by now, which is why AddFolder runs
  // first.
  steps(7, [&] {
    SettingsStore& settings = s_.env.settings;
    if (!GetQzSetting(settings, keys::kJunkMailID).empty()) {
      s_.JunkMailName = GetQzSetting(settings, keys::kJunkMailName);
      s_.JunkMailID = GetQzSetting(settings, keys::kJunkMailID);
    } else {
      host::Ref<host::MAPIFolder> junk =
          InboxOf(oHostApp, s_.InboxStoreIndex)->Folders()->Item("Junk Mail");
      s_.JunkMailName = junk->Name();
      s_.JunkMailID = junk->EntryID();
      SaveQzSetting(settings, keys::kJunkMailID, s_.JunkMailID);
      SaveQzSetting(settings, keys::kJunkMailName, s_.JunkMailName);
    }
  });
  steps(8, [&] { s_.JunkMailFolder = FindJunkMailFolder(s_, s_.JunkMailID); });
  // Start-up may run again on this object, so the old subscriptions end before NewExplorer is
  // replaced.
  steps(9, [&] {
    NewExplorer_FolderSwitch_.Reset();
    NewExplorer_Close_.Reset();
    NewExplorer = s_.OlApp->ActiveExplorer();
    // The host's events have no one to report to: a failure ends the handler
    // and what it did before stays.
    NewExplorer_FolderSwitch_ = NewExplorer->FolderSwitch().Subscribe([this] {
      try {
        NewExplorer_FolderSwitch();
      } catch (const Failure&) {
      }
    });
    NewExplorer_Close_ = NewExplorer->Close().Subscribe([this] {
      try {
        NewExplorer_Close();
      } catch (const Failure&) {
      }
    });
  });
  steps(10, [&] { SetUpToolbar(bars); });
  // Loading comes after the toolbar, so a failure here leaves the buttons in place but skips steps
  // 12 and 13.
  steps(11, [&] { LoadPhraseTable(s_); });
  // Called directly rather than through the event's wrapper, so a failure is handled by the
  // start-up policy instead of being dropped.
  steps(12, [&] { NewExplorer_FolderSwitch(); });
  steps(13, [&] { s_.env.loop.DoEvents(); });
}

void Connect::IDTExtensibility2_OnDisconnection(int32_t remove_mode, host::Custom& custom) {
  Steps steps(IgnoreFailures());
  steps(1, [&] {
    if (remove_mode != host::kDisconnectHostShutdown) IDTExtensibility2_OnBeginShutdown(custom);
  });
  steps(2, [&] {
    oHostApp_NewMail_.Reset();
    oHostApp_Quit_.Reset();
    oHostApp.Release();
  });
}

void Connect::IDTExtensibility2_OnAddInsUpdate(host::Custom& /*custom*/) {}

void Connect::IDTExtensibility2_OnBeginShutdown(host::Custom& /*custom*/) {}

// The store count comes from GblOutlook but the Inbox is reached through oHostApp, so both must be
// set before the call.
void Connect::AddFolder() {
  Steps steps(IgnoreFailures());
  steps(1, [&] { s_.InboxStoreIndex = FindInboxStore(s_, TopLevelFolderCount(s_.GblOutlook)); });
  steps(2, [&] { InboxOf(oHostApp, s_.InboxStoreIndex)->Folders()->Add("Junk Mail"); });
}

void Connect::RunFirstTime() {
  for (std::string_view key : keys::kWeightKeys) SaveWeight(s_.env.settings, key, "5");
}

// Does nothing once OlApp is set. A missing factory and one that returns nothing raise the same
// failure, so after a normal return OlApp can be used.
void Connect::EnsureOlApp() {
  if (!s_.OlApp.IsNothing()) return;
  if (!s_.env.create_application) Raise(err::kCannotCreateObject);
  s_.OlApp = s_.env.create_application();
  if (s_.OlApp.IsNothing()) Raise(err::kCannotCreateObject);
}

host::AddInRegistration ConnectRegistration(Services& services) {
  return host::AddInRegistration{std::string(kConnectProgId),
                                 [&services] { return std::make_unique<Connect>(services); }};
}

}  // namespace qz
