/*
 * Wires one mail client host, the services its add-ins use and the explorer window together, and
 * runs them from start to shutdown. The constructor works in dependency order: the services bind a
 * reference to the settings store, so that must be open first. Start and ShutDown each act once,
 * guarded by two flags, and the window's close callback and the destructor share the same
 * ShutDown.
 */
#include "desktop/desktop_session.h"

#include <iostream>

#include "desktop/verdict_explainer.h"
#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "store/settings_keys.h"

namespace qz::desktop {

DesktopSession::DesktopSession(std::unique_ptr<DesktopHost> host, Options options)
    : host_(std::move(host)), settings_(options.settings) {
  OpenSettings();
  BindServices(options);
  BuildWindow(options);
}

void DesktopSession::OpenSettings() {
  if (settings_ == nullptr) {
    own_settings_ = OpenIniSettingsStore(DefaultSettingsFolder(), [](const std::string& message) {
      std::cerr << "quenzil-desktop: settings: " << message << "\n";
    });
    settings_ = own_settings_.get();
  }
  // Runs for a caller's store as well as for the INI file opened above; a problem is only printed,
  // and construction goes on.
  if (std::string problem = ApplyCodePageSetting(*settings_); !problem.empty()) {
    std::cerr << "quenzil-desktop: settings: " << problem << "\n";
  }
}

void DesktopSession::BindServices(const Options& options) {
  Shell* shell = options.shell;
  if (shell == nullptr) {
    own_shell_ = std::make_unique<DesktopShell>();
    shell = own_shell_.get();
  }
  // The raw pointer captured below stays valid because host_ is declared before services_ and so
  // is destroyed after it.
  host::AddInHost* client = &host_->mail_client();
  services_ = std::make_unique<Services>(Services{
      .settings = *settings_,
      .ui = ui_,
      .loop = loop_,
      .shell = *shell,
      .components = client->components(),
      .create_application = [client] { return client->application(); },
      .addin_folder = options.addin_folder.empty() ? AddinFolder() : options.addin_folder,
      .shipped_data_folder = options.shipped_data_folder,
  });
}

void DesktopSession::BuildWindow(const Options& options) {
  window_ = std::make_unique<ExplorerWindow>(host_->explorer_model(), ui_);
  // The two need each other: the window is built with ui_, which can learn its main window only
  // afterwards.
  ui_.set_main_window(window_.get());
  window_->set_explainer(
      [this](const host::Ref<host::MAPIFolder>& folder, int32_t position) -> std::string {
        host::Ref<host::Item> item = folder->Items()->Item(position);
        if (item->Kind() != host::ItemKind::kMail) return "Only messages are judged.";
        return ExplainVerdict(*settings_, host_->mail_client().components(), item->AsMailItem());
      });
  window_->on_closed = [this] { ShutDown(); };
  window_->set_state_file(options.window_state_file);
  // A depth of 1 or more counts as busy, 0 as idle.
  window_->busy = [this] { return loop_.depth() > 0; };
  window_->on_close_put_off = [this] { host_->HoldNewMail(); };
}

DesktopSession::~DesktopSession() {
  ShutDown();
  // The window's subscriptions end before the host they point into.
  window_.reset();
}

void DesktopSession::AddAddIn(const AddInMaker& make) {
  host_->mail_client().RegisterAddIn(make(*services_));
}

void DesktopSession::Start() {
  if (started_) return;
  started_ = true;
  window_->show();
  // A failing start-up is reported and the next lines still run. Refresh comes last so the window
  // reads what the add-ins set up.
  Steps{ReportAndContinue(ui_, "StartUp")}(0, [this] { host_->StartUp(); });
  host_->WatchNewMail();
  window_->Refresh();
}

void DesktopSession::ShutDown() {
  // A session that was never started has nothing to shut down. The flag is set before the host is
  // called, so a nested or later call returns here.
  if (shut_down_ || !started_) return;
  shut_down_ = true;
  // The program is ending; an add-in failing to say goodbye changes nothing.
  Steps{IgnoreFailures()}(0, [this] { host_->ShutDown(); });
}

}  // namespace qz::desktop
