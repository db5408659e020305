// The desktop program's waits a user notices (offscreen, one core):
//  - start-up to a shown window: the Maildir host over an Inbox of 10,000
//    (and 50,000) messages, the add-in loaded and started up, the window
//    shown and painted once;
//  - opening the Settings dialog with 1,000 custom filters and 5,000
//    entries in each sender list: from the click to the dialog drawn;
//  - Clean Folder in the window against `quenzil clean` on the same 10,000
//    corpus messages, same settings and data files, run alternately (the
//    TRAIN split copied under new names until there are enough); the
//    ratio window / command line is printed at the end (target: at most
//    1.3);
//  - a folder of 50,000 corpus messages: the list first painted, sorted by
//    date the first time and again, and the resident memory per message
//    (BM_LargeFolder).
//
//   bench/corpus-tools/make-corpus     # once: fetches and builds the corpus
//   desktop_bench [--corpus CORPUS_MAILDIRS] [benchmark flags]
// CORPUS_MAILDIRS defaults to the source tree's bench/corpus/maildir.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "addin/connect.h"
#include "desktop/desktop_session.h"
#include "desktop/form_window.h"
#include "desktop/item_list_model.h"
#include "desktop/maildir_desktop_host.h"
#include "desktop/qt_message_loop.h"
#include "desktop/qt_ui.h"
#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "store/data_files.h"
#include "store/settings_keys.h"
#include "ui/settings/frm_settings.h"

namespace {

namespace fs = std::filesystem;
using namespace qz;
using Clock = std::chrono::steady_clock;
using bench::Median;

std::string corpus = QZ_SOURCE_DIR "/bench/corpus/maildir";
const std::string kCommandLine = QZ_BINARY_DIR "/src/cli/quenzil";
const std::vector<std::string> kTrainSplits = {"train-spam", "train-ham"};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Fills the Maildir `root` (made anew) with `count` messages in cur/: the
// corpus splits' messages, copied again under new names until there are
// enough. False when the corpus is missing.
bool FillFromCorpus(const std::string& root, int count,
                    const std::vector<std::string>& splits = kTrainSplits) {
  std::vector<fs::path> files;
  for (const std::string& split : splits) {
    std::error_code ec;
    for (fs::directory_iterator it(corpus + "/" + split + "/cur", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
      files.push_back(it->path());
    }
  }
  if (files.empty()) return false;
  std::error_code ec;
  fs::remove_all(root, ec);
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(fs::path(root) / sub);
  for (int n = 0; n < count; ++n) {
    const fs::path& from = files[n % files.size()];
    fs::copy_file(
        from, fs::path(root) / "cur" /
                  (Decimal(n / static_cast<int>(files.size())) + "." + from.filename().string()));
  }
  return true;
}

// A Maildir whose Inbox holds `count` plain messages in cur/, half read.
void MakeMaildir(const std::string& root, int count) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(fs::path(root) / sub);
  for (int n = 0; n < count; ++n) {
    std::string name =
        Decimal(1700000000 + n) + ".M" + Decimal(n) + "P1.bench:2," + (n % 2 ? "S" : "");
    std::ofstream(fs::path(root) / "cur" / name, std::ios::binary)
        << "From: Sender " << n % 97 << " <sender" << n % 97 << "@example.org>\r\n"
        << "To: Reader <reader@example.net>\r\nSubject: Message number " << n << "\r\n"
        << "Message-ID: <" << n << "@bench.invalid>\r\n\r\n"
        << "Hello,\r\nthis is message " << n << " of a large Inbox.\r\n";
  }
}

// Runs the event loop until the window is exposed and has been painted.
void UntilShown(QWidget& window) {
  while (!window.windowHandle() || !window.windowHandle()->isExposed()) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  QApplication::processEvents();
}

void BM_StartupToShownWindow(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  test::TempFolder scratch;
  const std::string root = scratch.File("Maildir");
  MakeMaildir(root, messages);
  MemorySettingsStore settings;
  RecordingShell shell;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    {
      host::maildir::HostOptions host_options;
      host_options.stores = {{"Mail", root, host::maildir::Layout::kMaildirPlusPlus}};
      host_options.state_file = scratch.File("command-bars");
      auto host = std::make_unique<desktop::MaildirDesktopHost>(std::move(host_options));
      desktop::DesktopSession::Options options;
      options.settings = &settings;
      options.shell = &shell;
      options.addin_folder = scratch.File("quenzil") + "/";
      options.shipped_data_folder = QZ_SOURCE_DIR "/data/";
      desktop::DesktopSession session(std::move(host), options);
      session.AddAddIn([](Services& services) { return ConnectRegistration(services); });
      session.Start();
      UntilShown(session.window());
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      if (session.window().item_model()->count() != messages) state.SkipWithError("short list");
      session.window().close();
    }
    QApplication::processEvents();
  }
  state.counters["messages"] = messages;
}
BENCHMARK(BM_StartupToShownWindow)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A data folder with `filters` custom filters and `entries` entries in
// both sender lists.
void MakeDataFolder(const std::string& folder, int filters, int entries) {
  fs::create_directories(folder);
  for (std::string_view name : kRequiredDataFiles) {
    fs::copy_file(QZ_SOURCE_DIR "/data/" + std::string(name), folder + "/" + std::string(name),
                  fs::copy_options::overwrite_existing);
  }
  std::vector<std::string> nodes;
  for (int i = 0; i < filters; ++i) {
    nodes.push_back("custom phrase " + Decimal(i));
    nodes.push_back("Category: " + Decimal(i % 7 + 1));
    nodes.push_back("Weight: " + Decimal(i % 5 + 1));
  }
  WriteCustomFilterFile(folder + "/" + std::string(kCustomFilterFileName), nodes);
  std::vector<std::string> banned, allowed;
  for (int i = 0; i < entries; ++i) {
    banned.push_back("spammer" + Decimal(i) + "@junk.example");
    allowed.push_back("friend" + Decimal(i) + "@example.org");
  }
  WriteListFileDialogForm(folder + "/" + std::string(kBanFileName), banned);
  WriteListFileDialogForm(folder + "/" + std::string(kAllowFileName), allowed);
}

