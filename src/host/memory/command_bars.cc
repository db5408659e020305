/*
 * Models command bars and their controls as plain objects in memory. The set owns its bars and a
 * bar owns its controls through shared pointers, while a control points back weakly, so the two do
 * not keep each other alive. Deleting takes an object out of its owner's list and marks it;
 * whoever still holds it keeps a valid object whose property calls raise an error. Controls hands
 * out a view that reads the bar's own list at each call.
 */
#include "host/memory/command_bars.h"

#include <algorithm>
#include <utility>

#include "platform/failure.h"

namespace qz::host::memory {

namespace {

constexpr std::string_view kGoneDescription = "The control or command bar has been deleted.";

}  // namespace

// ---------------------------------------------------------------- controls

void MemoryCommandBarControl::CheckAlive() const {
  // The mark is set by Delete, by DropTemporaryControls and by deletion of the whole bar, so a
  // reference kept across any of these raises here.
  if (deleted_) Raise(err::kHostException, std::string(kGoneDescription));
}

std::string MemoryCommandBarControl::Caption() {
  CheckAlive();
  return caption_;
}
void MemoryCommandBarControl::SetCaption(std::string_view caption) {
  CheckAlive();
  caption_ = caption;
}
bool MemoryCommandBarControl::Visible() {
  CheckAlive();
  return visible_;
}
void MemoryCommandBarControl::SetVisible(bool visible) {
  CheckAlive();
  visible_ = visible;
}
bool MemoryCommandBarControl::Enabled() {
  CheckAlive();
  return enabled_;
}
void MemoryCommandBarControl::SetEnabled(bool enabled) {
  CheckAlive();
  enabled_ = enabled;
}
std::string MemoryCommandBarControl::Tag() {
  CheckAlive();
  return tag_;
}
void MemoryCommandBarControl::SetTag(std::string_view tag) {
  CheckAlive();
  tag_ = tag;
}
std::string MemoryCommandBarControl::OnAction() {
  CheckAlive();
  return on_action_;
}
void MemoryCommandBarControl::SetOnAction(std::string_view action) {
  CheckAlive();
  on_action_ = action;
}
int32_t MemoryCommandBarControl::Style() {
  CheckAlive();
  return style_;
}
void MemoryCommandBarControl::SetStyle(int32_t style) {
  CheckAlive();
  style_ = style;
}
int32_t MemoryCommandBarControl::FaceId() {
  CheckAlive();
  return face_id_;
}
void MemoryCommandBarControl::SetFaceId(int32_t face_id) {
  CheckAlive();
  face_id_ = face_id;
}

// Gives null instead of raising, both for a deleted control and when the bar object itself no
// longer exists.
Ref<MemoryCommandBar> MemoryCommandBarControl::Bar() const {
  if (deleted_) return nullptr;
  return bar_.lock();
}

void MemoryCommandBarControl::Delete() {
  // A second Delete does nothing, whereas the property calls raise on a deleted control.
  if (deleted_) return;
  if (std::shared_ptr<MemoryCommandBar> bar = bar_.lock()) {
    // Later controls move up one place: with the second of three removed, the former third answers
    // to Item(2).
    std::erase(bar->controls_, shared_from_this());
  }
  deleted_ = true;
  bar_.reset();
}

// ---------------------------------------------------------------- bars

// A live view of one bar's controls.
class MemoryCommandBarControls final : public CommandBarControls {
 public:
  // The shared pointer keeps the bar object in existence for as long as the view is held, so a
  // call after the bar's deletion reaches CheckAlive and raises.
  explicit MemoryCommandBarControls(std::shared_ptr<MemoryCommandBar> bar) : bar_(std::move(bar)) {}

  int32_t Count() override {
    bar_->CheckAlive();
    return static_cast<int32_t>(bar_->controls_.size());
  }

