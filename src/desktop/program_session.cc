/*
 * Turns the command line into a running mail window. ParseProgramOptions reads the options before
 * any window system is needed, and ProgramSession::Open then picks a mail host: a demo in memory,
 * a demo copy on disk, or the user's own Maildir stores. The opener chosen leaves the host, the
 * file locations and, for a demo, a delivery function in the members. Compose must run after it,
 * since it builds the session from them and adds the filter add-in.
 */
#include "desktop/program_session.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/corrections_view.h"
#include "desktop/maildir_desktop_host.h"
#include "desktop/memory_desktop_host.h"
#include "engine/data_folder.h"
#include "host/maildir/command_bar_store.h"
#include "host/maildir/move_journal.h"
#include "host/maildir/store_config.h"
#include "platform/failure.h"
#include "platform/number.h"
#include "platform/steps.h"
#include "platform/user_folders.h"

namespace qz::desktop {

namespace {

void DeclareOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      "The mail window with the Quenzil spam filter. Without options it opens the\n"
      "Maildir stores of ~/.config/quenzil/stores.conf, or ~/Maildir.");
  parser.addHelpOption();
  parser.addVersionOption();
  // The default "0" of "messages" lets Read treat an absent option like a given one.
  parser.addOptions({
      {"maildir", "Open the one Maildir <folder>.", "folder"},
      {"demo",
       "Open a copy of the shipped sample Maildir. The mailbox, the settings and the data "
       "files are kept in a temporary folder and thrown away at exit."},
      {"memory", "With --demo: keep the demo mailbox in memory instead of on disk."},
      {"messages", "With --demo --memory: also fill the Inbox with <n> generated messages.", "n",
       "0"},
      {"screenshot", "Save an image of the window to <file> once it has started, then quit.",
       "file"},
  });
}

// Qt's own options, which QApplication takes out of the command line (with
// one dash or two); those of the first list take the next argument as their
// value, and "style", "stylesheet" and "qmljsdebugger" also come as
// "-name=value". "display" and "geometry" are the X11 ones.
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "style",           "stylesheet",         "qmljsdebugger", "display",
    "geometry"};
// The joined form carries its value in the same argument, so the argument after it must stay:
// "-style=fusion --demo" loses only its first part.
constexpr std::array<std::string_view, 3> kQtOptionsJoined = {"style", "stylesheet",
                                                              "qmljsdebugger"};
constexpr std::array<std::string_view, 3> kQtFlags = {"reverse", "widgetcount", "testability"};

