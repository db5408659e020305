/*
 * These tests start a real child process through DesktopShell, with a small script in place of the
 * desktop's opener. The script writes down its arguments, which shows whether the address arrived
 * whole, and /proc shows whether the ended child was reaped. Both results are polled for, up to
 * about five seconds of sleep each, because they may come after Open has returned.
 */
#include "platform/shell.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform_testing.h"

namespace qz {
namespace {

// Children of this process that have ended but were not reaped.
int Zombies() {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name may itself contain a parenthesis, so the last one counts. In "12 (sh) Z 7"
    // it is at 6, the state at 8 and the parent's id at 10.
    size_t paren = line.rfind(')');
    if (paren == std::string::npos || paren + 4 > line.size()) continue;
    char state = line[paren + 2];
    int ppid = std::atoi(line.c_str() + paren + 4);
    if (state == 'Z' && ppid == getpid()) ++count;
  }
  closedir(proc);
  return count;
}

TEST(DesktopShell, PassesTheAddressAsOneArgumentAndReapsTheChild) {
  testing::TempFolder dir;
  const std::string out = dir / "args.txt";
  const std::string opener = dir / "opener";
  // Written under another name and then renamed, so the polling loop cannot read half a line.
  testing::WriteBytes(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out +
                                  ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
  chmod(opener.c_str(), 0755);

  // If a shell parsed this, it would be split at the space and create a file named pwned.
  const std::string address = "https://example.invalid/a b;$(touch pwned)&x='1'#faq";
  DesktopShell shell(opener);
  shell.Open(address);

  std::string args;
  for (int i = 0; i < 500 && args.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    args = testing::ReadBytes(out);
  }
  EXPECT_EQ(args, "1|" + address + "|");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  int zombies = Zombies();
  for (int i = 0; i < 500 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombies = Zombies();
  }
  EXPECT_EQ(zombies, 0);
}

TEST(DesktopShell, MissingOpenerIsNotReported) {
  DesktopShell shell("quenzil-no-such-opener");
  shell.Open("https://example.invalid/");  // returns quietly
  RecordingShell recording;
  recording.Open("support.html#faq");
  EXPECT_EQ(recording.opened, std::vector<std::string>{"support.html#faq"});
}

}  // namespace
}  // namespace qz