void BM_OpenSettingsDialog(benchmark::State& state) {
  const int filters = static_cast<int>(state.range(0));
  const int entries = static_cast<int>(state.range(1));
  test::TempFolder scratch;
  MakeDataFolder(scratch.File("data"), filters, entries);
  host::memory::MemoryHost host;
  host::memory::BuildStandardLayout(host);
  MemorySettingsStore settings;
  for (std::string_view key : keys::kWeightKeys) SaveWeight(settings, key, "5");
  desktop::QtUi ui;
  desktop::QtMessageLoop loop;
  RecordingShell shell;
  Services services{settings,
                    ui,
                    loop,
                    shell,
                    host.components(),
                    [&host] { return host.application(); },
                    scratch.File("data") + "/"};
  AddinState s(services);
  s.GblOutlook = host.application();
  s.DataFolder = scratch.File("data") + "/";
  frmSettings dialog(s);
  Clock::time_point start;
  double shown_after = 0;
  ui.on_form_shown = [&](desktop::FormWindow& window) {
    UntilShown(window);
    shown_after = std::chrono::duration<double>(Clock::now() - start).count();
    if (dialog.TreeView1->Count() != 3 * filters || dialog.lstBanned->ListCount() != entries ||
        dialog.lstAllowed->ListCount() != entries) {
      state.SkipWithError("the dialog did not load everything");
    }
    QTimer::singleShot(0, &window, [&dialog] { dialog.Command2_Click(); });  // Cancel
  };
  for (auto _ : state) {
    start = Clock::now();
    dialog.ShowModal();
    state.SetIterationTime(shown_after);
  }
  state.counters["filters"] = filters;
  state.counters["list_entries"] = 2 * entries;
}
BENCHMARK(BM_OpenSettingsDialog)
    ->Args({1000, 5000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

// Resident memory of this process in kilobytes (VmRSS).
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Notes when the widget it watches first paints.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted) {
      painted = true;
      at = Clock::now();
    }
    return QObject::eventFilter(watched, event);
  }
  bool painted = false;
  Clock::time_point at;
};

