#include "desktop/qt_message_loop.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace qz::desktop {

namespace {
// Starting the count away from zero keeps "now - start" arithmetic of callers
// well away from the wrap in the first minutes.
constexpr uint32_t kTickOffsetMs = 1000;
}  // namespace

QtMessageLoop::QtMessageLoop() : start_(std::chrono::steady_clock::now()) {}

void QtMessageLoop::DoEvents() {
  // Posted events, input, expired timers and ready socket notifiers (new
  // mail): one round, never waiting for more. A scan yields after every
  // phrase hit, hundreds of thousands of times in a large folder, and each
  // look at the system's events costs a poll, each repaint of the progress
  // window more: within kRoundSpacing of the last full round nothing is
  // done, and what came meanwhile (queued handlers, zero timers, paints)
  // runs at the next full round, which no one can tell apart. Delivering
  // only the queued calls in between is no cheaper: while a paint waits,
  // each such delivery wakes the event dispatcher again (a system call).
  ++depth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  const auto now = std::chrono::steady_clock::now();
  if (now - last_round_ < kRoundSpacing) return;
  last_round_ = now;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

uint32_t QtMessageLoop::TickCount() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms) + kTickOffsetMs);
}

}  // namespace qz::desktop
