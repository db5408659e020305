// The Clean Folder run (CheckEMailForSpam in its progress window) over
// folders of 1,000 and 10,000 in-memory items, half of them junk, with the
// shipped phrase file, against the verdicts alone on the same items.
//
// The run must grow linearly with the folder and cost little beyond its
// verdicts; after the benchmarks the program prints both ratios:
//   clean(10,000) / clean(1,000)        target: at most 11
//   clean(n) / verdicts(n)               target: at most 1.5
//
//   clean_bench [DATA_FOLDER] [benchmark flags]
//   clean_bench --benchmark_repetitions=5   (ratios of the medians)
// DATA_FOLDER defaults to the source tree's data/ (only read).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/frm_progress.h"
#include "engine/spamscan_scan.h"
#include "engine/verdict.h"
#include "host/memory/sample_mailbox.h"
#include "platform/failure.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/environment.h"

namespace {

using namespace qz;
using host::memory::MailMessage;

std::string g_data_folder = QZ_SOURCE_DIR "/data/";

// A mailbox after start-up: the standard layout with its junk folder, the
// shipped phrase table loaded, first-run weights, and the sample messages
// split by the verdict into junk and not junk.
struct Mailbox : test::TestEnvironment {
  Mailbox() : TestEnvironment({.junk_mail_folder = true}) {
    for (std::string_view key : keys::kWeightKeys) SaveWeight(settings, key, "5");
    s.GblOutlook = host.application();
    s.DataFolder = g_data_folder;
    s.JunkMailFolder = junk_mail;
    LoadPhraseTable(s);
    for (const auto& sample : host::memory::SampleMessages()) {
      host::Ref<host::memory::MemoryItem> item = sent_items->Deliver(sample.message);
      (IsJunkMail(s, item) ? junk : good).push_back(sample.message);
    }
    if (junk.empty() || good.empty()) {
      Raise(err::kInternal, "the sample messages hold no junk or no good mail");
    }
  }

  // Empties the Inbox and the junk folder and delivers `count` items to the
  // Inbox, every second one junk.
  void Fill(int count) {
    for (const auto& folder : {inbox, junk_mail}) {
      while (folder->item_count() > 0) folder->Items()->Remove(1);
    }
    for (int i = 0; i < count; ++i) {
      const std::vector<MailMessage>& kind = i % 2 ? junk : good;
      inbox->Deliver(kind[(i / 2) % kind.size()]);
    }
  }

  AddinState s{services};
  std::vector<MailMessage> junk, good;
};

void BM_CleanFolder(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Mailbox mb;
  for (auto _ : state) {
    state.PauseTiming();
    mb.Fill(count);
    frmProgress form(mb.s);
    form.set_process(std::string(kFilteringOutSpam));
    state.ResumeTiming();
    mb.ui.ShowModal(form);
    state.PauseTiming();
    if (mb.junk_mail->item_count() != count / 2 || !mb.ui.boxes.empty()) {
      state.SkipWithError("the scan did not move exactly the junk half");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_VerdictsAlone(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Mailbox mb;
  mb.Fill(count);
  std::vector<host::Ref<host::MailItem>> items;
  for (const auto& item : mb.inbox->items()) items.push_back(item);
  for (auto _ : state) {
    int junk = 0;
    for (const auto& item : items) junk += IsJunkMail(mb.s, item);
    if (junk != count / 2) state.SkipWithError("the verdicts did not find the junk half");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_CleanFolder)->ArgName("items")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerdictsAlone)->ArgName("items")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps each one's time per iteration: the
// median when the runs are repeated (--benchmark_repetitions, which a busy
// machine needs for steady ratios), else the single run's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        ms[name] = run.GetAdjustedRealTime();
        medians.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
        ms[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
  std::set<std::string> medians;
};

void PrintRatio(const RatioReporter& r, const std::string& a, const std::string& b,
                const char* what, double target) {
  auto x = r.ms.find(a), y = r.ms.find(b);
  if (x == r.ms.end() || y == r.ms.end() || y->second <= 0) return;
  double ratio = x->second / y->second;
  std::printf("%-40s %6.2f  (target: at most %.1f) %s\n", what, ratio, target,
              ratio <= target ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 1 && argv[1][0] != '-') {
    g_data_folder = argv[1];
    if (g_data_folder.back() != '/') g_data_folder += '/';
  }
  RatioReporter reporter;
  try {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } catch (const Failure& f) {
    std::fprintf(stderr, "clean_bench: %s (error %d)\n", f.description().c_str(), f.number());
    return 1;
  }
  std::printf("\n");
  PrintRatio(reporter, "BM_CleanFolder/items:10000", "BM_CleanFolder/items:1000",
             "clean 10,000 items / clean 1,000 items", 11.0);
  PrintRatio(reporter, "BM_CleanFolder/items:1000", "BM_VerdictsAlone/items:1000",
             "clean / verdicts alone, 1,000 items", 1.5);
  PrintRatio(reporter, "BM_CleanFolder/items:10000", "BM_VerdictsAlone/items:10000",
             "clean / verdicts alone, 10,000 items", 1.5);
  benchmark::Shutdown();
  return 0;
}
