// quenzil-desktop: the mail window with the Quenzil add-in loaded.
//
//   quenzil-desktop                 the Maildir stores (~/Maildir by default)
//   quenzil-desktop --maildir DIR   one Maildir
//   quenzil-desktop --demo          a copy of the shipped sample Maildir
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "desktop/icons.h"
#include "desktop/program_session.h"
#include "platform/stop_signals.h"

namespace {

using qz::desktop::DesktopSession;

// SIGTERM, SIGHUP and Ctrl-C (counted since the start) close the window as
// its close box does, so the host shuts down and keeps its toolbar; a
// dialog, a run or a new-mail handler that is under way is let finish first.
void CloseOnStopSignals(QTimer& stop_watch, DesktopSession& session) {
  auto stop = std::make_shared<bool>(false);
  QObject::connect(&stop_watch, &QTimer::timeout, [&session, stop] {
    if (qz::StopRequested() || qz::TakeInterrupts() > 0) *stop = true;
    if (*stop && QApplication::activeModalWidget() == nullptr) session.window().close();
  });
  stop_watch.start(200);
}

// Saves an image of the window to `file` once it has started, then quits
// (1 when the image could not be saved). The image's folder is made when it
// is not there yet.
void ScreenshotAndQuit(QApplication& app, DesktopSession& session, const std::string& path) {
  const QString file = QString::fromStdString(path);
  QTimer::singleShot(300, &app, [&session, file] {
    const bool saved =
        QDir().mkpath(QFileInfo(file).absolutePath()) && session.window().grab().save(file);
    if (!saved) qz::desktop::Warn("cannot save " + file.toStdString());
    session.window().close();
    QCoreApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop asked for while the program starts is kept
  // for the moment the window can close.
  qz::InstallStopSignals();
  QApplication::setApplicationName("quenzil-desktop");
  QApplication::setApplicationVersion(QUENZIL_VERSION);
  qz::desktop::ProgramOptions options;
  if (std::optional<int> done = qz::desktop::ParseProgramOptions(argc, argv, options)) return *done;

  QApplication app(argc, argv);
  // No display name: Qt would add it to every window title ("Warning —
  // Quenzil"), and each window's title is its own caption.
  QApplication::setWindowIcon(qz::desktop::AppIcon());
  QApplication::setDesktopFileName("quenzil-desktop");

  std::unique_ptr<qz::desktop::ProgramSession> program = qz::desktop::ProgramSession::Open(options);
  if (!program) return 1;
  program->session().Start();
  QTimer stop_watch;
  CloseOnStopSignals(stop_watch, program->session());
  if (!options.screenshot.empty()) ScreenshotAndQuit(app, program->session(), options.screenshot);
  return app.exec();
}
