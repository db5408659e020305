// Command bars and add-in loading in the in-memory host: the bars outlive
// the add-in, clicks are routed by OnAction, and loading, start-up,
// unloading and quitting call the add-in's entry points in the host's order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/memory/memory_host.h"
#include "support/failure_number.h"
#include "support/fake_addin.h"
#include "support/standard_mailbox.h"

namespace qz::test {
namespace {

using host::memory::MemoryCommandBar;
using host::memory::MemoryCommandBarControl;
using ::testing::ElementsAre;

// Registers the fake add-in before each test without loading it, so a test chooses when and how it
// is loaded. The entry points write to a shared log, which outlives each add-in instance and can
// therefore still be read after an unload or a quit.
class AddInLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override { mb_.host.RegisterAddIn(FakeAddIn::Registration(log_)); }

  // Loading connects the add-in in start-up mode, and the second call then delivers
  // OnStartupComplete. Both are needed to imitate a host start; LoadAddIn alone gives connection
  // mode 0 and no start-up call.
  void Start() {
    mb_.host.LoadAddIns(host::kConnectAtStartup);
    mb_.host.StartupComplete();
  }
  std::vector<Ref<MemoryCommandBar>> FakeBars() {
    return mb_.host.command_bars()->BarsNamed(kFakeBar);
  }
  // Gives Nothing unless exactly one button has the caption, so a duplicate left by a second load
  // fails a test just as an absent button does. The bar itself has to exist, because at(0) throws
  // on an empty list.
  Ref<MemoryCommandBarControl> Button() {
    auto buttons = FakeBars().at(0)->ControlsCaptioned(kFakeButton);
    return buttons.size() == 1 ? buttons[0] : nullptr;
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(log_->calls.begin(), log_->calls.end(), call));
  }

  std::shared_ptr<FakeAddIn::Log> log_ = std::make_shared<FakeAddIn::Log>();
  StandardMailbox mb_;
};

// The add-in goes through two lives. The first starts with the host (mode 1) and is unloaded by
// hand, which gives disconnection mode 1 and no shutdown call. The second is loaded later (mode 0)
// and ended by Quit, which gives OnBeginShutdown and then disconnection mode 0. NewMail stands in
// the log once although it is raised twice, because the second event falls between the two lives.
TEST_F(AddInLoadingTest, StartupUnloadAndQuitCallTheEntryPointsInOrder) {
  Start();
  ASSERT_TRUE(mb_.host.loaded(kFakeProgId));
  mb_.host.RaiseNewMail();
  mb_.host.UnloadAddIn(kFakeProgId);
  EXPECT_FALSE(mb_.host.loaded(kFakeProgId));
  mb_.host.RaiseNewMail();  // nobody listens any more
  mb_.host.LoadAddIn(kFakeProgId);
  int quits = 0;
  host::Subscription quit = mb_.host.application()->Quit().Subscribe([&] {
    ++quits;
    EXPECT_TRUE(mb_.host.loaded(kFakeProgId));  // Quit comes before disconnection
  });
  mb_.host.Quit();
  EXPECT_EQ(quits, 1);
  EXPECT_THAT(log_->calls, ElementsAre("OnConnection 1", "OnStartupComplete", "NewMail",
                                       "OnDisconnection 1", "destroyed", "OnConnection 0",
                                       "OnBeginShutdown", "OnDisconnection 0", "destroyed"));
  EXPECT_EQ(log_->alive, 0);
}

// Two instances are created, yet there is one bar and the very same control object. The add-in
// must look for its bar and button before making them, or each load would add another.
TEST_F(AddInLoadingTest, BarAndButtonOutliveTheAddInAndAreFoundAgain) {
  Start();
  Ref<MemoryCommandBarControl> button = Button();
  ASSERT_FALSE(button.IsNothing());
  mb_.host.UnloadAddIn(kFakeProgId);
  mb_.host.LoadAddIns(host::kConnectAtStartup);
  mb_.host.StartupComplete();
  EXPECT_EQ(FakeBars().size(), 1u);
  EXPECT_EQ(Button(), button);
  EXPECT_EQ(log_->created, 2);
}

// The click finds its add-in through the text "!<Fake.AddIn>", which stays on the button after the
// unload. The host must load the add-in before it raises the event, or the new instance would
// subscribe too late to hear that click.
TEST_F(AddInLoadingTest, AClickIsRoutedToTheAddInNamedByOnActionLoadingItIfNeeded) {
  Start();
  Ref<MemoryCommandBarControl> button = Button();
  EXPECT_EQ(button->on_action(), "!<Fake.AddIn>");
  EXPECT_TRUE(mb_.host.Click(button));
  EXPECT_EQ(Count("Click"), 1);

  mb_.host.UnloadAddIn(kFakeProgId);
  log_->calls.clear();
  EXPECT_TRUE(mb_.host.Click(button));
  // Loaded on demand (not during host start-up), it set itself up at
  // connection, subscribed to the same button and heard the click.
  EXPECT_THAT(log_->calls, ElementsAre("OnConnection 0", "Click"));
  EXPECT_EQ(Button(), button);
}

