#ifndef QUENZIL_DESKTOP_DESKTOP_HOST_H_
#define QUENZIL_DESKTOP_DESKTOP_HOST_H_

#include <memory>
#include <string>
#include <utility>

#include "desktop/explorer_model.h"
#include "host/addin.h"
#include "host/object_model.h"

namespace qz::desktop {

// One mail client host as the program runs it: the mail client itself (its
// application object, its sender components, the add-ins it loads) and the
// explorer window's model. The program builds one (the in-memory demo
// mailbox, or Maildir stores on disk), registers the add-ins with the mail
// client and starts it up; the window reads the host through
// explorer_model().
class DesktopHost {
 public:
  virtual ~DesktopHost() = default;

  virtual host::AddInHost& mail_client() = 0;
  virtual ExplorerModel& explorer_model() = 0;

  // The mail client starts (AddInHost::StartUp; a failure of an add-in
  // reaches the caller). ShutDown holds new mail, then the mail client shuts
  // down; nothing before StartUp, and safe to call more than once.
  void StartUp() {
    started_ = true;
    mail_client().StartUp();
  }
  void ShutDown() {
    if (!std::exchange(started_, false)) return;
    HoldNewMail();
    mail_client().ShutDown();
  }

  // Starts delivering new mail while the window is open. Deliveries then
  // raise NewMail and ItemAdd from the Qt event loop, so a scan that yields
  // sees them nested. The default has no mail source.
  virtual void WatchNewMail() {}
  // Raises no more new mail from here on (the window is about to close):
  // what arrives waits where it is for the next start.
  virtual void HoldNewMail() {}

  // A few words on what is shown, for the window's status line ("Demo
  // mailbox", a Maildir path).
  virtual std::string Description() const = 0;

 private:
  bool started_ = false;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_DESKTOP_HOST_H_
