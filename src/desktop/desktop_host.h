#ifndef QUENZIL_DESKTOP_DESKTOP_HOST_H_
#define QUENZIL_DESKTOP_DESKTOP_HOST_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/explorer_model.h"
#include "host/addin.h"
#include "host/components.h"
#include "host/object_model.h"

namespace qz::desktop {

// One mail client host as the program runs it: its application object, its
// sender components, the add-ins it loads and the explorer window's model.
// The program builds one (the in-memory demo mailbox, or Maildir stores on
// disk), registers the add-ins and starts it up; the window reads the host
// through explorer_model().
class DesktopHost {
 public:
  virtual ~DesktopHost() = default;

  virtual host::Ref<host::Application> application() = 0;
  virtual host::Components& components() = 0;
  virtual ExplorerModel& explorer_model() = 0;

  // Add-ins are registered before StartUp. StartUp loads every registered
  // add-in (ConnectMode kConnectAtStartup) and then reports start-up
  // complete to each; a failure of an add-in reaches the caller. ShutDown
  // raises Quit and disconnects and releases the add-ins; safe to call more
  // than once.
  virtual void RegisterAddIn(host::AddInRegistration registration) = 0;
  virtual void StartUp() = 0;
  virtual void ShutDown() = 0;

  // Starts delivering new mail while the window is open. Deliveries then
  // raise NewMail and ItemAdd from the Qt event loop, so a scan that yields
  // sees them nested. The default has no mail source.
  virtual void WatchNewMail() {}

  // Runs `action` as one operation of the host named `name`, so that undo
  // takes it back whole where the host keeps a journal of moves. The
  // default just runs it.
  virtual void RunOperation(std::string_view name, const std::function<void()>& action) {
    (void)name;
    action();
  }
  // The folder `item` came from before the folder holding it now, as the
  // host recorded; Nothing when it keeps no such record.
  virtual host::Ref<host::MAPIFolder> CameFrom(const host::Ref<host::Item>& item) {
    (void)item;
    return nullptr;
  }

  // A few words on what is shown, for the window's status line ("Demo
  // mailbox", a Maildir path).
  virtual std::string Description() const = 0;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_DESKTOP_HOST_H_
