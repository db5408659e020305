#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace qz {

namespace {

// Only lock-free atomics may be touched from a signal handler.
std::atomic<int> interrupts{0};
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction previous_int, previous_term, previous_hup;
int depth = 0;  // InstallStopSignals calls not yet restored

void OnInterrupt(int) { interrupts.fetch_add(1); }
void OnStop(int) { stop_requested.store(true); }

void Install(int signal_number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, previous);
}

}  // namespace

void InstallStopSignals() {
  interrupts.store(0);
  stop_requested.store(false);
  if (depth++ > 0) return;
  Install(SIGINT, OnInterrupt, &previous_int);
  Install(SIGTERM, OnStop, &previous_term);
  Install(SIGHUP, OnStop, &previous_hup);
  // A parent may have started the program with these blocked (they stay
  // blocked across exec); the program stops cleanly only if they arrive.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
}

void RestoreStopSignals() {
  if (depth == 0 || --depth > 0) return;
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
  sigaction(SIGHUP, &previous_hup, nullptr);
}

int TakeInterrupts() { return interrupts.exchange(0); }

bool StopRequested() { return stop_requested.load(); }

}  // namespace qz
