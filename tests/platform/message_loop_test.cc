/*
 * These tests drive TestMessageLoop by hand: lambdas are posted to run at the next yield, after a
 * delay or at a given yield, and DoEvents runs those that are due. A DoEvents call also moves the
 * simulated tick count forward, so no test sleeps. Handlers append to a log owned by the test
 * body, and its order is the main thing checked.
 */
#include "platform/message_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

TEST(TestMessageLoop, RunsDueEventsInPostedOrder) {
  TestMessageLoop loop(10);
  std::vector<std::string> log;
  EXPECT_EQ(loop.TickCount(), 1000u);
  // Due at tick 1025. With 10 ms per yield the count goes 1010, 1020, 1030, so the third DoEvents
  // is the first to run it.
  loop.PostAfter(25, [&] { log.push_back("after25"); });
  loop.Post([&] { log.push_back("next1"); });
  loop.PostAtYield(2, [&] { log.push_back("yield2"); });
  loop.Post([&] { log.push_back("next2"); });
  loop.DoEvents();
  EXPECT_EQ(loop.TickCount(), 1010u);
  EXPECT_EQ(log, (std::vector<std::string>{"next1", "next2"}));
  loop.DoEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"next1", "next2", "yield2"}));
  loop.DoEvents();  // 1030: the 25 ms event is due
  EXPECT_EQ(log.back(), "after25");
  EXPECT_TRUE(loop.idle());
  EXPECT_EQ(loop.yields(), 3);
}

TEST(TestMessageLoop, EventsPostedDuringDoEventsWait) {
  TestMessageLoop loop;
  std::vector<std::string> log;
  loop.Post([&] {
    log.push_back("first");
    loop.Post([&] { log.push_back("posted inside"); });
    loop.PostAfter(0, [&] { log.push_back("posted inside, due now"); });
  });
  loop.DoEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  loop.DoEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "posted inside", "posted inside, due now"}));
}

TEST(TestMessageLoop, NestedDoEvents) {
  TestMessageLoop loop;
  std::vector<std::string> log;
  loop.Post([&] {
    log.push_back("outer start");
    loop.Post([&] { log.push_back("posted by outer"); });
    // This counts as a second yield, so the event posted just above is already due in it, behind
    // "second", which was posted earlier.
    loop.DoEvents();  // a handler that yields itself
    log.push_back("outer end");
  });
  loop.Post([&] { log.push_back("second"); });
  loop.DoEvents();
  // The nested call runs what is still pending, as a real loop would.
  EXPECT_EQ(log,
            (std::vector<std::string>{"outer start", "second", "posted by outer", "outer end"}));
  EXPECT_TRUE(loop.idle());
  EXPECT_EQ(loop.yields(), 2);
}

TEST(TestMessageLoop, WaitingForATimeoutTerminates) {
  TestMessageLoop loop(10);
  // The one-second wait of a new-mail handler, with the tick count wrapping.
  loop.Advance(0xFFFFFFFFu - 1000u - 500u);
  uint32_t start = loop.TickCount();
  int spins = 0;
  // The count starts 500 below the uint32_t maximum and wraps on the way. Unsigned subtraction
  // still gives the elapsed time: after 51 spins the count is 9, and 9 - start is 510.
  while (loop.TickCount() - start < 1000u) {
    loop.DoEvents();
    ++spins;
  }
  EXPECT_EQ(spins, 100);
  bool ran = false;
  loop.PostAfter(5, [&] { ran = true; });
  loop.DoEvents();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace qz
