#include "platform/failure.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/scripted_ui.h"
#include "platform/steps.h"

namespace qz {
namespace {

TEST(OrNothing, GivesTheReadOrAnEmptyValueOrTheFallbackOnAFailure) {
  EXPECT_EQ(OrNothing([] { return std::string("Inbox"); }), "Inbox");
  EXPECT_EQ(OrNothing([]() -> std::string { Raise(err::kObjectNotFound); }), "");
  EXPECT_EQ(OrNothing([]() -> int { Raise(err::kObjectRequired); }), 0);
  EXPECT_EQ(OrNothing([]() -> std::string { Raise(err::kObjectRequired); }, "Click"), "Click");
  EXPECT_EQ(OrNothing([] { return std::string("Send"); }, "Click"), "Send");
}

// Only a Failure means "there is none"; anything else is a fault that must
// reach the step runner.
TEST(OrNothing, LetsOtherExceptionsThrough) {
  EXPECT_THROW(OrNothing([]() -> int { throw std::logic_error("bug"); }), std::logic_error);
}

// The Qt edge relies on this: a stray exception is reported as the failure
// of its operation and the procedure goes on.
TEST(Steps, AStrayExceptionIsReportedAsAnInternalFailureAndTheNextStepRuns) {
  ScriptedUi ui;
  Steps steps(ReportAndContinue(ui, "StartUp"));
  bool next_ran = false;
  steps(0, [] { throw std::runtime_error("bad_alloc"); });
  steps(1, [&] { next_ran = true; });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, ErrorText("StartUp", Failure(err::kInternal, "bad_alloc"), 0));
  EXPECT_EQ(ui.boxes[0].buttons, MsgBoxButtons::kOkOnly);
  EXPECT_TRUE(next_ran);
}

}  // namespace
}  // namespace qz
