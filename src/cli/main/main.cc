// quenzil: the command-line mail client that hosts the filter.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // For the whole run, so that a late Ctrl-C cannot cut off the output of
  // work already done.
  qz::InstallStopSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = qz::cli::RunQuenzil(args, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
