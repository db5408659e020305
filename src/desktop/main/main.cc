// quenzil-desktop: the mail window with the Quenzil add-in loaded.
//
//   quenzil-desktop                 the Maildir stores (~/Maildir by default)
//   quenzil-desktop --maildir DIR   one Maildir
//   quenzil-desktop --demo          a copy of the shipped sample Maildir
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "desktop/corrections_view.h"
#include "desktop/desktop_session.h"
#include "desktop/icons.h"
#include "desktop/maildir_desktop_host.h"
#include "desktop/memory_desktop_host.h"
#include "engine/data_folder.h"
#include "host/maildir/command_bar_store.h"
#include "host/maildir/move_journal.h"
#include "host/maildir/store_config.h"
#include "platform/steps.h"
#include "platform/failure.h"
#include "platform/settings_store.h"
#include "platform/stop_signals.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace {

using qz::desktop::DesktopSession;

void Warn(const std::string& message) {
  std::fprintf(stderr, "quenzil-desktop: %s\n", message.c_str());
}

// A "Demo" menu whose one entry has the mail server deliver a message.
void AddDeliverMenu(DesktopSession& session, std::function<void()> deliver) {
  QMenu* menu = session.window().menuBar()->addMenu("&Demo");
  QAction* action = menu->addAction("&Deliver a Message");
  action->setShortcut(QKeySequence("Ctrl+M"));
  QObject::connect(action, &QAction::triggered, [&session, deliver] {
    try {
      deliver();
    } catch (const qz::Failure& f) {
      qz::ReportFailure(session.ui(), qz::ErrorText("Deliver", f, 0), f);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop asked for while the program starts is kept
  // for the moment the window can close.
  qz::InstallStopSignals();
  QApplication::setApplicationName("quenzil-desktop");
  QApplication::setApplicationVersion(QUENZIL_VERSION);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "The mail window with the Quenzil spam filter. Without options it opens the\n"
      "Maildir stores of ~/.config/quenzil/stores.conf, or ~/Maildir.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  QCommandLineOption maildir("maildir", "Open the one Maildir <folder>.", "folder");
  QCommandLineOption demo("demo",
                          "Open a copy of the shipped sample Maildir. The mailbox, the "
                          "settings and the data files are kept in a temporary folder and "
                          "thrown away at exit.");
  QCommandLineOption memory("memory",
                            "With --demo: keep the demo mailbox in memory instead of on disk.");
  QCommandLineOption messages("messages",
                              "With --demo --memory: also fill the Inbox with <n> "
                              "generated messages.",
                              "n", "0");
  QCommandLineOption screenshot("screenshot",
                                "Save an image of the window to <file> once it has started, "
                                "then quit.",
                                "file");
  parser.addOptions({maildir, demo, memory, messages, screenshot});
  {
    // The command line is taken apart before the window system is reached,
    // so that --help, --version and a mistyped option work without a
    // display, as in any program; a mistake exits 2, as the command line's.
    QCoreApplication plain(argc, argv);
    if (!parser.parse(QCoreApplication::arguments())) {
      std::fprintf(stderr, "quenzil-desktop: %s\nTry \"quenzil-desktop --help\".\n",
                   parser.errorText().toLocal8Bit().constData());
      return 2;
    }
    if (parser.isSet(version)) {
      std::printf("quenzil-desktop %s\n", QUENZIL_VERSION);
      return 0;
    }
    if (parser.isSet(help)) {
      std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
      return 0;
    }
  }
  QApplication app(argc, argv);
  // No display name: Qt would add it to every window title ("Warning —
  // Quenzil"), and each window's title is its own caption.
  QApplication::setWindowIcon(qz::desktop::AppIcon());
  QApplication::setDesktopFileName("quenzil-desktop");

  const std::string shipped = qz::ShippedDataFolder();
  DesktopSession::Options options;
  std::unique_ptr<qz::desktop::DesktopHost> host;
  std::function<void()> deliver;
  QTemporaryDir scratch;
  std::unique_ptr<qz::SettingsStore> demo_settings;
  // The mail on disk, for the corrections (the in-memory demo has none).
  qz::host::maildir::MaildirHost* mail_on_disk = nullptr;

  if (parser.isSet(demo)) {
    if (!scratch.isValid()) {
      Warn("cannot make a temporary folder");
      return 1;
    }
    demo_settings = qz::OpenIniSettingsStore(scratch.filePath("config").toStdString(), Warn);
    options.settings = demo_settings.get();
    options.addin_folder = scratch.filePath("quenzil").toStdString() + "/";
    if (parser.isSet(memory)) {
      qz::desktop::MemoryDesktopHost::Options memory_options;
      memory_options.generated_messages = parser.value(messages).toInt();
      auto memory_host = std::make_unique<qz::desktop::MemoryDesktopHost>(memory_options);
      auto* h = memory_host.get();
      deliver = [h] { h->DeliverNextSample(); };
      host = std::move(memory_host);
    } else {
      const std::string sample = shipped + "sample-maildir";
      const std::string root = scratch.filePath("Maildir").toStdString();
      std::string error;
      if (!qz::desktop::CopySampleMailbox(sample, root, error)) {
        Warn(error);
        return 1;
      }
      qz::host::maildir::HostOptions host_options;
      host_options.stores = {{"Demo Mail", root, qz::host::maildir::Layout::kMaildirPlusPlus}};
      host_options.state_file = scratch.filePath("command-bars").toStdString();
      host_options.journal_file = scratch.filePath("moves.journal").toStdString();
      host_options.warn = Warn;
      auto maildir_host = std::make_unique<qz::desktop::MaildirDesktopHost>(host_options);
      auto* h = maildir_host.get();
      mail_on_disk = &h->maildir_host();
      // Each delivery is the next sample message again, as if sent anew.
      QStringList samples =
          QDir(QString::fromStdString(sample + "/cur")).entryList(QDir::Files, QDir::Name);
      auto next = std::make_shared<int>(0);
      deliver = [h, samples, sample, next] {
        if (samples.isEmpty()) return;
        QFile file(QString::fromStdString(sample + "/cur/") + samples[*next % samples.size()]);
        ++*next;
        if (!file.open(QIODevice::ReadOnly)) return;
        QByteArray bytes = file.readAll();
        h->maildir_host().Deliver(h->maildir_host().Inbox(1),
                                  std::string_view(bytes.constData(), bytes.size()));
      };
      host = std::move(maildir_host);
    }
  } else {
    qz::host::maildir::HostOptions host_options;
    if (parser.isSet(maildir)) {
      host_options.stores = {
          {"Mail", qz::host::maildir::CommandLinePath(parser.value(maildir).toStdString()),
           qz::host::maildir::Layout::kAuto}};
    } else {
      std::vector<std::string> warnings;
      host_options.stores =
          qz::host::maildir::ReadStoreConfig(qz::host::maildir::DefaultStoreConfigPath(), warnings);
      for (const std::string& w : warnings) Warn(w);
    }
    if (host_options.stores.empty()) {
      Warn("no Maildir store is configured");
      return 1;
    }
    host_options.state_file = qz::host::maildir::DefaultCommandBarStatePath();
    host_options.journal_file = qz::host::maildir::DefaultMoveJournalPath();
    host_options.warn = Warn;
    auto maildir_host = std::make_unique<qz::desktop::MaildirDesktopHost>(host_options);
    mail_on_disk = &maildir_host->maildir_host();
    host = std::move(maildir_host);
  }
  options.shipped_data_folder = shipped;
  options.window_state_file = parser.isSet(demo)
                                  ? scratch.filePath("window.ini").toStdString()
                                  : qz::DefaultSettingsFolder() + "/window.ini";

  DesktopSession session(std::move(host), options);
  qz::desktop::AddFilterAddIn(session, mail_on_disk);
  if (deliver) AddDeliverMenu(session, deliver);
  session.Start();
  // SIGTERM, SIGHUP and Ctrl-C (counted since the start) close the window
  // as its close box does, so the host shuts down and keeps its toolbar; a
  // dialog, a run or a new-mail handler that is under way is let finish first.
  QTimer stop_watch;
  bool stop = false;
  QObject::connect(&stop_watch, &QTimer::timeout, [&session, &stop] {
    if (qz::StopRequested() || qz::TakeInterrupts() > 0) stop = true;
    if (stop && QApplication::activeModalWidget() == nullptr) session.window().close();
  });
  stop_watch.start(200);
  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QTimer::singleShot(300, &app, [&session, file] {
      // The image's folder is made when it is not there yet.
      const bool saved =
          QDir().mkpath(QFileInfo(file).absolutePath()) && session.window().grab().save(file);
      if (!saved) Warn("cannot save " + file.toStdString());
      session.window().close();
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