// A window over the Maildir `root`, started as the program starts it;
// `paint` (when given) watches its item list.
std::unique_ptr<desktop::DesktopSession> OpenWindow(const std::string& root,
                                                    const std::string& state_file,
                                                    FirstPaint* paint = nullptr) {
  host::maildir::HostOptions host_options;
  host_options.stores = {{"Mail", root, host::maildir::Layout::kAuto}};
  host_options.state_file = state_file;
  desktop::DesktopSession::Options options;
  options.shipped_data_folder = QZ_SOURCE_DIR "/data/";
  auto session = std::make_unique<desktop::DesktopSession>(
      std::make_unique<desktop::MaildirDesktopHost>(std::move(host_options)), options);
  session->AddAddIn([](Services& services) { return ConnectRegistration(services); });
  if (paint != nullptr) session->window().item_view()->viewport()->installEventFilter(paint);
  session->Start();
  return session;
}

// A folder of 50,000 corpus messages: the window from its start to the
// list painted, and on to the list sorted by the messages' dates, the first
// time (every header read) and again (the folder's header cache); and the
// resident memory the open folder costs per message over an empty window.
// Targets: painted within 0.3 s; sorted within 2 s the first time and
// 0.3 s again; at most 3 KB per message.
void BM_LargeFolder(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  bench::Home home;
  home.Apply();
  bench::PinToOneCpu();
  const std::string empty = home.root() + "/Empty";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(fs::path(empty) / sub);
  const std::string root = home.root() + "/Maildir";
  if (!FillFromCorpus(root, messages)) {
    state.SkipWithError("no corpus: run bench/corpus-tools/make-corpus first");
    return;
  }
  long empty_kb = 0;
  {
    auto session = OpenWindow(empty, home.root() + "/bars");
    UntilShown(session->window());
    QApplication::processEvents();
    empty_kb = ResidentKb();
  }
  for (auto _ : state) {
    double painted[2] = {0, 0};
    double sorted[2] = {0, 0};
    long open_kb = 0;
    for (int run = 0; run < 2; ++run) {
      Clock::time_point start = Clock::now();
      FirstPaint paint;
      auto session = OpenWindow(root, home.root() + "/bars", &paint);
      UntilShown(session->window());
      painted[run] = Seconds((paint.painted ? paint.at : Clock::now()) - start);
      desktop::ItemListModel* list = session->window().item_model();
      while (!list->all_read()) QApplication::processEvents(QEventLoop::AllEvents, 5);
      sorted[run] = Seconds(Clock::now() - start);
      if (list->count() != messages) state.SkipWithError("short list");
      open_kb = std::max(open_kb, ResidentKb());
      session->window().close();
      QApplication::processEvents();
    }
    state.SetIterationTime(sorted[0]);
    state.counters["painted_first_s"] = painted[0];
    state.counters["sorted_first_s"] = sorted[0];
    state.counters["painted_again_s"] = painted[1];
    state.counters["sorted_again_s"] = sorted[1];
    state.counters["kb_per_message"] = static_cast<double>(open_kb - empty_kb) / messages;
    std::printf(
        "folder of %d: painted %.3f s, sorted by date %.3f s the first time; painted "
        "%.3f s, sorted %.3f s again; %.2f KB resident per message (%ld KB empty, %ld "
        "KB open)\n",
        messages, painted[0], sorted[0], painted[1], sorted[1],
        static_cast<double>(open_kb - empty_kb) / messages, empty_kb, open_kb);
  }
}
BENCHMARK(BM_LargeFolder)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int CleanCommand(const bench::Home& home, const std::string& root, double* cpu_ms) {
  return bench::RunProgram(kCommandLine, {"quenzil", "clean", "--yes", "--maildir", root},
                           home.Environment(), "", cpu_ms);
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The window's Clean Folder, from the click to the progress window closed,
// against the whole `quenzil clean --yes` run, on fresh copies of one
// folder, alternately, pinned to one core.
void BM_CleanWindowAgainstCommandLine(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  bench::Home home;
  home.Apply();
  bench::PinToOneCpu();
  const std::string root = home.root() + "/Maildir";
  if (!FillFromCorpus(root, 10)) {
    state.SkipWithError("no corpus: run bench/corpus-tools/make-corpus first");
    return;
  }
  // The first run installs the data files and writes the first-run settings.
  if (CleanCommand(home, root, nullptr) != 0) {
    state.SkipWithError("quenzil clean failed");
    return;
  }
  std::vector<double> window_times, program_times, ratios, cpu_ratios;
  int32_t left_window = -1;
  int32_t left_program = -1;
  int list_resets = 0;  // of the message list during the window's cleans
  for (auto _ : state) {
    FillFromCorpus(root, messages);
    double program_cpu_ms = 0;
    Clock::time_point start = Clock::now();
    if (CleanCommand(home, root, &program_cpu_ms) != 0) {
      state.SkipWithError("quenzil clean failed");
      break;
    }
    program_times.push_back(Seconds(Clock::now() - start));
    left_program = static_cast<int32_t>(
        std::distance(fs::directory_iterator(root + "/cur"), fs::directory_iterator()));

    FillFromCorpus(root, messages);
    {
      auto session = OpenWindow(root, home.root() + "/command-bars");
      UntilShown(session->window());
      // As a user would: the list has been read before the click (the
      // first look at a folder reads every header once, see
      // BM_LargeFolder).
      desktop::ItemListModel* list = session->window().item_model();
      while (!list->all_read()) QApplication::processEvents(QEventLoop::AllEvents, 5);
      QAction* clean = session->window().ButtonCaptioned("Clean Folder");
      if (clean == nullptr) {
        state.SkipWithError("no Clean Folder button");
        break;
      }
      const int resets_before = list->resets();
      start = Clock::now();
      const double cpu_before = ProcessCpuMs();
      clean->trigger();  // returns when the progress window has closed
      QApplication::processEvents();
      window_times.push_back(Seconds(Clock::now() - start));
      cpu_ratios.push_back((ProcessCpuMs() - cpu_before) / program_cpu_ms);
      left_window = session->window().item_model()->count();
      list_resets += list->resets() - resets_before;
      session->window().close();
    }
    QApplication::processEvents();
    state.SetIterationTime(window_times.back());
    ratios.push_back(window_times.back() / program_times.back());
  }
  if (ratios.empty()) return;
  if (left_window != left_program) state.SkipWithError("the two runs left different folders");
  state.counters["messages"] = messages;
  state.counters["left_in_inbox"] = left_window;
  state.counters["list_resets"] =
      benchmark::Counter(list_resets, benchmark::Counter::kAvgIterations);
  std::printf(
      "clean of %d: window median %.2f s, quenzil clean median %.2f s; ratio min %.2f "
      "median %.2f (target: at most 1.3); CPU time ratio min %.2f median %.2f\n",
      messages, Median(window_times), Median(program_times),
      *std::min_element(ratios.begin(), ratios.end()), Median(ratios),
      *std::min_element(cpu_ratios.begin(), cpu_ratios.end()), Median(cpu_ratios));
}
BENCHMARK(BM_CleanWindowAgainstCommandLine)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--corpus") {
    corpus = argv[2];
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
