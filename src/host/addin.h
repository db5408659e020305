#ifndef QUENZIL_HOST_ADDIN_H_
#define QUENZIL_HOST_ADDIN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace qz::host

#endif  // QUENZIL_HOST_ADDIN_H_
