#ifndef QUENZIL_PLATFORM_FORM_H_
#define QUENZIL_PLATFORM_FORM_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"

namespace qz::ui {

// A form: a caption, a size, its controls in tab order, and its handlers.
// Subclasses build their controls in BuildControls() (called by Load) and
// wire handlers there; Form_Load runs after that, as the form's own load
// event. A Ui shows the form and closes it when the form unloads itself.
class Form {
 public:
  explicit Form(std::string name) : name_(std::move(name)) {}
  virtual ~Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // "frmProgress", "frmSettings", ...: what tests and renderers know it by.
  const std::string& name() const { return name_; }
  std::string caption;
  int width = 400;
  int height = 300;
  // A fixed dialog border with a close box and no minimize/maximize box.
  bool fixed_dialog = true;

  // Creates the controls anew (dropping the old ones) and runs Form_Load.
  // Called by the Ui before the form is first drawn.
  void Load();
  // Asks the Ui to close the form; controls stay readable until the next
  // Load. Safe to call more than once.
  void Unload();
  bool loaded() const { return loaded_; }

  // The close box: runs OnCloseBox (by default Unload).
  void CloseBox() { OnCloseBox(); }

  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  // The control of that name, or null.
  Control* Find(std::string_view name) const;
  // Timers of the form, for the Ui to drive.
  std::vector<Timer*> Timers() const;

  // Set by the Ui that shows the form; called by Unload.
  std::function<void()> on_unload;

  // Used by OptionButton: clears the other options of its group.
  void OptionSelected(OptionButton& chosen);

 protected:
  // Adds a control in tab order. Returns a reference that stays valid until
  // the next Load.
  template <typename T>
  T& Add(std::string name, Rect geometry = {}, Control* container = nullptr) {
    auto control = std::make_unique<T>(std::move(name));
    control->set_geometry(geometry);
    control->set_container(container);
    T& ref = *control;
    Adopt(std::move(control));
    return ref;
  }
  virtual void BuildControls() = 0;
  virtual void Form_Load() {}
  virtual void OnCloseBox() { Unload(); }

 private:
  void Adopt(std::unique_ptr<Control> control);
  std::string name_;
  std::vector<std::unique_ptr<Control>> controls_;
  bool loaded_ = false;
};

}  // namespace qz::ui

#endif  // QUENZIL_PLATFORM_FORM_H_
