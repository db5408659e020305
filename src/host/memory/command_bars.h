#ifndef QUENZIL_HOST_MEMORY_COMMAND_BARS_H_
#define QUENZIL_HOST_MEMORY_COMMAND_BARS_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_bars.h"

// The command bars of the in-memory host. One set of bars belongs to the
// host object and is shared by all its explorer windows; it lives as long as
// the host object, so an add-in unloaded and loaded again finds the bars and
// buttons it made. Controls and bars added as temporary go when the host
// quits.
namespace qz::host::memory {

class MemoryCommandBar;

inline constexpr int32_t kBarFloating = 4;  // where a new bar appears
inline constexpr int32_t kButtonAutomatic = 0;

// One control. A deleted control fails every call with err::kHostException,
// except Click(), which stays reachable so that a subscription can end.
class MemoryCommandBarControl final : public CommandBarControl,
                                      public std::enable_shared_from_this<MemoryCommandBarControl> {
 public:
  MemoryCommandBarControl(int32_t type, bool temporary) : type_(type), temporary_(temporary) {}

  std::string Caption() override;
  void SetCaption(std::string_view caption) override;
  bool Visible() override;
  void SetVisible(bool visible) override;
  bool Enabled() override;
  void SetEnabled(bool enabled) override;
  std::string Tag() override;
  void SetTag(std::string_view tag) override;
  std::string OnAction() override;
  void SetOnAction(std::string_view action) override;
  int32_t Style() override;
  void SetStyle(int32_t style) override;
  int32_t FaceId() override;
  void SetFaceId(int32_t face_id) override;
  Event<Ref<CommandBarControl>, bool&>& Click() override { return click_; }

  // Test side, no failures: what the user sees.
  const std::string& caption() const { return caption_; }
  bool visible() const { return visible_; }
  bool enabled() const { return enabled_; }
  const std::string& tag() const { return tag_; }
  const std::string& on_action() const { return on_action_; }
  int32_t style() const { return style_; }
  int32_t face_id() const { return face_id_; }
  int32_t type() const { return type_; }
  bool temporary() const { return temporary_; }
  bool deleted() const { return deleted_; }
  // The bar holding the control; Nothing once deleted.
  Ref<MemoryCommandBar> Bar() const;
  // The user removes the control from its bar.
  void Delete();

 private:
  friend class MemoryCommandBar;
  friend class MemoryCommandBars;
  void CheckAlive() const;

  int32_t type_;
  bool temporary_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string tag_;
  std::string on_action_;
  int32_t style_ = kButtonAutomatic;
  int32_t face_id_ = 0;
  bool deleted_ = false;
  std::weak_ptr<MemoryCommandBar> bar_;
  Event<Ref<CommandBarControl>, bool&> click_;
};

// One bar. A new bar is invisible and floating until the add-in says
// otherwise. A deleted bar fails every call with err::kHostException.
class MemoryCommandBar final : public CommandBar,
                               public std::enable_shared_from_this<MemoryCommandBar> {
 public:
  MemoryCommandBar(std::string name, bool temporary, bool built_in)
      : name_(std::move(name)), temporary_(temporary), built_in_(built_in) {}

  std::string Name() override;
  bool Visible() override;
  void SetVisible(bool visible) override;
  int32_t Position() override;
  void SetPosition(int32_t position) override;
  // A live view of the controls; Add appends.
  Ref<CommandBarControls> Controls() override;

  // Test side, no failures.
  const std::string& name() const { return name_; }
  bool visible() const { return visible_; }
  int32_t position() const { return position_; }
  bool temporary() const { return temporary_; }
  bool built_in() const { return built_in_; }
  bool deleted() const { return deleted_; }
  std::vector<Ref<MemoryCommandBarControl>> controls() const;
  // Every control whose caption is `caption`, in bar order.
  std::vector<Ref<MemoryCommandBarControl>> ControlsCaptioned(std::string_view caption) const;
  Ref<MemoryCommandBarControl> AddControl(int32_t type, bool temporary);

 private:
  friend class MemoryCommandBarControl;
  friend class MemoryCommandBars;
  friend class MemoryCommandBarControls;
  void CheckAlive() const;
  void DropTemporaryControls();

  std::string name_;
  bool temporary_;
  bool built_in_;
  bool visible_ = false;
  int32_t position_ = kBarFloating;
  bool deleted_ = false;
  std::vector<std::shared_ptr<MemoryCommandBarControl>> controls_;
};

class MemoryCommandBars final : public CommandBars,
                                public std::enable_shared_from_this<MemoryCommandBars> {
 public:
  // The host's own bars: "Menu Bar", "Standard" and "Advanced", with a few
  // buttons each; the first two are shown.
  static std::shared_ptr<MemoryCommandBars> WithBuiltInBars();

  int32_t Count() override;
  // err::kSubscriptOutOfRange outside 1..Count.
  Ref<CommandBar> Item(int32_t position) override;
  // err::kObjectNotFound when no bar has exactly that name.
  Ref<CommandBar> Item(std::string_view name) override;
  // A permanent bar at the end; err::kInvalidProcedureCall when a bar of
  // that name exists.
  Ref<CommandBar> Add(std::string_view name) override;

  // Test side, no failures.
  std::vector<Ref<MemoryCommandBar>> bars() const;
  // Every bar named `name`, in order.
  std::vector<Ref<MemoryCommandBar>> BarsNamed(std::string_view name) const;
  Ref<MemoryCommandBar> AddBar(std::string_view name, bool temporary, bool built_in = false);
  // The user deletes a bar (built-in bars cannot be deleted: err::kHostException).
  void DeleteBar(const Ref<MemoryCommandBar>& bar);
  // What the host does when it quits: temporary bars and controls go.
  void DropTemporary();

 private:
  std::vector<std::shared_ptr<MemoryCommandBar>> bars_;
};

}  // namespace qz::host::memory

#endif  // QUENZIL_HOST_MEMORY_COMMAND_BARS_H_
