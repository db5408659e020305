#include "cli/terminal_loop.h"

#include <poll.h>

#include <chrono>

#include "platform/stop_signals.h"

namespace qz::cli {

namespace {

bool Readable(int fd, int timeout_ms) {
  if (fd < 0) {
    if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);  // a signal ends it early
    return false;
  }
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

}  // namespace

void TerminalLoop::DoEvents() {
  if (TakeInterrupts() > 0 && !ui_.PressCancel()) interrupted_ = true;
  if (StopRequested() && !stop_requested_) {
    stop_requested_ = true;
    // Confirm only a Cancel that was really pressed, so that no unrelated
    // question is answered for the user.
    if (ui_.PressCancel()) ui_.AnswerNextYes();
  }
  if (process_ && Readable(fd_, 0)) process_();
}

uint32_t TerminalLoop::TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void TerminalLoop::WatchHostEvents(int fd, std::function<void()> process) {
  fd_ = fd;
  process_ = std::move(process);
}

void TerminalLoop::Wait(int timeout_ms) {
  Readable(fd_, timeout_ms);
  DoEvents();
}

}  // namespace qz::cli
