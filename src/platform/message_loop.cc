#include "platform/message_loop.h"

#include <utility>

namespace qz {

void TestMessageLoop::DoEvents() {
  ++yields_;
  now_ += step_ms_;
  // Events posted from here on belong to a later DoEvents.
  const uint64_t limit = next_seq_;
  for (;;) {
    auto due = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->seq >= limit) continue;
      bool ready = it->due_yield > 0 ? yields_ >= it->due_yield
                                     : static_cast<int32_t>(now_ - it->due_ms) >= 0;  // wraps
      if (ready) {
        due = it;
        break;
      }
    }
    if (due == pending_.end()) return;
    // Taken out before it runs: the event may post more or yield again.
    std::function<void()> event = std::move(due->event);
    pending_.erase(due);
    event();
  }
}

void TestMessageLoop::Post(std::function<void()> event) { PostAtYield(1, std::move(event)); }

void TestMessageLoop::PostAfter(uint32_t delay_ms, std::function<void()> event) {
  pending_.push_back({now_ + delay_ms, 0, next_seq_++, std::move(event)});
}

void TestMessageLoop::PostAtYield(int n, std::function<void()> event) {
  pending_.push_back({now_, yields_ + (n < 1 ? 1 : n), next_seq_++, std::move(event)});
}

}  // namespace qz
