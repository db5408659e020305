// The real program, timed from process start to exit, pinned to one CPU (the
// first the bench itself may run on):
//
//  - BM_Clean: `quenzil clean --yes` over one Inbox holding the TEST split of
//    the public corpus (test-spam and test-ham, 2,921 messages), copied
//    afresh before every run; items/s is messages per second and bytes/s
//    the corpus bytes per second. The first run of a new home (installing
//    the data files, the first-run settings) is made before timing; the
//    copy takes the whole Maildir anew, so every timed run also makes the
//    junk folder again.
//  - BM_Judge: `quenzil judge < message` on one message of test-spam, as a
//    mail filter calls it for every delivery.
//
//  - After them, `quenzil judge` beside bogofilter on 100 messages of TEST,
//    paired, in CPU time per process (JudgeBesideBogofilter).
//
//   bench/corpus-tools/make-corpus     # once: fetches and builds the corpus
//   build/default/bench/cli/cli_bench [CORPUS_MAILDIRS] [benchmark flags]
// CORPUS_MAILDIRS defaults to the source tree's bench/corpus/maildir.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/program_run.h"

namespace {

namespace fs = std::filesystem;

std::string corpus = std::string(QZ_SOURCE_DIR) + "/bench/corpus/maildir";
const std::string kProgram = std::string(QZ_BINARY_DIR) + "/src/cli/quenzil";

// A home of its own for the program, removed at the end.
using qz::bench::CorpusFiles;
using qz::bench::FillInbox;
using qz::bench::Home;
using qz::bench::Median;
using qz::bench::PinToOneCpu;
using qz::bench::RunProgram;

int Run(const Home& home, std::vector<std::string> args, const std::string& input = "",
        double* cpu_ms = nullptr) {
  args.insert(args.begin(), "quenzil");
  return RunProgram(kProgram, std::move(args), home.Environment(), input, cpu_ms);
}

void BM_Clean(benchmark::State& state) {
  if (!fs::is_directory(corpus + "/test-spam/cur")) {
    state.SkipWithError("no corpus: run bench/corpus-tools/make-corpus first");
    return;
  }
  Home home;
  const std::string maildir = home.root() + "/Maildir";
  const std::vector<std::string> files = CorpusFiles(corpus, {"test-spam", "test-ham"});
  const auto messages = static_cast<int64_t>(files.size());
  int64_t bytes = FillInbox(maildir, files);
  if (Run(home, {"clean", "--yes"}) != 0) {
    state.SkipWithError("quenzil clean failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    bytes = FillInbox(maildir, files);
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

// `quenzil judge` beside bogofilter, both started once per message as a
// delivery filter is: bogofilter with a word list trained on the TRAIN split,
// quenzil with its shipped data. The two take turns on each of the same
// messages (which goes first alternates) on the same CPU; compared is the
// CPU time each process used, user and system.
void JudgeBesideBogofilter() {
  const std::string bogofilter = "/usr/bin/bogofilter";
  if (access(bogofilter.c_str(), X_OK) != 0) {
    std::printf(
        "judge beside bogofilter: skipped, bogofilter is not installed "
        "(bench/cli/judge-beside-bogofilter installs it)\n");
    return;
  }
  Home home;
  const std::string words = home.root() + "/bogofilter";
  fs::create_directories(words);
  for (const auto& [split, flag] : {std::pair{"train-spam", "-s"}, std::pair{"train-ham", "-n"}}) {
    const std::string list = home.root() + "/" + split + ".txt";
    {
      std::ofstream names(list);
      for (const std::string& file : CorpusFiles(corpus, {split})) names << file << "\n";
    }
    if (RunProgram(bogofilter, {"bogofilter", "-d", words, flag, "-b"}, home.Environment(), list,
                   nullptr) != 0) {
      std::printf("judge beside bogofilter: skipped, bogofilter could not learn %s\n", split);
      return;
    }
  }
  std::vector<std::string> messages;
  for (const char* split : {"test-spam", "test-ham"}) {
    const std::vector<std::string> files = CorpusFiles(corpus, {split});
    // About 50 of each, spread over the split; every one of a smaller split.
    const size_t step = std::max<size_t>(1, files.size() / 50);
    for (size_t i = 0; i < files.size(); i += step) messages.push_back(files[i]);
  }
  if (messages.empty()) {
    std::printf("judge beside bogofilter: skipped, no TEST messages\n");
    return;
  }
  Run(home, {"judge"}, messages.front());  // the first run installs the data files
  std::vector<double> ours, theirs;
  for (size_t i = 0; i < messages.size(); ++i) {
    double quenzil_ms = 0, bogofilter_ms = 0;
    auto judge = [&] { Run(home, {"judge"}, messages[i], &quenzil_ms); };
    auto bogo = [&] {
      RunProgram(bogofilter, {"bogofilter", "-d", words}, home.Environment(), messages[i],
                 &bogofilter_ms);
    };
    if (i % 2) {
      bogo();
      judge();
    } else {
      judge();
      bogo();
    }
    ours.push_back(quenzil_ms);
    theirs.push_back(bogofilter_ms);
  }
  const double our_min = *std::min_element(ours.begin(), ours.end());
  const double their_min = *std::min_element(theirs.begin(), theirs.end());
  std::printf("judge beside bogofilter, CPU per message over %zu messages:\n", messages.size());
  std::printf("  quenzil judge  min %6.2f ms  median %6.2f ms\n", our_min, Median(ours));
  std::printf("  bogofilter     min %6.2f ms  median %6.2f ms\n", their_min, Median(theirs));
  std::printf("  quenzil / bogofilter  min %.2f  median %.2f  (target: at most 1)\n",
              our_min / their_min, Median(ours) / Median(theirs));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') {
    corpus = argv[1];
    --argc;
    ++argv;
  }
  benchmark::Initialize(&argc, argv);
  PinToOneCpu();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (fs::is_directory(corpus + "/train-spam/cur")) JudgeBesideBogofilter();
  return 0;
}