// Each obstacle is lifted before the next is set, so every refusal has a single cause: disabled,
// hidden, on a hidden bar, or deleted. The one accepted click shows that the control worked again
// once all were lifted, and the refused ones left no trace in the log.
TEST_F(AddInLoadingTest, ControlsTheUserCannotClickIgnoreTheClick) {
  Start();
  Ref<MemoryCommandBarControl> button = Button();
  button->SetEnabled(false);
  EXPECT_FALSE(mb_.host.Click(button));
  button->SetEnabled(true);
  button->SetVisible(false);  // the user hid it
  EXPECT_FALSE(mb_.host.Click(button));
  button->SetVisible(true);
  FakeBars()[0]->SetVisible(false);
  EXPECT_FALSE(mb_.host.Click(button));
  FakeBars()[0]->SetVisible(true);
  EXPECT_TRUE(mb_.host.Click(button));
  button->Delete();
  EXPECT_FALSE(mb_.host.Click(button));
  EXPECT_EQ(Count("Click"), 1);
}

// Deleting a button empties the bar but leaves the bar in place, and a reference still held to the
// button raises a failure when used. The new instance makes a different control object, so a
// reference must not be carried across a deletion.
TEST_F(AddInLoadingTest, AButtonTheUserDeletedIsGoneUntilTheAddInMakesItAgain) {
  Start();
  Ref<MemoryCommandBarControl> old = Button();
  old->Delete();
  EXPECT_TRUE(FakeBars()[0]->controls().empty());
  EXPECT_EQ(FailureNumber([&] { old->Caption(); }), err::kHostException);
  mb_.host.UnloadAddIn(kFakeProgId);
  Start();
  ASSERT_FALSE(Button().IsNothing());
  EXPECT_NE(Button(), old);
  EXPECT_TRUE(mb_.host.Click(Button()));
  EXPECT_EQ(Count("Click"), 1);
}

// The failure from OnConnection passes through LoadAddIn to the caller, and the half-connected
// instance is destroyed, as the alive count of 0 shows. A program id that was not registered gives
// a different error number, so callers can tell the two cases apart.
TEST_F(AddInLoadingTest, AnAddInWhoseConnectionFailsIsNotLoaded) {
  class Failing : public FakeAddIn {
   public:
    using FakeAddIn::FakeAddIn;
    void IDTExtensibility2_OnConnection(Ref<host::Application>, int32_t, host::Custom&) override {
      Raise(err::kHostException);
    }
  };
  mb_.host.RegisterAddIn(
      {"Failing.AddIn", [log = log_] { return std::make_unique<Failing>(log); }});
  EXPECT_EQ(FailureNumber([&] { mb_.host.LoadAddIn("Failing.AddIn"); }), err::kHostException);
  EXPECT_FALSE(mb_.host.loaded("Failing.AddIn"));
  EXPECT_EQ(log_->alive, 0);
  EXPECT_EQ(FailureNumber([&] { mb_.host.LoadAddIn("Unknown.AddIn"); }), err::kObjectNotFound);
}

// Positions count from 1, so with three built-in bars the first added bar is number 4. Asking for
// position 4 before it exists raises a subscript failure, and so does asking an empty bar for
// control 1. The host's own bars cannot be deleted, and a second bar of the same name is refused
// while the first exists.
TEST(MemoryCommandBars, TheHostsOwnBarsComeFirstAndNamesAreUnique) {
  StandardMailbox mb;
  Ref<host::CommandBars> bars = mb.explorer->CommandBars();
  const int32_t built_in = bars->Count();
  EXPECT_EQ(built_in, 3);
  EXPECT_EQ(bars->Item(1)->Name(), "Menu Bar");
  EXPECT_TRUE(bars->Item("Standard")->Visible());
  EXPECT_EQ(FailureNumber([&] { bars->Item(built_in + 1); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(
      FailureNumber([&] { mb.host.command_bars()->DeleteBar(mb.host.command_bars()->bars()[0]); }),
      err::kHostException);

  Ref<host::CommandBar> bar = bars->Add("Quenzil");
  EXPECT_EQ(bars->Item(built_in + 1)->Name(), "Quenzil");
  EXPECT_FALSE(bar->Visible());  // a new bar waits to be shown
  EXPECT_EQ(bar->Position(), host::memory::kBarFloating);
  EXPECT_EQ(FailureNumber([&] { bars->Add("Quenzil"); }), err::kInvalidProcedureCall);
  EXPECT_EQ(FailureNumber([&] { bar->Controls()->Item(1); }), err::kSubscriptOutOfRange);

  // A bar the user deleted refuses its calls and can be made again.
  mb.host.command_bars()->DeleteBar(mb.host.command_bars()->BarsNamed("Quenzil")[0]);
  EXPECT_EQ(FailureNumber([&] { bar->Name(); }), err::kHostException);
  EXPECT_EQ(bars->Add("Quenzil")->Name(), "Quenzil");
}

// Routing to an add-in and raising the event are separate steps: when the named add-in is unknown,
// the click still succeeds and reaches its subscribers.
TEST(MemoryCommandBars, AClickOnAButtonOfNoAddInStillRaisesItsClick) {
  StandardMailbox mb;
  Ref<MemoryCommandBar> bar = mb.host.command_bars()->AddBar("Mine", false);
  // The bar has to be shown first, since a click on a hidden bar is ignored.
  bar->SetVisible(true);
  Ref<MemoryCommandBarControl> button = bar->AddControl(host::kControlButton, false);
  button->SetOnAction("!<Nobody.Registered>");
  int clicks = 0;
  host::Subscription sub =
      button->Click().Subscribe([&](Ref<host::CommandBarControl> ctrl, bool& cancel_default) {
        ++clicks;
        EXPECT_EQ(ctrl, Ref<host::CommandBarControl>(button));
        EXPECT_FALSE(cancel_default);
      });
  EXPECT_TRUE(mb.host.Click(button));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace qz::test
