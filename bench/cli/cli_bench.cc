// The real program, timed from process start to exit, pinned to one CPU (the
// first the bench itself may run on):
//
//  - BM_Clean: `quenzil clean --yes` over one Inbox holding the TEST split of
//    the public corpus (test-spam and test-ham, 2,921 messages), copied
//    afresh before every run; items/s is messages per second and bytes/s
//    the corpus bytes per second. The first run of a new home (installing
//    the data files, the first-run settings, the junk folder) is made before
//    timing, so the runs measure a user's everyday clean.
//  - BM_Judge: `quenzil judge < message` on one message of test-spam, as a
//    mail filter calls it for every delivery.
//
//   bench/corpus-tools/make-corpus     # once: fetches and builds the corpus
//   build/default/bench/cli/cli_bench [CORPUS_MAILDIRS] [benchmark flags]
// CORPUS_MAILDIRS defaults to the source tree's bench/corpus/maildir.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string corpus = std::string(QZ_SOURCE_DIR) + "/bench/corpus/maildir";
const std::string kProgram = std::string(QZ_BINARY_DIR) + "/src/cli/quenzil";

// A home of its own for the program, removed at the end.
class Home {
 public:
  Home() {
    std::string pattern = (fs::temp_directory_path() / "quenzil-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~Home() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  std::vector<std::string> Environment() const {
    return {"HOME=" + root_, "XDG_CONFIG_HOME=" + root_ + "/config",
            "XDG_DATA_HOME=" + root_ + "/data", "XDG_STATE_HOME=" + root_ + "/state",
            "PATH=/usr/bin:/bin"};
  }

 private:
  std::string root_;
};

// Pins the calling process to the first CPU of its own affinity, so that
// `taskset -c N cli_bench` times the program on CPU N and two benches run
// side by side do not share a core.
void PinToOneCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

// Runs the program with `args` on one CPU of the caller's, standard input from `input`
// ("" for /dev/null), output thrown away. Returns its exit status, -1 when
// it did not exit normally.
int Run(const Home& home, std::vector<std::string> args, const std::string& input = "") {
  std::vector<std::string> env = home.Environment();
  args.insert(args.begin(), "quenzil");
  const pid_t child = fork();
  if (child == 0) {
    PinToOneCpu();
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
    execve(kProgram.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Fills `maildir` (made anew) with the messages of the corpus Maildirs
// `splits`; returns the number of messages and adds their bytes.
int64_t FillMaildir(const std::string& maildir, const std::vector<std::string>& splits,
                    int64_t& bytes) {
  std::error_code ec;
  fs::remove_all(maildir, ec);
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  int64_t count = 0;
  bytes = 0;
  for (const std::string& split : splits) {
    for (const auto& entry : fs::directory_iterator(corpus + "/" + split + "/cur")) {
      fs::copy_file(entry.path(), maildir + "/cur/" + entry.path().filename().string());
      bytes += static_cast<int64_t>(entry.file_size());
      ++count;
    }
  }
  return count;
}

void BM_Clean(benchmark::State& state) {
  if (!fs::is_directory(corpus + "/test-spam/cur")) {
    state.SkipWithError("no corpus: run bench/corpus-tools/make-corpus first");
    return;
  }
  Home home;
  const std::string maildir = home.root() + "/Maildir";
  const std::vector<std::string> splits = {"test-spam", "test-ham"};
  int64_t bytes = 0;
  FillMaildir(maildir, splits, bytes);
  if (Run(home, {"clean", "--yes"}) != 0) {
    state.SkipWithError("quenzil clean failed");
    return;
  }
  int64_t messages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    messages = FillMaildir(maildir, splits, bytes);
    std::error_code ec;
    fs::remove_all(maildir + "/.INBOX.Junk Mail", ec);
    state.ResumeTiming();
    if (Run(home, {"clean", "--yes"}) != 0) state.SkipWithError("quenzil clean failed");
  }
  state.SetItemsProcessed(state.iterations() * messages);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_Clean)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Judge(benchmark::State& state) {
  if (!fs::is_directory(corpus + "/test-spam/cur")) {
    state.SkipWithError("no corpus: run bench/corpus-tools/make-corpus first");
    return;
  }
  // The median-sized message of test-spam, so the figure is a typical one.
  std::vector<std::pair<uintmax_t, std::string>> files;
  for (const auto& entry : fs::directory_iterator(corpus + "/test-spam/cur")) {
    files.emplace_back(entry.file_size(), entry.path().string());
  }
  std::sort(files.begin(), files.end());
  const std::string message = files[files.size() / 2].second;
  Home home;
  Run(home, {"judge"}, message);  // the first run installs the data files
  for (auto _ : state) {
    const int status = Run(home, {"judge"}, message);
    if (status != 0 && status != 1) state.SkipWithError("quenzil judge failed");
  }
  state.counters["message_bytes"] = static_cast<double>(files[files.size() / 2].first);
}
BENCHMARK(BM_Judge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') {
    corpus = argv[1];
    --argc;
    ++argv;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
