#ifndef QUENZIL_DESKTOP_FORM_WINDOW_H_
#define QUENZIL_DESKTOP_FORM_WINDOW_H_

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/form.h"
#include "platform/ui.h"

namespace qz::desktop {

class ControlBinding;  // form_bindings.h

// Draws one loaded form (qz::ui::Form) as a Qt dialog and keeps its widgets
// and its control models in step both ways:
//
//  - model -> widget: every control's listener updates its widget (caption,
//    geometry, visibility, enabled state, value, list items, tree nodes...).
//  - widget -> model: a user action makes the call a test makes on the model
//    (Click, Toggle, Select, Type, ClickItem, ClickTab, ClickNode, set_value
//    of a slider); the form's handlers run from there.
//
// Updates made while a model change is being drawn never count as user
// actions, so nothing loops. One renderer serves every form: the widget kind
// follows the control kind (label QLabel, button QPushButton, frame QGroupBox
// or a bare QFrame, check box QCheckBox, option button QRadioButton, text box
// QLineEdit, drop-down list QComboBox, list box QListWidget, tree view
// QTreeWidget, slider QSlider, progress bar QProgressBar, tab strip
// QTabWidget with empty pages under the page frames, timer QTimer); each
// kind's widget, drawing and wiring live together in form_bindings.cc.
//
// Geometry is the form's pixels times `scale` (1 at the standard font size;
// larger when the desktop font is larger, so captions still fit). A control
// lies inside the widget of its container frame, so a hidden or disabled
// frame hides or disables what it holds.
//
// The window never closes itself: its close box calls Form::CloseBox(), and
// only the form's unloading (Detach) ends it. Escape clicks the visible and
// enabled button captioned "Cancel", when the form has one.
//
// A failure escaping a handler run by a user action is shown in an OK box
// (ErrorText with the control's name) instead of ending the program.
class FormWindow : public QDialog {
  Q_OBJECT

 public:
  // Builds the widgets of `form`, which must be loaded; `ui` shows failure
  // boxes. The form must outlive the window or the window's Detach.
  FormWindow(ui::Form& form, Ui& ui, double scale, QWidget* owner);
  ~FormWindow() override;

  ui::Form& form() const { return form_; }
  // Starts the form's enabled timers; call once the window is showing.
  void Start();
  // The form has unloaded: timers stop, no widget reaches the controls any
  // more, the window hides. Safe to call more than once.
  void Detach();
  bool detached() const { return detached_; }

  // The widget that draws the control of that name, or null (a timer has
  // none).
  QWidget* WidgetOf(std::string_view control_name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ControlBinding;

  void Build();
  // Makes the binding and the widget of `control`.
  void Bind(ui::Control& control);
  // Moves the control's widget into the widget of its container frame.
  void PutInFrame(ControlBinding& b);
  // Model -> widget for one control.
  void Sync(const ui::Control& control);
  // Widget -> model: runs `action` unless a model change is being drawn or
  // the form has unloaded, reports an escaping failure, then draws the
  // control again (the model may have refused or cut what the widget shows).
  void Act(ControlBinding& b, const std::function<void()>& action);
  QRect Scaled(const ui::Rect& r) const;
  ControlBinding* Find(const ui::Control* control) const;

  ui::Form& form_;
  Ui& ui_;
  double scale_;
  bool started_ = false;
  bool detached_ = false;
  int syncing_ = 0;
  // Listeners on the models outlive this window; they hold a weak view of
  // this token and do nothing once it is gone.
  std::shared_ptr<int> alive_;
  std::vector<std::unique_ptr<ControlBinding>> bindings_;
  std::unordered_map<const ui::Control*, ControlBinding*> by_control_;
  std::unordered_map<const QObject*, ControlBinding*> by_widget_;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_FORM_WINDOW_H_
