#ifndef QUENZIL_HOST_ADDIN_H_
#define QUENZIL_HOST_ADDIN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/components.h"
#include "host/object_model.h"

// How the host loads an add-in.
namespace qz::host {

inline constexpr int32_t kConnectAtStartup = 1;        // ConnectMode: loaded during host start-up
inline constexpr int32_t kConnectAfterStartup = 0;     // loaded later by the user
inline constexpr int32_t kDisconnectHostShutdown = 0;  // RemoveMode
inline constexpr int32_t kDisconnectUserClosed = 1;

using Custom = std::vector<std::string>;

// The host's add-in interface. The host calls these on its user-interface
// thread.
class IDTExtensibility2 {
 public:
  virtual ~IDTExtensibility2() = default;
  virtual void IDTExtensibility2_OnConnection(Ref<Application> application, int32_t connect_mode,
                                              Custom& custom) = 0;
  virtual void IDTExtensibility2_OnDisconnection(int32_t remove_mode, Custom& custom) = 0;
  virtual void IDTExtensibility2_OnAddInsUpdate(Custom& custom) = 0;
  virtual void IDTExtensibility2_OnStartupComplete(Custom& custom) = 0;
  virtual void IDTExtensibility2_OnBeginShutdown(Custom& custom) = 0;
};

// The host's entry for one add-in: its name ("SpamFilter.Connect") and how
// to create it. A button whose OnAction is "!<" + prog_id + ">" belongs to
// it.
struct AddInRegistration {
  std::string prog_id;
  std::function<std::unique_ptr<IDTExtensibility2>()> create;
};

// "!<" + prog_id + ">"
std::string OnActionFor(const std::string& prog_id);

// A mail client as the program that runs it sees it: the application
// object its add-ins receive, the components that read a mail item's
// sender, and the add-ins it loads. Each host (in memory, Maildir) is one.
class AddInHost {
 public:
  virtual ~AddInHost() = default;

  virtual Ref<Application> application() = 0;
  virtual Components& components() = 0;

  // Add-ins are registered before StartUp. StartUp creates every registered
  // add-in, connects each (ConnectMode kConnectAtStartup) and then reports
  // start-up complete to each; a failure of an add-in reaches the caller.
  // ShutDown raises Quit, then OnBeginShutdown and OnDisconnection
  // (kDisconnectHostShutdown) for each loaded add-in, and releases them.
  virtual void RegisterAddIn(AddInRegistration registration) = 0;
  virtual void StartUp() = 0;
  virtual void ShutDown() = 0;
};

}  // namespace qz::host

#endif  // QUENZIL_HOST_ADDIN_H_
