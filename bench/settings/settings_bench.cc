// One GetSetting on an INI file that did not change (the verdict reads the
// seven weights for every message) against what it would cost to parse the
// same file at every read, with a bare stat() of the file for scale.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/settings_store.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace {

constexpr int kKeys = 200;

// A settings folder with a file of kKeys keys in two sections.
class SettingsFolder {
 public:
  SettingsFolder() {
    auto store = qz::OpenIniSettingsStore(path());
    for (int i = 0; i < kKeys; ++i) {
      store->SaveSetting("Quenzil", i % 2 ? "Settings" : "Weights", "Key" + qz::Decimal(i),
                         "a value of some length, number " + qz::Decimal(i));
    }
  }
  const std::string& path() const { return folder_.path(); }

 private:
  qz::test::TempFolder folder_;
};

void BM_GetSettingUnchangedFile(benchmark::State& state) {
  SettingsFolder folder;
  auto store = qz::OpenIniSettingsStore(folder.path());
  store->GetSetting("Quenzil", "Weights", "Key100");  // first read parses
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetSetting("Quenzil", "Weights", "Key100"));
  }
}
BENCHMARK(BM_GetSettingUnchangedFile);

void BM_GetSettingFullParse(benchmark::State& state) {
  SettingsFolder folder;
  for (auto _ : state) {
    // A fresh store has nothing cached: open, read and parse the whole file.
    auto store = qz::OpenIniSettingsStore(folder.path());
    benchmark::DoNotOptimize(store->GetSetting("Quenzil", "Weights", "Key100"));
  }
}
BENCHMARK(BM_GetSettingFullParse);

void BM_StatOfTheFile(benchmark::State& state) {
  SettingsFolder folder;
  const std::string file = folder.path() + "/Quenzil.ini";
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(stat(file.c_str(), &st));
}
BENCHMARK(BM_StatOfTheFile);

}  // namespace
