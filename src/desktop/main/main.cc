// quenzil-desktop: the mail window with the Quenzil add-in loaded.
//
//   quenzil-desktop            the Maildir stores (~/Maildir by default)
//   quenzil-desktop --demo     a demo mailbox that is thrown away at exit
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "desktop/desktop_session.h"
#include "desktop/icons.h"
#include "desktop/memory_desktop_host.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/settings_store.h"
#ifdef QZ_HAVE_ADDIN
#include "addin/connect.h"
#endif

namespace {

using qz::desktop::DesktopSession;
using qz::desktop::MemoryDesktopHost;

// The shipped data files: beside the installed program
// (<prefix>/share/quenzil/data/), else those of the build's source tree.
QString ShippedDataFolder() {
  QDir installed(QCoreApplication::applicationDirPath() + "/../share/quenzil/data");
  if (installed.exists()) return installed.canonicalPath() + "/";
#ifdef QZ_SOURCE_DATA_DIR
  QDir source(QStringLiteral(QZ_SOURCE_DATA_DIR));
  if (source.exists()) return source.canonicalPath() + "/";
#endif
  return QString();
}

void AddAddIns(DesktopSession& session) {
#ifdef QZ_HAVE_ADDIN
  session.AddAddIn([](qz::Services& services) { return qz::ConnectRegistration(services); });
#else
  (void)session;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("quenzil-desktop");
  QApplication::setApplicationDisplayName("Quenzil");
  QApplication::setApplicationVersion("1.5.358");
  QApplication::setWindowIcon(qz::desktop::AppIcon());

  QCommandLineParser parser;
  parser.setApplicationDescription("The mail window with the Quenzil spam filter.");
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption demo("demo",
                          "Open a demo mailbox with sample mail. Settings and data files are "
                          "kept in a temporary folder and thrown away at exit.");
  QCommandLineOption messages("messages", "With --demo: also fill the Inbox with <n> generated "
                                          "messages.",
                              "n", "0");
  QCommandLineOption data("data", "Take the shipped data files from <folder>.", "folder");
  parser.addOptions({demo, messages, data});
  parser.process(app);

  QString shipped = parser.isSet(data) ? QDir(parser.value(data)).absolutePath() + "/"
                                       : ShippedDataFolder();
  if (!parser.isSet(demo)) {
    std::fprintf(stderr,
                 "quenzil-desktop: this build has no Maildir support yet; run it with --demo.\n");
    return 2;
  }

  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    std::fprintf(stderr, "quenzil-desktop: cannot make a temporary folder.\n");
    return 1;
  }
  std::unique_ptr<qz::SettingsStore> settings =
      qz::OpenIniSettingsStore(scratch.filePath("config").toStdString());
  MemoryDesktopHost::Options host_options;
  host_options.generated_messages = parser.value(messages).toInt();
  auto host = std::make_unique<MemoryDesktopHost>(host_options);
  MemoryDesktopHost* memory_host = host.get();

  DesktopSession::Options options;
  options.settings = settings.get();
  options.addin_folder = scratch.filePath("quenzil").toStdString() + "/";
  options.shipped_data_folder = shipped.toStdString();
  DesktopSession session(std::move(host), options);
  AddAddIns(session);

  QMenu* mail = session.window().menuBar()->addMenu("&Demo");
  QAction* deliver = mail->addAction("&Deliver a Message");
  deliver->setShortcut(QKeySequence("Ctrl+M"));
  QObject::connect(deliver, &QAction::triggered, [memory_host, &session] {
    try {
      memory_host->DeliverNextSample();
    } catch (const qz::Failure& f) {
      session.ui().MsgBox(qz::ErrorText("Deliver", f, 0), qz::MsgBoxButtons::kOkOnly,
                          qz::kProductName);
    }
  });

  session.Start();
  return app.exec();
}
