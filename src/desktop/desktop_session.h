#ifndef QUENZIL_DESKTOP_DESKTOP_SESSION_H_
#define QUENZIL_DESKTOP_DESKTOP_SESSION_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop/explorer_window.h"
#include "desktop/qt_message_loop.h"
#include "desktop/qt_ui.h"
#include "host/addin.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/state.h"

namespace qz::desktop {

// The program's composition root: one host, the platform services the
// add-ins work with (the settings store, the Qt Ui, the Qt message loop, the
// shell, the host's sender components), the add-ins and the explorer window.
//
//   DesktopSession session(std::make_unique<MemoryDesktopHost>(), options);
//   session.AddAddIn([](Services& s) { return MakeRegistration(s); });
//   session.Start();   // window shown, add-ins started up
//   app.exec();
//
// Start shows the window first and then starts the host up, as a mail client
// does, so a dialog an add-in opens while starting (the data folder) sits
// over the window; the window then reads the toolbar the add-in made. The
// "Why?" page explains the selected message with the engine's verdict.
// Destroying the session shuts the host down (Quit, add-ins disconnected)
// before anything the add-ins use goes.
//
// Needs a QApplication.
class DesktopSession {
 public:
  struct Options {
    // The settings store; null opens the INI file in DefaultSettingsFolder().
    // Not owned.
    SettingsStore* settings = nullptr;
    // The add-in's own folder (ending in "/"); empty: the user's, AddinFolder()
    // of platform/user_folders.h.
    std::string addin_folder;
    // The shipped data files (ending in "/"); empty: none shipped.
    std::string shipped_data_folder;
    // Shell for the help links; null: the desktop's. Not owned.
    Shell* shell = nullptr;
    // Where the window keeps its size and splitter positions (an INI
    // file); empty: nowhere.
    std::string window_state_file;
  };
  using AddInMaker = std::function<host::AddInRegistration(Services&)>;

  DesktopSession(std::unique_ptr<DesktopHost> host, Options options);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Registers an add-in; call before Start.
  void AddAddIn(const AddInMaker& make);
  // Shows the window, starts the host up (add-ins loaded and told start-up
  // is complete, failures shown in an OK box), starts watching for new mail
  // and reads the host into the window. Once only.
  void Start();
  // Shuts the host down; the window stays but no longer acts. Also done by
  // the destructor and when the user closes the window.
  void ShutDown();

  DesktopHost& host() { return *host_; }
  ExplorerWindow& window() { return *window_; }
  QtUi& ui() { return ui_; }
  Services& services() { return *services_; }
  SettingsStore& settings() { return *settings_; }

 private:
  // The settings store given, or the user's INI file; its code page applied.
  void OpenSettings();
  void BindServices(const Options& options);
  void BuildWindow(const Options& options);

  std::unique_ptr<DesktopHost> host_;
  std::unique_ptr<SettingsStore> own_settings_;
  SettingsStore* settings_;
  std::unique_ptr<Shell> own_shell_;
  QtUi ui_;
  QtMessageLoop loop_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<ExplorerWindow> window_;
  bool started_ = false;
  bool shut_down_ = false;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_DESKTOP_SESSION_H_
