#ifndef QUENZIL_PLATFORM_SIGNAL_SCOPE_H_
#define QUENZIL_PLATFORM_SIGNAL_SCOPE_H_

#include "platform/stop_signals.h"

namespace qz {

// Holds the stop signals for the lifetime of the object: installs them when
// made and restores them when destroyed (see InstallStopSignals), so a
// command that runs under it can be stopped and the handlers before it come
// back afterwards.
class SignalScope {
 public:
  SignalScope() { InstallStopSignals(); }
  ~SignalScope() { RestoreStopSignals(); }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_SIGNAL_SCOPE_H_
