#ifndef QUENZIL_DESKTOP_PROGRAM_SESSION_H_
#define QUENZIL_DESKTOP_PROGRAM_SESSION_H_

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/desktop_host.h"
#include "desktop/desktop_session.h"
#include "host/maildir/maildir_host.h"
#include "platform/settings_store.h"

// The desktop program's session builder: the command line taken apart, the
// stores chosen, the host made with the files it keeps, the add-in loaded.
// main composes these; the session it gets is ready to Start.
namespace qz::desktop {

// What the program's command line asked for.
struct ProgramOptions {
  std::optional<std::string> maildir;  // --maildir: the one Maildir to open
  bool demo = false;                   // --demo: a copy of the sample Maildir
  bool memory = false;                 // --memory: the demo's mailbox in memory
  int generated_messages = 0;          // --messages n: more mail for the memory demo
  std::string screenshot;              // --screenshot file: save an image, then quit
};

// Takes the command line apart before the window system is reached, so that
// --help, --version and a mistyped option work without a display, as in any
// program. The exit status when the program is done already (0 after help
// or version, 2 for a mistake, as the command line's), else nothing.
std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& options);

// `arguments` (the program's name first) without the options QApplication
// takes out for itself, such as "-platform offscreen" or "-reverse".
QStringList WithoutQtOptions(const QStringList& arguments);

// "quenzil-desktop: " + message on standard error.
void Warn(const std::string& message);

// The session the options choose, with what it keeps apart from it:
//
//  - without options, the Maildir stores of the store configuration (or
//    ~/Maildir), with the user's settings, command bar state, move journal
//    and window state;
//  - --maildir DIR, that one Maildir, the files as above;
//  - --demo, a copy of the shipped sample Maildir (in memory with --memory)
//    with the settings, data files, state and journal in a scratch folder
//    thrown away at exit, and a "Demo" menu that delivers a message.
class ProgramSession {
 public:
  // Null, with the reason warned, when there is no mail to open.
  static std::unique_ptr<ProgramSession> Open(const ProgramOptions& options);

  DesktopSession& session() { return *session_; }

 private:
  ProgramSession() = default;
  bool OpenDemo(const ProgramOptions& options);
  bool OpenMemoryDemo(const ProgramOptions& options);
  bool OpenDemoMaildir();
  bool OpenStores(const ProgramOptions& options);
  void Compose();
  std::string ScratchPath(const char* name) const;

  // Destroyed in reverse: the session (and with it the host) goes before
  // the demo's settings and scratch folder.
  QTemporaryDir scratch_;
  std::unique_ptr<SettingsStore> demo_settings_;
  std::unique_ptr<DesktopHost> host_;
  // The mail on disk, for the corrections (the in-memory demo has none).
  host::maildir::MaildirHost* mail_on_disk_ = nullptr;
  // The demo's delivery of one more message; empty outside the demo.
  std::function<void()> deliver_;
  DesktopSession::Options session_options_;
  std::unique_ptr<DesktopSession> session_;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_PROGRAM_SESSION_H_
