#ifndef QUENZIL_CLI_TERMINAL_LOOP_H_
#define QUENZIL_CLI_TERMINAL_LOOP_H_

#include <cstdint>
#include <functional>

#include "cli/terminal_ui.h"
#include "platform/message_loop.h"

namespace qz::cli {

// The command-line program's message loop. What "letting the host process
// its pending window messages" means on a terminal:
//  - a Ctrl-C since the last yield is a click on the Cancel button of the
//    window shown (TerminalUi::PressCancel); with no such window it is
//    remembered as interrupted();
//  - a SIGTERM or SIGHUP presses Cancel once and confirms it, and is
//    remembered as stop_requested();
//  - the host's pending events (new mail) are handled when its event
//    descriptor is readable.
// The stop signals must have been installed (InstallStopSignals of
// platform/stop_signals.h) for the first two. The tick count is the system's
// monotonic clock.
class TerminalLoop : public MessageLoop {
 public:
  explicit TerminalLoop(TerminalUi& ui) : ui_(ui) {}

  void DoEvents() override;
  uint32_t TickCount() override;

  // The host's events: `process` runs at a yield when `fd` is readable.
  void WatchHostEvents(int fd, std::function<void()> process);
  // Waits up to `timeout_ms` for host events or a signal, then yields once.
  void Wait(int timeout_ms);

  // A Ctrl-C came while no window could take it.
  bool interrupted() const { return interrupted_; }
  // A SIGTERM or SIGHUP came.
  bool stop_requested() const { return stop_requested_; }

 private:
  TerminalUi& ui_;
  int fd_ = -1;
  std::function<void()> process_;
  bool interrupted_ = false;
  bool stop_requested_ = false;
};

}  // namespace qz::cli

#endif  // QUENZIL_CLI_TERMINAL_LOOP_H_
