// One verdict (JudgeMail) against phrase tables of 300, 3,000 and 30,000
// phrases on messages of 1 KB to 1 MB. Reports bytes of message text per
// second of verdict. Every weight is 5 and every score small, so no early
// stop cuts the work short: all nine categories are searched.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/verdict.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/environment.h"

namespace {

using namespace qz;

// A vocabulary of made-up words: phrases are two or three of them, messages
// are runs of them, so phrases do occur, at a realistic rate.
const std::vector<std::string>& Vocabulary() {
  static const std::vector<std::string> words = [] {
    std::mt19937 rng(7);
    std::vector<std::string> v;
    for (int i = 0; i < 20000; ++i) {
      std::string w;
      const int length = 3 + static_cast<int>(rng() % 7);
      for (int k = 0; k < length; ++k) w += static_cast<char>('a' + rng() % 26);
      v.push_back(w);
    }
    return v;
  }();
  return words;
}

std::vector<PhraseRecord> Table(int phrases) {
  std::mt19937 rng(11);
  const auto& words = Vocabulary();
  std::vector<PhraseRecord> table;
  for (int i = 0; i < phrases; ++i) {
    std::string p = words[rng() % words.size()];
    const int extra = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < extra; ++k) p += " " + words[rng() % words.size()];
    table.push_back({p, 0.0001f, static_cast<int16_t>(i % 9)});
  }
  return table;
}

std::string Message(size_t bytes) {
  std::mt19937 rng(13);
  const auto& words = Vocabulary();
  std::string text;
  while (text.size() < bytes) {
    text += words[rng() % words.size()];
    text += (rng() % 12 == 0) ? ".\r\n" : " ";
  }
  text.resize(bytes);
  return text;
}

void BM_Verdict(benchmark::State& state) {
  const int phrases = static_cast<int>(state.range(0));
  const size_t bytes = static_cast<size_t>(state.range(1));
  test::TestEnvironment env;
  AddinState s(env.services);
  for (std::string_view key : keys::kWeightKeys) SaveWeight(env.settings, key, "5");
  SetPhraseTable(s, Table(phrases));
  host::Ref<host::MailItem> item = env.inbox->Deliver({.subject = "Re: the plan for next week",
                                                       .body = Message(bytes),
                                                       .sender_address = "colleague@example.com",
                                                       .sender_name = "A Colleague"});
  benchmark::DoNotOptimize(JudgeMail(s, item));  // prepares the table once
  const int yields_before = env.loop.yields();
  for (auto _ : state) benchmark::DoNotOptimize(JudgeMail(s, item));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["hits"] = static_cast<double>(env.loop.yields() - yields_before) /
                           static_cast<double>(state.iterations());
}

BENCHMARK(BM_Verdict)
    ->ArgNames({"phrases", "bytes"})
    ->ArgsProduct({{300, 3000, 30000}, {1 << 10, 10 << 10, 100 << 10, 1 << 20}})
    ->Unit(benchmark::kMicrosecond);

// Preparing a table: paid once per load, not per verdict.
void BM_Prepare(benchmark::State& state) {
  test::TestEnvironment env;
  AddinState s(env.services);
  const std::vector<PhraseRecord> table = Table(static_cast<int>(state.range(0)));
  host::Ref<host::MailItem> item = env.inbox->Deliver({.subject = "x", .body = "y"});
  for (auto _ : state) {
    SetPhraseTable(s, table);
    benchmark::DoNotOptimize(GetPhraseScore(s, item, 0));
  }
}
BENCHMARK(BM_Prepare)
    ->ArgName("phrases")
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
