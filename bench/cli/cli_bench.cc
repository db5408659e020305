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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"

namespace {

using namespace qz;
namespace fs = std::filesystem;

std::string corpus = std::string(QZ_SOURCE_DIR) + "/bench/corpus/maildir";
const std::string kProgram = std::string(QZ_BINARY_DIR) + "/src/cli/quenzil";

using bench::Home;

// Runs the program with `args` in `home` (see program_run.h).
int Run(const Home& home, std::vector<std::string> args, const std::string& input = "") {
  return bench::RunProgram(kProgram, home, std::move(args), input);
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
