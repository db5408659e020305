#ifndef QUENZIL_CLI_SIGNAL_SCOPE_H_
#define QUENZIL_CLI_SIGNAL_SCOPE_H_

#include "cli/stop_signals.h"

namespace qz::cli {

// The stop signals are the program's while a command runs.
class SignalScope {
 public:
  SignalScope() { InstallStopSignals(); }
  ~SignalScope() { RestoreStopSignals(); }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
};

}  // namespace qz::cli

#endif  // QUENZIL_CLI_SIGNAL_SCOPE_H_
