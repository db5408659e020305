#ifndef QUENZIL_PLATFORM_MESSAGE_LOOP_H_
#define QUENZIL_PLATFORM_MESSAGE_LOOP_H_

#include <cstdint>
#include <functional>
#include <vector>

namespace qz {

// The host's message loop as the add-in sees it.
class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  // Lets the host process its pending window messages once. Event handlers
  // (new mail, a Cancel click) run inside this call.
  virtual void DoEvents() = 0;
  // Milliseconds since some fixed moment; wraps at 2^32.
  virtual uint32_t TickCount() = 0;
};

// A loop for tests: posted events run at the next DoEvents that reaches their
// time, in the order posted; the tick count is a virtual clock that advances
// by `step_ms` at every DoEvents, so waits never sleep.
//
// DoEvents first advances the clock, then runs, one at a time and in posted
// order, every event that is due and was posted before this DoEvents began.
// An event posted while DoEvents runs waits for a later DoEvents. An event
// may call DoEvents itself: the nested call runs the events still pending
// (including those the outer call had not reached yet), as a real message
// loop does. An exception from an event leaves DoEvents; the event is gone,
// the others stay pending.
class TestMessageLoop : public MessageLoop {
 public:
  explicit TestMessageLoop(uint32_t step_ms = 10) : step_ms_(step_ms) {}

  void DoEvents() override;
  uint32_t TickCount() override { return now_; }

  // Runs `event` at the next DoEvents.
  void Post(std::function<void()> event);
  // Runs `event` at the first DoEvents at or after `delay_ms` from now.
  void PostAfter(uint32_t delay_ms, std::function<void()> event);
  // Runs `event` at the n-th DoEvents from now (1 = the next one).
  void PostAtYield(int n, std::function<void()> event);
  void Advance(uint32_t ms) { now_ += ms; }

  int yields() const { return yields_; }
  bool idle() const { return pending_.empty(); }

 private:
  struct Pending {
    uint32_t due_ms;
    int due_yield;  // 0: due by time only
    uint64_t seq;   // posting order
    std::function<void()> event;
  };
  uint32_t step_ms_;
  uint32_t now_ = 1000;
  int yields_ = 0;
  uint64_t next_seq_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_MESSAGE_LOOP_H_
