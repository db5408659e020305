#ifndef QUENZIL_PLATFORM_STOP_SIGNALS_H_
#define QUENZIL_PLATFORM_STOP_SIGNALS_H_

// The signals a user stops a program with. Ctrl-C (SIGINT) asks to cancel
// the work under way (on a terminal it is the progress window's Cancel
// button); SIGTERM and SIGHUP ask the program to stop as soon as it safely
// can. The handlers only count; the program looks at the counts
// when it is safe to act on them (the command line's message loop when it
// yields, the desktop program's stop watch between events).
namespace qz {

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

}  // namespace qz

#endif  // QUENZIL_PLATFORM_STOP_SIGNALS_H_
