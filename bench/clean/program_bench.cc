// The whole program's clean beside the floor it cannot go below: a run of
// `quenzil clean --yes` over an Inbox holding the TEST split of the public
// corpus (test-spam and test-ham, copied afresh before every run), and a
// bare GMime parse of the same files (read and parsed into a message, no
// more) in this process. Both run on one CPU, the first of the bench's own
// affinity, taking turns round by round (which goes first alternates), so
// that a noisy machine slows both alike. Printed: the wall time of each
// side, min and median, and clean / parse for the mins and the medians; and
// the same for the CPU time each used (user and system), which others'
// work on a shared machine disturbs less.
//
//   bench/corpus-tools/make-corpus     # once: fetches and builds the corpus
//   taskset -c 3 build/default/bench/clean/clean_program_bench [CORPUS_MAILDIRS] [ROUNDS]
// CORPUS_MAILDIRS defaults to the source tree's bench/corpus/maildir (only
// read), ROUNDS to 7.
#include <gmime/gmime.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/program_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(QZ_BINARY_DIR) + "/src/cli/quenzil";

using qz::bench::CpuMs;
using qz::bench::FillInbox;
using qz::bench::Median;

// Runs `quenzil clean --yes` in a home of its own; its exit status. Adds the
// CPU time it used to `cpu_ms`.
int RunClean(const std::string& home, double* cpu_ms = nullptr) {
  return qz::bench::RunProgram(kProgram, {"quenzil", "clean", "--yes"},
                               qz::bench::HomeEnvironment(home), "", cpu_ms);
}

// Reads and parses every file; the number of messages GMime made.
int ParseAll(const std::vector<std::string>& files) {
  int parsed = 0;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message) {
      ++parsed;
      g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
  }
  return parsed;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  const std::string corpus = argc > 1 ? argv[1] : QZ_SOURCE_DIR "/bench/corpus/maildir";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  if (!fs::is_directory(corpus + "/test-spam/cur")) {
    std::fprintf(stderr, "no corpus at %s: run bench/corpus-tools/make-corpus first\n",
                 corpus.c_str());
    return 2;
  }
  std::printf("pinned to CPU %d\n", qz::bench::PinToOneCpu());
  g_mime_init();
  const std::vector<std::string> files = qz::bench::CorpusFiles(corpus, {"test-spam", "test-ham"});
  const qz::bench::Home home_folder;
  const std::string& home = home_folder.root();
  const std::string maildir = home + "/Maildir";

  // The first run of a new home installs the data files and writes the
  // first-run settings, which the timed runs find in place; each timed run
  // gets the whole Maildir anew, so it makes the junk folder again.
  FillInbox(maildir, files);
  if (RunClean(home) != 0) {
    std::fprintf(stderr, "quenzil clean failed\n");
    return 2;
  }
  std::vector<double> clean_ms, parse_ms, clean_cpu, parse_cpu;
  auto time_clean = [&] {
    FillInbox(maildir, files);
    sync();  // the copying's writes are not the clean's to pay for
    const auto start = Clock::now();
    double cpu = 0;
    const int status = RunClean(home, &cpu);
    clean_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    clean_cpu.push_back(cpu);
    return status == 0;
  };
  auto time_parse = [&] {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    const int parsed = ParseAll(files);
    parse_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    getrusage(RUSAGE_SELF, &after);
    parse_cpu.push_back(CpuMs(after) - CpuMs(before));
    return parsed == static_cast<int>(files.size());
  };
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    ok = round % 2 ? (time_parse() && time_clean()) : (time_clean() && time_parse());
  }
  if (!ok) {
    std::fprintf(stderr, "a run failed\n");
    return 2;
  }
  std::printf("%zu messages, %d rounds\n", files.size(), rounds);
  std::printf("quenzil clean   min %8.1f ms   median %8.1f ms\n", Min(clean_ms), Median(clean_ms));
  std::printf("GMime parse     min %8.1f ms   median %8.1f ms\n", Min(parse_ms), Median(parse_ms));
  std::printf("clean / parse   min %8.2f      median %8.2f      (target: at most 2)\n",
              Min(clean_ms) / Min(parse_ms), Median(clean_ms) / Median(parse_ms));
  std::printf(
      "CPU time: clean min %.1f ms median %.1f ms, parse min %.1f ms median %.1f ms, "
      "clean / parse min %.2f median %.2f\n",
      Min(clean_cpu), Median(clean_cpu), Min(parse_cpu), Median(parse_cpu),
      Min(clean_cpu) / Min(parse_cpu), Median(clean_cpu) / Median(parse_cpu));
  return 0;
}
