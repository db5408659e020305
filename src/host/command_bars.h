#ifndef QUENZIL_HOST_COMMAND_BARS_H_
#define QUENZIL_HOST_COMMAND_BARS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/events.h"
#include "host/ref.h"

// The command bars of an explorer window. Bars and controls added with
// temporary = false are kept by the host across runs of the add-in.
namespace qz::host {

class CommandBarControl;

inline constexpr int32_t kControlButton = 1;         // CommandBarControls::Add type
inline constexpr int32_t kBarTop = 1;                // CommandBar::SetPosition
inline constexpr int32_t kButtonIconAndCaption = 3;  // CommandBarControl::SetStyle

class CommandBarControl {
 public:
  virtual ~CommandBarControl() = default;
  virtual std::string Caption() = 0;
  virtual void SetCaption(std::string_view caption) = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Enabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual std::string Tag() = 0;
  virtual void SetTag(std::string_view tag) = 0;
  // "!<ProgId>": a click is routed to the add-in registered under ProgId.
  virtual std::string OnAction() = 0;
  virtual void SetOnAction(std::string_view action) = 0;
  virtual int32_t Style() = 0;
  virtual void SetStyle(int32_t style) = 0;
  virtual int32_t FaceId() = 0;
  virtual void SetFaceId(int32_t face_id) = 0;
  // Raised when the user clicks the button: (the control, CancelDefault).
  virtual Event<Ref<CommandBarControl>, bool&>& Click() = 0;
};

class CommandBarControls {
 public:
  virtual ~CommandBarControls() = default;
  virtual int32_t Count() = 0;
  // err::kSubscriptOutOfRange outside 1..Count.
  virtual Ref<CommandBarControl> Item(int32_t position) = 0;
  // A new control at the end of the bar; `type` kControlButton.
  virtual Ref<CommandBarControl> Add(int32_t type, bool temporary) = 0;
};

class CommandBar {
 public:
  virtual ~CommandBar() = default;
  virtual std::string Name() = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual int32_t Position() = 0;
  virtual void SetPosition(int32_t position) = 0;
  virtual Ref<CommandBarControls> Controls() = 0;
};

class CommandBars {
 public:
  virtual ~CommandBars() = default;
  virtual int32_t Count() = 0;
  virtual Ref<CommandBar> Item(int32_t position) = 0;
  // By exact name; err::kObjectNotFound (or kHostException) when none.
  virtual Ref<CommandBar> Item(std::string_view name) = 0;
  // A new permanent bar at the end.
  virtual Ref<CommandBar> Add(std::string_view name) = 0;
};

}  // namespace qz::host

#endif  // QUENZIL_HOST_COMMAND_BARS_H_
