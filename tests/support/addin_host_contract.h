#ifndef QUENZIL_TESTS_SUPPORT_ADDIN_HOST_CONTRACT_H_
#define QUENZIL_TESTS_SUPPORT_ADDIN_HOST_CONTRACT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/addin.h"
#include "host/object_model.h"
#include "support/fake_addin.h"

// The contract of a host towards its add-ins and their command bars, as one
// test suite for every host (instantiated like HostContractTest, see
// host_contract.h; the tests are in addin_host_contract_tests.h).
namespace qz::test {

// A host holding the standard layout with an explorer window on the Inbox,
// no add-in registered and none loaded. The fixture registers a FakeAddIn.
class AddInHostDriver {
 public:
  virtual ~AddInHostDriver() = default;

  // The application of the current run.
  virtual host::Ref<host::Application> application() = 0;
  // Kept for every later run too.
  virtual void RegisterAddIn(host::AddInRegistration registration) = 0;
  // The host starts: every registered add-in is created and connected with
  // kConnectAtStartup, then told that start-up is complete.
  virtual void StartUp() = 0;
  // The host quits: Quit is raised, then every loaded add-in gets
  // OnBeginShutdown and OnDisconnection(kDisconnectHostShutdown) and is
  // destroyed.
  virtual void ShutDown() = 0;
  // After ShutDown: the host runs again over the same mailbox and the same
  // permanent command bars, with the same registrations and an explorer on
  // the Inbox; no add-in is loaded until StartUp or a click needs one.
  virtual void NextRun() = 0;
  // The user clicks `control`.
  virtual void Click(const host::Ref<host::CommandBarControl>& control) = 0;
};

struct AddInHostContractParam {
  std::string name;
  std::function<std::unique_ptr<AddInHostDriver>()> make;
};

inline void PrintTo(const AddInHostContractParam& param, std::ostream* os) { *os << param.name; }

inline std::string AddInHostContractName(
    const testing::TestParamInfo<AddInHostContractParam>& info) {
  return info.param.name;
}

class AddInHostContractTest : public testing::TestWithParam<AddInHostContractParam> {
 protected:
  void SetUp() override {
    driver_ = GetParam().make();
    driver_->RegisterAddIn(FakeAddIn::Registration(log_));
  }

  host::Ref<host::CommandBars> Bars() {
    return driver_->application()->ActiveExplorer()->CommandBars();
  }

  // The bars named `name`, walking them as an add-in does.
  std::vector<host::Ref<host::CommandBar>> BarsNamed(std::string_view name) {
    std::vector<host::Ref<host::CommandBar>> found;
    host::Ref<host::CommandBars> bars = Bars();
    for (int32_t i = 1; i <= bars->Count(); ++i) {
      if (bars->Item(i)->Name() == name) found.push_back(bars->Item(i));
    }
    return found;
  }

  // The controls of `bar` captioned `caption`.
  static std::vector<host::Ref<host::CommandBarControl>> Captioned(
      const host::Ref<host::CommandBar>& bar, std::string_view caption) {
    std::vector<host::Ref<host::CommandBarControl>> found;
    host::Ref<host::CommandBarControls> controls = bar->Controls();
    for (int32_t i = 1; i <= controls->Count(); ++i) {
      if (controls->Item(i)->Caption() == caption) found.push_back(controls->Item(i));
    }
    return found;
  }

  int Count(std::string_view call) const {
    return static_cast<int>(std::count(log_->calls.begin(), log_->calls.end(), call));
  }

  // The FakeAddIn's one button, or Nothing when there is not exactly one bar
  // with exactly one such button.
  host::Ref<host::CommandBarControl> FakeButton() {
    std::vector<host::Ref<host::CommandBar>> bars = BarsNamed(kFakeBar);
    if (bars.size() != 1) return nullptr;
    std::vector<host::Ref<host::CommandBarControl>> buttons = Captioned(bars[0], kFakeButton);
    return buttons.size() == 1 ? buttons[0] : nullptr;
  }

  std::shared_ptr<FakeAddIn::Log> log_ = std::make_shared<FakeAddIn::Log>();
  std::unique_ptr<AddInHostDriver> driver_;
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_ADDIN_HOST_CONTRACT_H_
