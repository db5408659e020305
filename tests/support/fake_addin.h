#ifndef QUENZIL_TESTS_SUPPORT_FAKE_ADDIN_H_
#define QUENZIL_TESTS_SUPPORT_FAKE_ADDIN_H_

#include <memory>
#include <string>
#include <vector>

#include "host/addin.h"

// A tiny add-in for host tests. At start-up it finds or creates the bar
// kFakeBar with one permanent button kFakeButton whose OnAction routes
// clicks to it, subscribes to the button's Click and to the application's
// NewMail, and records every call in a log that outlives it.
namespace qz::test {

inline constexpr std::string_view kFakeProgId = "Fake.AddIn";
inline constexpr std::string_view kFakeBar = "Fake Bar";
inline constexpr std::string_view kFakeButton = "Press Me";

class FakeAddIn : public host::IDTExtensibility2 {
 public:
  struct Log {
    std::vector<std::string> calls;  // "OnConnection 1", "Click", "destroyed", ...
    int created = 0;
    int alive = 0;
  };

  explicit FakeAddIn(std::shared_ptr<Log> log, std::string prog_id = std::string(kFakeProgId))
      : log_(std::move(log)), prog_id_(std::move(prog_id)) {
    ++log_->created;
    ++log_->alive;
  }
  ~FakeAddIn() override {
    log_->calls.push_back("destroyed");
    --log_->alive;
  }

  // A registration creating FakeAddIns that share `log`.
  static host::AddInRegistration Registration(std::shared_ptr<Log> log,
                                              std::string prog_id = std::string(kFakeProgId)) {
    return {prog_id, [log, prog_id] { return std::make_unique<FakeAddIn>(log, prog_id); }};
  }

  void IDTExtensibility2_OnConnection(host::Ref<host::Application> application,
                                      int32_t connect_mode, host::Custom&) override {
    log_->calls.push_back("OnConnection " + std::to_string(connect_mode));
    application_ = application;
    new_mail_ =
        application_->NewMail().Subscribe([log = log_] { log->calls.push_back("NewMail"); });
    if (connect_mode != host::kConnectAtStartup) SetUp();
  }
  void IDTExtensibility2_OnDisconnection(int32_t remove_mode, host::Custom&) override {
    log_->calls.push_back("OnDisconnection " + std::to_string(remove_mode));
  }
  void IDTExtensibility2_OnAddInsUpdate(host::Custom&) override {
    log_->calls.push_back("OnAddInsUpdate");
  }
  void IDTExtensibility2_OnStartupComplete(host::Custom&) override {
    log_->calls.push_back("OnStartupComplete");
    SetUp();
  }
  void IDTExtensibility2_OnBeginShutdown(host::Custom&) override {
    log_->calls.push_back("OnBeginShutdown");
  }

  host::Ref<host::CommandBarControl> button() const { return button_; }

 private:
  // Finds the bar and the button by name and caption, creating what is
  // missing, the way a real add-in keeps its permanent toolbar.
  void SetUp() {
    host::Ref<host::CommandBars> bars = application_->ActiveExplorer()->CommandBars();
    host::Ref<host::CommandBar> bar;
    for (int32_t i = 1; i <= bars->Count(); ++i) {
      if (bars->Item(i)->Name() == kFakeBar) bar = bars->Item(kFakeBar);
    }
    if (bar.IsNothing()) bar = bars->Add(kFakeBar);
    bar->SetVisible(true);
    host::Ref<host::CommandBarControls> controls = bar->Controls();
    for (int32_t i = 1; i <= controls->Count(); ++i) {
      if (controls->Item(i)->Caption() == kFakeButton) button_ = controls->Item(i);
    }
    if (button_.IsNothing()) {
      button_ = controls->Add(host::kControlButton, false);
      button_->SetCaption(kFakeButton);
      button_->SetOnAction(host::OnActionFor(prog_id_));
    }
    button_->SetVisible(true);
    click_ = button_->Click().Subscribe(
        [log = log_](host::Ref<host::CommandBarControl>, bool&) { log->calls.push_back("Click"); });
  }

  std::shared_ptr<Log> log_;
  std::string prog_id_;
  host::Ref<host::Application> application_;
  host::Ref<host::CommandBarControl> button_;
  host::Subscription new_mail_;
  host::Subscription click_;
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_FAKE_ADDIN_H_
