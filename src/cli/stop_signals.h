#ifndef QUENZIL_CLI_STOP_SIGNALS_H_
#define QUENZIL_CLI_STOP_SIGNALS_H_

// The signals a terminal user stops the program with. Ctrl-C (SIGINT) is
// the progress window's Cancel button; SIGTERM and SIGHUP ask the program to
// stop as soon as it safely can. The handlers only count; the program's
// message loop (terminal_loop.h) looks at the counts when it yields.
namespace qz::cli {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (with SA_RESTART, so a
// read from the terminal is not broken off), unblocks the three signals and
// clears both counts. Calls nest: only the first installs.
void InstallStopSignals();
// Ends one InstallStopSignals; the last puts back the handlers that were in
// place before the first.
void RestoreStopSignals();

// The number of SIGINTs since the last call, and clears it.
int TakeInterrupts();
// True once SIGTERM or SIGHUP arrived (until InstallStopSignals again).
bool StopRequested();

}  // namespace qz::cli

#endif  // QUENZIL_CLI_STOP_SIGNALS_H_
