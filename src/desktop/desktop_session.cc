#include "desktop/desktop_session.h"

#include <exception>
#include <iostream>

#include "addin/connect.h"
#include "desktop/item_list_model.h"
#include "desktop/verdict_explainer.h"
#include "learning/corrections.h"
#include "platform/steps.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "store/settings_keys.h"

namespace qz::desktop {

DesktopSession::DesktopSession(std::unique_ptr<DesktopHost> host, Options options)
    : host_(std::move(host)), settings_(options.settings) {
  if (settings_ == nullptr) {
    own_settings_ = OpenIniSettingsStore(DefaultSettingsFolder(), [](const std::string& message) {
      std::cerr << "quenzil-desktop: settings: " << message << "\n";
    });
    settings_ = own_settings_.get();
  }
  if (std::string problem = ApplyCodePageSetting(*settings_); !problem.empty()) {
    std::cerr << "quenzil-desktop: settings: " << problem << "\n";
  }
  Shell* shell = options.shell;
  if (shell == nullptr) {
    own_shell_ = std::make_unique<DesktopShell>();
    shell = own_shell_.get();
  }
  DesktopHost* h = host_.get();
  services_ = std::make_unique<Services>(Services{
      .settings = *settings_,
      .ui = ui_,
      .loop = loop_,
      .shell = *shell,
      .components = host_->components(),
      .create_application = [h] { return h->application(); },
      .addin_folder = options.addin_folder.empty() ? AddinFolder() : options.addin_folder,
      .shipped_data_folder = options.shipped_data_folder,
  });
  window_ = std::make_unique<ExplorerWindow>(host_->explorer_model(), ui_);
  ui_.set_main_window(window_.get());
  window_->set_explainer(
      [this](const host::Ref<host::MAPIFolder>& folder, int32_t position) -> std::string {
        host::Ref<host::Item> item = folder->Items()->Item(position);
        if (item->Kind() != host::ItemKind::kMail) return "Only messages are judged.";
        return ExplainVerdict(*settings_, host_->components(), item->AsMailItem());
      });
  window_->on_closed = [this] { ShutDown(); };
  window_->set_state_file(options.window_state_file);
  window_->busy = [this] { return loop_.depth() > 0; };
}

DesktopSession::~DesktopSession() {
  ShutDown();
  // The window's subscriptions end before the host they point into.
  window_.reset();
}

void DesktopSession::AddAddIn(const AddInMaker& make) {
  host::AddInRegistration registration = make(*services_);
  // The filter's add-in is noted as the host makes it, for the window's
  // Junk and Not Junk.
  registration.create = [this, create = std::move(registration.create)] {
    std::unique_ptr<host::IDTExtensibility2> addin = create();
    if (auto* connect = dynamic_cast<Connect*>(addin.get())) {
      connect_ = connect;
      window_->set_mark([this](bool junk, const std::vector<host::Ref<host::Item>>& items) {
        return Mark(junk, items);
      });
    }
    return addin;
  };
  host_->RegisterAddIn(std::move(registration));
}

std::string DesktopSession::Mark(bool junk, const std::vector<host::Ref<host::Item>>& items) {
  if (connect_ == nullptr || shut_down_) return "";
  host::Ref<host::MAPIFolder> shown = window_->item_model()->folder();
  const learning::MessagePlaces places{
      [shown](host::Ref<host::Item>) { return shown; },
      [this](host::Ref<host::Item> item) { return host_->CameFrom(item); }};
  learning::MarkOutcome outcome;
  host_->RunOperation(junk ? "Junk" : "Not Junk", [&] {
    outcome = junk ? learning::MarkAsJunk(connect_->state(), items, places)
                   : learning::MarkAsNormal(connect_->state(), items, places);
  });
  auto messages = [](int n) { return std::to_string(n) + (n == 1 ? " message" : " messages"); };
  std::string said = std::string(junk ? "Junk: " : "Not junk: ") + "learned " +
                     messages(outcome.taught.learned);
  if (outcome.taught.known > 0) said += " (" + std::to_string(outcome.taught.known) + " known already)";
  said += ", moved " + messages(outcome.moved) + ".";
  const size_t failed = outcome.taught.failed.size() + outcome.failed.size();
  if (failed > 0) said += " " + std::to_string(failed) + " could not be done.";
  return said;
}

void DesktopSession::Start() {
  if (started_) return;
  started_ = true;
  window_->show();
  try {
    host_->StartUp();
  } catch (const Failure& f) {
    ReportFailure(ui_, ErrorText("StartUp", f, 0), f);
  } catch (const std::exception& e) {
    ui_.MsgBox(ErrorText("StartUp", Failure(err::kInternal, e.what()), 0), MsgBoxButtons::kOkOnly,
               kProductName);
  }
  host_->WatchNewMail();
  window_->Refresh();
}

void DesktopSession::ShutDown() {
  if (shut_down_ || !started_) return;
  shut_down_ = true;
  try {
    host_->ShutDown();
  } catch (const std::exception&) {
    // The program is ending; an add-in failing to say goodbye changes nothing.
  }
}

}  // namespace qz::desktop
