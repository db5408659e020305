/*
 * Load builds a fresh set of controls before Form_Load uses them; Unload only clears a flag and
 * calls on_unload, so it destroys no control.
 */
#include "platform/form.h"

namespace qz::ui {

void Form::Load() {
  controls_.clear();
  BuildControls();
  // Loaded before Form_Load runs, so that Form_Load may unload the form.
  loaded_ = true;
  Form_Load();
}

void Form::Unload() {
  if (!loaded_) return;
  // Cleared before the handler runs, so an Unload called from on_unload returns at once.
  loaded_ = false;
  if (on_unload) on_unload();
}

Control* Form::Find(std::string_view name) const {
  for (const auto& control : controls_) {
    if (control->name() == name) return control.get();
  }
  return nullptr;
}

std::vector<Timer*> Form::Timers() const {
  std::vector<Timer*> timers;
  for (const auto& control : controls_) {
    if (control->kind() == ControlKind::kTimer)
      timers.push_back(static_cast<Timer*>(control.get()));
  }
  return timers;
}

void Form::OptionSelected(OptionButton& chosen) {
  for (const auto& control : controls_) {
    if (control->kind() != ControlKind::kOptionButton || control.get() == &chosen) continue;
    auto& other = static_cast<OptionButton&>(*control);
    // Options already clear are skipped, so their listeners are not called for nothing.
    if (other.container() == chosen.container() && other.group == chosen.group && other.value_) {
      other.set_value(false);
    }
  }
}

void Form::Adopt(std::unique_ptr<Control> control) {
  // Gives the button its way back to the form; without it, selecting would not clear the group.
  if (control->kind() == ControlKind::kOptionButton) {
    static_cast<OptionButton&>(*control).form_ = this;
  }
  controls_.push_back(std::move(control));
}

}  // namespace qz::ui