bool OneOf(std::string_view name, auto names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

ProgramOptions Read(const QCommandLineParser& parser) {
  ProgramOptions options;
  // Left unset when the option is absent, because ChosenStores decides by its presence, not by its
  // text.
  if (parser.isSet("maildir")) options.maildir = parser.value("maildir").toStdString();
  options.demo = parser.isSet("demo");
  options.memory = parser.isSet("memory");
  // Anything but a whole number that fits generates none.
  const std::string messages = parser.value("messages").toStdString();
  options.generated_messages =
      IsDecimalText(messages, false) ? OrNothing([&] { return Whole32(messages); }) : 0;
  options.screenshot = parser.value("screenshot").toStdString();
  return options;
}

// Gathers what differs between the demo and the real stores, and sends the host's warnings to
// stderr through Warn.
host::maildir::HostOptions HostFiles(std::vector<host::maildir::StoreConfig> stores,
                                     std::string state_file, std::string journal_file) {
  host::maildir::HostOptions options;
  options.stores = std::move(stores);
  options.state_file = std::move(state_file);
  options.journal_file = std::move(journal_file);
  options.warn = Warn;
  return options;
}

// The stores of --maildir, or of the store configuration; warnings given.
std::vector<host::maildir::StoreConfig> ChosenStores(const ProgramOptions& options) {
  using namespace host::maildir;
  // A folder named on the command line replaces the configuration altogether: the file is not
  // read, and the list has exactly one store.
  if (options.maildir) return {{"Mail", CommandLinePath(*options.maildir), Layout::kAuto}};
  std::vector<std::string> warnings;
  std::vector<StoreConfig> stores = ReadStoreConfig(DefaultStoreConfigPath(), warnings);
  // Warnings do not stop the start; the stores that were returned are still used.
  for (const std::string& w : warnings) Warn(w);
  return stores;
}

// Each delivery is the next sample message of `sample` again, as if sent anew.
std::function<void()> DeliverSamples(MaildirDesktopHost& host, const std::string& sample) {
  // The names are listed once and sorted, so the messages come in the same order on each run.
  QStringList samples =
      QDir(QString::fromStdString(sample + "/cur")).entryList(QDir::Files, QDir::Name);
  // Shared, because the function returned is copied on its way to the menu action: all copies must
  // advance one counter.
  auto next = std::make_shared<int>(0);
  host::maildir::MaildirHost* h = &host.maildir_host();
  return [h, samples, sample, next] {
    if (samples.isEmpty()) return;
    QFile file(QString::fromStdString(sample + "/cur/") + samples[*next % samples.size()]);
    // Advanced before the file is opened, so one that cannot be read is passed over at the next
    // delivery instead of blocking the rest.
    ++*next;
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = file.readAll();
    // The length is passed along, so a zero byte in a message does not cut it short.
    h->Deliver(h->Inbox(1), std::string_view(bytes.constData(), bytes.size()));
  };
}

// A "Demo" menu whose one entry has the mail server deliver a message.
void AddDeliverMenu(DesktopSession& session, std::function<void()> deliver) {
  QMenu* menu = session.window().menuBar()->addMenu("&Demo");
  QAction* action = menu->addAction("&Deliver a Message");
  action->setShortcut(QKeySequence("Ctrl+M"));
  QObject::connect(action, &QAction::triggered, [&session, deliver] {
    Steps{ReportAndContinue(session.ui(), "Deliver")}(0, deliver);
  });
}

}  // namespace

void Warn(const std::string& message) {
  std::fprintf(stderr, "quenzil-desktop: %s\n", message.c_str());
}

// Takes out what QApplication will handle, as the parser would refuse options it does not know.
// For example, "quenzil-desktop --platform offscreen --demo" becomes "quenzil-desktop --demo".
QStringList WithoutQtOptions(const QStringList& arguments) {
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const std::string argument = arguments[i].toStdString();
    std::string_view name = argument;
    // The program's name and arguments without a dash are kept as they are; the value of a Qt
    // option never gets here, as the option skips it.
    if (i == 0 || !name.starts_with('-')) {
      kept << arguments[i];
      continue;
    }
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    const size_t equals = name.find('=');
    // Only these names are matched with "=". "--platform=x" matches no list, is kept, and ends as
    // a parser error.
    if (equals != std::string_view::npos && OneOf(name.substr(0, equals), kQtOptionsJoined)) {
      continue;
    }
    if (OneOf(name, kQtOptionsWithValue)) {
      ++i;  // and its value
    } else if (!OneOf(name, kQtFlags)) {
      kept << arguments[i];
    }
  }
  return kept;
}

