#ifndef QUENZIL_BENCH_SUPPORT_PROGRAM_RUN_H_
#define QUENZIL_BENCH_SUPPORT_PROGRAM_RUN_H_

// Pieces the whole-program benchmarks share: a home folder of their own,
// an Inbox filled from the corpus, pinning to one CPU, running a program in
// that home, and the median of the times taken.
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace qz::bench {

// The environment of a program run with its home folder at `root`: HOME
// and the XDG folders there, and the system's PATH.
inline std::vector<std::string> HomeEnvironment(const std::string& root) {
  return {"HOME=" + root, "XDG_CONFIG_HOME=" + root + "/config", "XDG_DATA_HOME=" + root + "/data",
          "XDG_STATE_HOME=" + root + "/state", "PATH=/usr/bin:/bin"};
}

// A home of its own for the programs, removed at the end: a test::TempFolder,
// so under $TMPDIR when that is set, else in the build folder's tmp/.
// Environment() points HOME and the XDG folders into it; Apply() sets them
// in this process too, so that an in-process window reads the same settings
// and data files as the program run beside it.
class Home {
 public:
  Home() = default;

  const std::string& root() const { return folder_.path(); }
  std::vector<std::string> Environment() const { return HomeEnvironment(root()); }
  void Apply() const {
    for (const std::string& e : Environment()) {
      const size_t eq = e.find('=');
      if (e.compare(0, eq, "PATH") != 0) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
  }

 private:
  test::TempFolder folder_;
};

// The message files in cur/ of each of the corpus Maildirs `splits` (under
// `corpus`), sorted.
inline std::vector<std::string> CorpusFiles(const std::string& corpus,
                                            const std::vector<std::string>& splits) {
  std::vector<std::string> files;
  for (const std::string& split : splits) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus + "/" + split + "/cur")) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Makes the Maildir `maildir` anew (everything in it goes, its folders
// too), its Inbox holding a copy of each of `files` in cur/; returns their
// bytes.
inline int64_t FillInbox(const std::string& maildir, const std::vector<std::string>& files) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(maildir, ec);
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  int64_t bytes = 0;
  for (const std::string& file : files) {
    fs::copy_file(file, maildir + "/cur/" + fs::path(file).filename().string());
    bytes += static_cast<int64_t>(fs::file_size(file));
  }
  return bytes;
}

// The median of `values`: the middle one, or the mean of the two middle
// ones for an even count; 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pins the calling process (and what it starts later) to the first CPU of
// its own affinity, so that `taskset -c N bench` runs on CPU N and two
// benches side by side do not share a core. Returns that CPU, -1 when the
// affinity cannot be read.
inline int PinToOneCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return cpu;
  }
  return -1;
}

// The CPU time (user and system) in `usage`, in milliseconds.
inline double CpuMs(const rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs `program` (argv[0] `args[0]`) on the CPU the bench is pinned to,
// standard input from `input` ("" for /dev/null), output thrown away, in
// the environment `env`. Returns its exit status, -1 when it did not exit
// normally; adds the CPU time it used (user and system) to `cpu_ms`.
inline int RunProgram(const std::string& program, std::vector<std::string> args,
                      std::vector<std::string> env, const std::string& input = "",
                      double* cpu_ms = nullptr) {
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int raw = 0;
  rusage usage{};
  wait4(child, &raw, 0, &usage);
  if (cpu_ms) *cpu_ms += CpuMs(usage);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace qz::bench

#endif  // QUENZIL_BENCH_SUPPORT_PROGRAM_RUN_H_
