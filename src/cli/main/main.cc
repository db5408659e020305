// quenzil: the command-line mail client that hosts the filter.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = qz::cli::RunQuenzil(args, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
