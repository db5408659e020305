#ifndef QUENZIL_DESKTOP_FORM_BINDINGS_H_
#define QUENZIL_DESKTOP_FORM_BINDINGS_H_

#include <QObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "desktop/form_window.h"
#include "platform/controls.h"

namespace qz::desktop {

// One control of a form and the widget that draws it. Each control kind has
// its own subclass (form_bindings.cc) that makes the widget, draws the
// kind's properties on it and wires the widget's signals to the model's
// calls, all three in one place; BindControl picks it by the control's kind.
class ControlBinding {
 public:
  ControlBinding(FormWindow& window, ui::Control& control) : window_(window), control_(control) {}
  virtual ~ControlBinding() = default;
  ControlBinding(const ControlBinding&) = delete;
  ControlBinding& operator=(const ControlBinding&) = delete;

  ui::Control& control() const { return control_; }
  // Null for a control that draws nothing (a timer).
  QWidget* widget() const { return widget_; }

  // Makes the widget under `parent`, named after the control.
  void Create(QWidget* parent);
  // Model -> widget: geometry, visibility and enabled state, then the
  // kind's own properties. Only what differs is set.
  virtual void Sync();
  // Widget -> model: connects the widget's signals.
  virtual void Wire() {}

 protected:
  virtual QWidget* Make(QWidget* parent) = 0;
  // The kind's own properties (caption, value, items...).
  virtual void Draw() {}

  // A user action on the widget (FormWindow::Act).
  void Act(const std::function<void()>& action) { window_.Act(*this, action); }
  // True while a model change is being drawn or after the form unloaded:
  // widget signals then are no user actions.
  bool Drawing() const { return window_.syncing_ > 0 || window_.detached_; }
  // True while the window is started and not detached (timers run).
  bool Running() const { return window_.started_ && !window_.detached_; }
  // Has the window see the widget's mouse releases (clicks on labels and
  // frames, which have no signal of their own).
  void FilterClicks(QWidget* w) { w->installEventFilter(&window_); }

  FormWindow& window_;

 private:
  ui::Control& control_;
  QWidget* widget_ = nullptr;
};

// A binding whose model and widget have the types `Model` and `Widget`.
template <typename Model, typename Widget>
class TypedBinding : public ControlBinding {
 public:
  using ControlBinding::ControlBinding;

 protected:
  Model& model() const { return static_cast<Model&>(control()); }
  Widget* view() const { return static_cast<Widget*>(widget()); }
  // Connects a signal of the widget, for the window's lifetime.
  template <typename Signal, typename Slot>
  void On(Signal signal, Slot&& slot) {
    QObject::connect(view(), signal, &window_, std::forward<Slot>(slot));
  }
};

// The binding for `control`'s kind.
std::unique_ptr<ControlBinding> BindControl(FormWindow& window, ui::Control& control);

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_FORM_BINDINGS_H_
