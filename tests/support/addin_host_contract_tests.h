/*
 * Drives a host through AddInHostDriver and checks its command bars and the calls its add-in
 * receives, with no knowledge of the concrete host. The FakeAddIn that the fixture registers
 * writes those calls to a shared log, whose order the tests compare. A second run needs ShutDown
 * first, then NextRun, and the log and the permanent bars carry over into it.
 */
#ifndef QUENZIL_TESTS_SUPPORT_ADDIN_HOST_CONTRACT_TESTS_H_
#define QUENZIL_TESTS_SUPPORT_ADDIN_HOST_CONTRACT_TESTS_H_

// The add-in host contract tests. Include in exactly one .cc per test
// program and instantiate AddInHostContractTest there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/addin_host_contract.h"
#include "support/failure_number.h"
#include "support/fake_addin.h"

namespace qz::test {

TEST_P(AddInHostContractTest, StartUpAndShutDownCallTheEntryPointsInTheHostsOrder) {
  std::shared_ptr<FakeAddIn::Log> log = log_;
  driver_->StartUp();
  EXPECT_THAT(log->calls, ::testing::ElementsAre("OnConnection 1", "OnStartupComplete"));
  EXPECT_EQ(log->alive, 1);

  bool quit_before_disconnection = false;
  host::Subscription quit = driver_->application()->Quit().Subscribe(
      [&] { quit_before_disconnection = log->calls.back() == "OnStartupComplete"; });
  driver_->ShutDown();
  EXPECT_TRUE(quit_before_disconnection);
  EXPECT_THAT(log->calls,
              ::testing::ElementsAre("OnConnection 1", "OnStartupComplete", "OnBeginShutdown",
                                     "OnDisconnection 0", "destroyed"));
  EXPECT_EQ(log->alive, 0);
}

TEST_P(AddInHostContractTest, CommandBarsAndControlsDoWhatTheAddInAsks) {
  host::Ref<host::CommandBars> bars = Bars();
  // The standard layout may bring bars of its own, so the test compares with this number instead
  // of a fixed one.
  const int32_t before = bars->Count();
  int32_t missing = FailureNumber([&] { bars->Item("Quenzil"); });
  EXPECT_TRUE(missing == err::kObjectNotFound || missing == err::kHostException) << missing;

  host::Ref<host::CommandBar> bar = bars->Add("Quenzil");
  EXPECT_EQ(bars->Count(), before + 1);
  EXPECT_EQ(bars->Item("Quenzil")->Name(), "Quenzil");
  bar->SetPosition(host::kBarTop);
  bar->SetVisible(true);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Position(), host::kBarTop);

  host::Ref<host::CommandBarControls> controls = bar->Controls();
  for (const char* caption : {"Clean Folder", "Ban Sender", "Allow Sender", "Settings"}) {
    // false makes the button permanent; the next test passes true for a temporary one.
    host::Ref<host::CommandBarControl> button = controls->Add(host::kControlButton, false);
    button->SetCaption(caption);
    button->SetStyle(host::kButtonIconAndCaption);
    button->SetFaceId(548);
    button->SetTag(std::string("tag of ") + caption);
    button->SetOnAction("!<SpamFilter.Connect>");
    button->SetVisible(true);
  }
  ASSERT_EQ(controls->Count(), 4);
  std::vector<std::string> captions;
  // Fetches the controls afresh from the bar on each turn, to show that the buttons belong to the
  // bar and not to the collection object that added them. Items count from 1.
  for (int32_t i = 1; i <= 4; ++i) captions.push_back(bar->Controls()->Item(i)->Caption());
  EXPECT_THAT(captions,
              ::testing::ElementsAre("Clean Folder", "Ban Sender", "Allow Sender", "Settings"));
  host::Ref<host::CommandBarControl> third = controls->Item(3);
  EXPECT_EQ(third->Tag(), "tag of Allow Sender");
  EXPECT_EQ(third->FaceId(), 548);
  EXPECT_EQ(third->Style(), host::kButtonIconAndCaption);
  EXPECT_EQ(third->OnAction(), "!<SpamFilter.Connect>");
  third->SetEnabled(false);
  EXPECT_FALSE(third->Enabled());
  third->SetCaption("Empty Junk");
  EXPECT_EQ(controls->Item(3)->Caption(), "Empty Junk");
}

TEST_P(AddInHostContractTest, PermanentBarsAndButtonsOutliveTheRunAndTemporaryOnesDoNot) {
  driver_->StartUp();
  host::Ref<host::CommandBarControl> button = FakeButton();
  ASSERT_FALSE(button.IsNothing());
  // Values set from outside the add-in, so that the next run can tell the kept button from one the
  // add-in made anew.
  button->SetTag("kept");
  button->SetFaceId(323);
  host::Ref<host::CommandBar> bar = BarsNamed(kFakeBar)[0];
  bar->Controls()->Add(host::kControlButton, true)->SetCaption("Temporary");
  driver_->ShutDown();

  driver_->NextRun();
  driver_->StartUp();
  // One bar, not two: the second start-up has to end with the permanent bar alone and not add
  // another of the same name.
  ASSERT_EQ(BarsNamed(kFakeBar).size(), 1u);
  host::Ref<host::CommandBarControl> again = FakeButton();
  ASSERT_FALSE(again.IsNothing());
  EXPECT_EQ(again->Tag(), "kept");
  EXPECT_EQ(again->FaceId(), 323);
  EXPECT_EQ(again->OnAction(), host::OnActionFor(std::string(kFakeProgId)));
  EXPECT_TRUE(Captioned(BarsNamed(kFakeBar)[0], "Temporary").empty());
}

TEST_P(AddInHostContractTest, AClickReachesTheAddInNamedByOnActionLoadingItIfNeeded) {
  driver_->StartUp();
  driver_->Click(FakeButton());
  EXPECT_EQ(Count("Click"), 1);

  driver_->ShutDown();
  driver_->NextRun();
  // Drops the first run's entries, so the log holds just what the click causes. No StartUp follows
  // NextRun, so no add-in is loaded yet.
  log_->calls.clear();
  host::Ref<host::CommandBarControl> button = FakeButton();
  ASSERT_FALSE(button.IsNothing());
  driver_->Click(button);
  // Loaded for the click, after the host's start-up.
  ASSERT_EQ(log_->calls.size(), 2u);
  EXPECT_TRUE(log_->calls[0].starts_with("OnConnection "));
  // 1 is the start-up connection seen in the first test, so a load for a click has to carry
  // another number.
  EXPECT_NE(log_->calls[0], "OnConnection 1");
  EXPECT_EQ(log_->calls[1], "Click");
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_SUPPORT_ADDIN_HOST_CONTRACT_TESTS_H_
