#ifndef QUENZIL_DESKTOP_QT_UI_H_
#define QUENZIL_DESKTOP_QT_UI_H_

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui.h"

namespace qz::desktop {

class FormWindow;

// The Ui service of the Qt program. Every form is drawn by FormWindow from
// its controls; message boxes are QMessageBox, file dialogs the Qt (not the
// native) QFileDialog, so tests can drive them offscreen.
//
// ShowModal loads the form, shows it application-modal over the window
// opened last (or the main window) and runs a nested event loop until the
// form unloads (Form::on_unload); a form that unloads itself while loading is
// never shown. Modal forms nest: a dialog may open another. ShowModeless
// loads and shows the form and returns; the window goes when the form
// unloads. Showing a modeless form that is already open brings it forward.
//
// Needs a QApplication. Not thread-safe: the user-interface thread only.
class QtUi : public Ui {
 public:
  QtUi();
  ~QtUi() override;

  void ShowModal(ui::Form& form) override;
  void ShowModeless(ui::Form& form) override;
  // Text as given (CR LF becomes a line break, no markup), the title as the
  // caption, no icon; OK, or Yes and No (Escape and the close box answer
  // No). The box is at least as wide as its title needs (TitleBarWidth).
  // Details go in the box's details area.
  MsgBoxResult ShowBox(const BoxRequest& request) override;
  // "Desc (*.ext)|*.ext|Other (*.a;*.b)|*.a;*.b" becomes Qt's name filters.
  // Open asks for an existing file; Save asks for a name and does not ask
  // about replacing (the system's own steps decide).
  std::optional<std::string> FileDialog(FileDialogMode mode, std::string_view filter) override;

  // The window dialogs open over when no form is open.
  void set_main_window(QWidget* window) { main_window_ = window; }
  // Pixels per form pixel; by default from the application font (1 at the
  // standard size).
  double scale() const { return scale_; }
  void set_scale(double scale) { scale_ = scale; }

  // The window drawing `form`, while it is shown; null otherwise.
  FormWindow* WindowOf(const ui::Form& form) const;

  // Called with every form window just after it is shown (tests and the
  // program's screenshots use it).
  std::function<void(FormWindow&)> on_form_shown;

 private:
  QWidget* Owner() const;

  QPointer<QWidget> main_window_;
  double scale_;
  std::vector<FormWindow*> modal_stack_;
  std::map<const ui::Form*, QPointer<FormWindow>> modeless_;
};

// Qt name filters for a file type list "Desc (*.ext)|*.ext|...". An entry
// whose description lacks its patterns gets them added in parentheses; ";"
// between patterns becomes a blank.
QStringList NameFiltersOf(std::string_view filter);

// The width a window needs for `title` to show in full in its title bar.
int TitleBarWidth(const QString& title);

// The scale at which form geometry fits the application's font: 1 for the
// standard desktop font, more for larger ones, never less than 1.
double ScaleForFont(const QFont& font);

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_QT_UI_H_
