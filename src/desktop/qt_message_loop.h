#ifndef QUENZIL_DESKTOP_QT_MESSAGE_LOOP_H_
#define QUENZIL_DESKTOP_QT_MESSAGE_LOOP_H_

#include <chrono>
#include <cstdint>

#include "platform/message_loop.h"

namespace qz::desktop {

// The message loop of the Qt program. DoEvents processes the Qt events that
// are pending (queued calls, input, timers, socket notifiers such as new
// mail, paints; at most every 5 ms during a burst of calls), so the
// handlers they trigger run nested inside the caller. TickCount counts
// milliseconds on a steady clock from the loop's creation (plus a fixed
// offset, so that it is never near zero) and wraps at 2^32.
// Needs a QCoreApplication for DoEvents.
class QtMessageLoop : public MessageLoop {
 public:
  QtMessageLoop();
  void DoEvents() override;
  uint32_t TickCount() override;
  // How many DoEvents calls are under way, one inside the other: above 0,
  // code that yielded is waiting on the stack for the events to return.
  int depth() const { return depth_; }
  // A yield within this long of the last full round does nothing.
  static constexpr std::chrono::microseconds kRoundSpacing{5000};

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_round_{};
  int depth_ = 0;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_QT_MESSAGE_LOOP_H_