// An exit code means the program is done: 2 for a bad command line, 0 after the version or the
// help. Nothing means go on, and only then is `options` filled in. The plain application is gone
// on return, as it must be before the caller makes its QApplication.
std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& options) {
  QCommandLineParser parser;
  DeclareOptions(parser);
  // A plain application, to reach the command line before the window
  // system; Qt's window options stay in it for QApplication to take later.
  QCoreApplication plain(argc, argv);
  if (!parser.parse(WithoutQtOptions(QCoreApplication::arguments()))) {
    std::fprintf(stderr, "quenzil-desktop: %s\nTry \"quenzil-desktop --help\".\n",
                 parser.errorText().toLocal8Bit().constData());
    return 2;
  }
  // Tested before the help, so the version wins when both are asked for.
  if (parser.isSet("version")) {
    std::printf("quenzil-desktop %s\n",
                QCoreApplication::applicationVersion().toLocal8Bit().constData());
    return 0;
  }
  if (parser.isSet("help")) {
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  options = Read(parser);
  return std::nullopt;
}

// Null when no host could be opened; the opener has then already printed the reason. --demo takes
// precedence over --maildir, and --memory counts only together with --demo.
std::unique_ptr<ProgramSession> ProgramSession::Open(const ProgramOptions& options) {
  std::unique_ptr<ProgramSession> program(new ProgramSession);
  if (!(options.demo ? program->OpenDemo(options) : program->OpenStores(options))) return nullptr;
  program->Compose();
  return program;
}

std::string ProgramSession::ScratchPath(const char* name) const {
  return scratch_.filePath(name).toStdString();
}

// Settings, add-in data and window state all go below the scratch folder, so a demo leaves the
// user's own files alone. The paths must be set before Compose, which hands session_options_ to
// the session.
bool ProgramSession::OpenDemo(const ProgramOptions& options) {
  if (!scratch_.isValid()) {
    Warn("cannot make a temporary folder");
    return false;
  }
  demo_settings_ = OpenIniSettingsStore(ScratchPath("config"), Warn);
  // Only a pointer is passed on; demo_settings_ keeps the store and has to live as long as the
  // session uses it.
  session_options_.settings = demo_settings_.get();
  session_options_.addin_folder = ScratchPath("quenzil") + "/";
  session_options_.window_state_file = ScratchPath("window.ini");
  return options.memory ? OpenMemoryDemo(options) : OpenDemoMaildir();
}

bool ProgramSession::OpenMemoryDemo(const ProgramOptions& options) {
  MemoryDesktopHost::Options memory_options;
  memory_options.generated_messages = options.generated_messages;
  auto memory_host = std::make_unique<MemoryDesktopHost>(memory_options);
  // Taken before the host is moved. Moving the unique_ptr leaves the object where it is, so the
  // pointer stays good for as long as the host lives.
  MemoryDesktopHost* h = memory_host.get();
  deliver_ = [h] { h->DeliverNextSample(); };
  host_ = std::move(memory_host);
  return true;
}

bool ProgramSession::OpenDemoMaildir() {
  const std::string sample = ShippedDataFolder() + "sample-maildir";
  const std::string root = ScratchPath("Maildir");
  std::string error;
  if (!CopySampleMailbox(sample, root, error)) {
    Warn(error);
    return false;
  }
  auto maildir_host = std::make_unique<MaildirDesktopHost>(
      HostFiles({{"Demo Mail", root, host::maildir::Layout::kMaildirPlusPlus}},
                ScratchPath("command-bars"), ScratchPath("moves.journal")));
  mail_on_disk_ = &maildir_host->maildir_host();
  // Deliveries read the shipped sample, not the copy, so moving or deleting mail in the demo does
  // not use them up.
  deliver_ = DeliverSamples(*maildir_host, sample);
  host_ = std::move(maildir_host);
  return true;
}

// Leaves deliver_ alone, so a window over real stores gets no Demo menu.
bool ProgramSession::OpenStores(const ProgramOptions& options) {
  std::vector<host::maildir::StoreConfig> stores = ChosenStores(options);
  if (stores.empty()) {
    Warn("no Maildir store is configured");
    return false;
  }
  auto maildir_host = std::make_unique<MaildirDesktopHost>(
      HostFiles(std::move(stores), host::maildir::DefaultCommandBarStatePath(),
                host::maildir::DefaultMoveJournalPath()));
  mail_on_disk_ = &maildir_host->maildir_host();
  host_ = std::move(maildir_host);
  session_options_.window_state_file = DefaultSettingsFolder() + "/window.ini";
  return true;
}

// Passes host_ on to the session, so it is empty afterwards and this can run only once.
// mail_on_disk_ still points to the Maildir host, which the session now owns; the memory demo does
// not set it.
void ProgramSession::Compose() {
  session_options_.shipped_data_folder = ShippedDataFolder();
  session_ = std::make_unique<DesktopSession>(std::move(host_), session_options_);
  AddFilterAddIn(*session_, mail_on_disk_);
  if (deliver_) AddDeliverMenu(*session_, deliver_);
}

}  // namespace qz::desktop