  Ref<CommandBarControl> Item(int32_t position) override {
    bar_->CheckAlive();
    // Positions count from 1: with 7 controls, 7 reads index 6, while 0 and 8 raise. The test must
    // come first because the vector does not check its index.
    if (position < 1 || position > static_cast<int32_t>(bar_->controls_.size())) {
      Raise(err::kSubscriptOutOfRange);
    }
    return Ref<CommandBarControl>(bar_->controls_[position - 1]);
  }

  Ref<CommandBarControl> Add(int32_t type, bool temporary) override {
    bar_->CheckAlive();
    return bar_->AddControl(type, temporary);
  }

 private:
  std::shared_ptr<MemoryCommandBar> bar_;
};

void MemoryCommandBar::CheckAlive() const {
  if (deleted_) Raise(err::kHostException, std::string(kGoneDescription));
}

std::string MemoryCommandBar::Name() {
  CheckAlive();
  return name_;
}
bool MemoryCommandBar::Visible() {
  CheckAlive();
  return visible_;
}
void MemoryCommandBar::SetVisible(bool visible) {
  CheckAlive();
  visible_ = visible;
}
int32_t MemoryCommandBar::Position() {
  CheckAlive();
  return position_;
}
void MemoryCommandBar::SetPosition(int32_t position) {
  CheckAlive();
  position_ = position;
}

Ref<CommandBarControls> MemoryCommandBar::Controls() {
  CheckAlive();
  // Every call makes a new view, but all views of a bar share its list, so a control added through
  // one shows in the others.
  return Ref<CommandBarControls>(std::make_shared<MemoryCommandBarControls>(shared_from_this()));
}

std::vector<Ref<MemoryCommandBarControl>> MemoryCommandBar::controls() const {
  // The result is a copy, so a caller can delete controls while walking it. A bar removed by
  // DeleteBar gives an empty list rather than an error.
  return {controls_.begin(), controls_.end()};
}

std::vector<Ref<MemoryCommandBarControl>> MemoryCommandBar::ControlsCaptioned(
    std::string_view caption) const {
  std::vector<Ref<MemoryCommandBarControl>> found;
  for (const auto& control : controls_) {
    // The match is exact, ampersand and case included: "Edit" does not find "&Edit".
    if (control->caption_ == caption) found.emplace_back(control);
  }
  return found;
}

Ref<MemoryCommandBarControl> MemoryCommandBar::AddControl(int32_t type, bool temporary) {
  auto control = std::make_shared<MemoryCommandBarControl>(type, temporary);
  // The link back works only when a shared pointer owns the bar; otherwise it would be empty and
  // the control's Bar would give null.
  control->bar_ = weak_from_this();
  controls_.push_back(control);
  return control;
}

void MemoryCommandBar::DropTemporaryControls() {
  std::vector<std::shared_ptr<MemoryCommandBarControl>> keep;
  for (const auto& control : controls_) {
    if (control->temporary_) {
      // Marks the control directly, because Delete would erase from the list that this loop is
      // walking. The controls kept stay in their order.
      control->deleted_ = true;
      control->bar_.reset();
    } else {
      keep.push_back(control);
    }
  }
  controls_ = std::move(keep);
}

// ---------------------------------------------------------------- the set of bars

std::shared_ptr<MemoryCommandBars> MemoryCommandBars::WithBuiltInBars() {
  auto bars = std::make_shared<MemoryCommandBars>();
  struct BuiltIn {
    std::string_view name;
    bool visible;
    int32_t position;
    std::initializer_list<std::string_view> captions;
  };
  const BuiltIn built_in[] = {
      {"Menu Bar", true, kBarTop, {"&File", "&Edit", "&View", "&Go", "&Tools", "Actions", "&Help"}},
      {"Standard",
       true,
       kBarTop,
       {"&New", "&Print", "Move to Folder", "&Delete", "&Reply", "Reply to A&ll", "For&ward",
        "Send/Re&ceive", "Find", "Address Book"}},
      {"Advanced", false, kBarTop, {"Outlook Today", "&Back", "&Forward", "Up One Level"}},
  };
  for (const BuiltIn& b : built_in) {
    // Goes through AddBar rather than Add to set the built-in mark, which makes DeleteBar refuse
    // these bars. They are not temporary either, so DropTemporary leaves them in place.
    Ref<MemoryCommandBar> bar = bars->AddBar(b.name, false, true);
    bar->visible_ = b.visible;
    bar->position_ = b.position;
    for (std::string_view caption : b.captions) {
      // Controls are appended in caption order, so "Move to Folder" is Item(3) of the Standard
      // bar.
      bar->AddControl(kControlButton, false)->SetCaption(caption);
    }
  }
  return bars;
}

int32_t MemoryCommandBars::Count() { return static_cast<int32_t>(bars_.size()); }

Ref<CommandBar> MemoryCommandBars::Item(int32_t position) {
  if (position < 1 || position > Count()) Raise(err::kSubscriptOutOfRange);
  return Ref<CommandBar>(bars_[position - 1]);
}

Ref<CommandBar> MemoryCommandBars::Item(std::string_view name) {
  for (const auto& bar : bars_) {
    if (bar->name_ == name) return Ref<CommandBar>(bar);
  }
  // A name that is not found raises here, while BarsNamed answers the same question with an empty
  // list.
  Raise(err::kObjectNotFound);
}

Ref<CommandBar> MemoryCommandBars::Add(std::string_view name) {
  // Names must be unique among the present bars. A deleted bar has left the list, so its name can
  // be used again.
  if (!BarsNamed(name).empty()) Raise(err::kInvalidProcedureCall);
  return Ref<CommandBar>(AddBar(name, false));
}

std::vector<Ref<MemoryCommandBar>> MemoryCommandBars::bars() const {
  return {bars_.begin(), bars_.end()};
}

std::vector<Ref<MemoryCommandBar>> MemoryCommandBars::BarsNamed(std::string_view name) const {
  std::vector<Ref<MemoryCommandBar>> found;
  for (const auto& bar : bars_) {
    if (bar->name_ == name) found.emplace_back(bar);
  }
  return found;
}

Ref<MemoryCommandBar> MemoryCommandBars::AddBar(std::string_view name, bool temporary,
                                                bool built_in) {
  auto bar = std::make_shared<MemoryCommandBar>(std::string(name), temporary, built_in);
  bars_.push_back(bar);
  return bar;
}

void MemoryCommandBars::DeleteBar(const Ref<MemoryCommandBar>& bar) {
  // This reference keeps the bar in existence after it leaves `bars_`, so the steps below can
  // still mark it and its controls.
  std::shared_ptr<MemoryCommandBar> gone = bar.shared();
  if (!gone) Raise(err::kObjectRequired);
  // Comes before the change to any state, so a refused bar stays listed with its controls.
  if (gone->built_in_) Raise(err::kHostException, "A built-in command bar cannot be deleted.");
  if (gone->deleted_) return;
  std::erase(bars_, gone);
  gone->deleted_ = true;
  // The controls go with their bar, temporary or not; references to them held elsewhere raise from
  // now on.
  for (const auto& control : gone->controls_) {
    control->deleted_ = true;
    control->bar_.reset();
  }
  gone->controls_.clear();
}

void MemoryCommandBars::DropTemporary() {
  std::vector<std::shared_ptr<MemoryCommandBar>> temporary;
  for (const auto& bar : bars_) {
    // Collected first, because DeleteBar erases from `bars_` and would upset a loop running over
    // it.
    if (bar->temporary_) temporary.push_back(bar);
  }
  for (const auto& bar : temporary) DeleteBar(bar);
  // The bars that remain, built-in ones included, lose only their temporary controls.
  for (const auto& bar : bars_) bar->DropTemporaryControls();
}

}  // namespace qz::host::memory
