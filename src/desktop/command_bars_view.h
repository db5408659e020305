#ifndef QUENZIL_DESKTOP_COMMAND_BARS_VIEW_H_
#define QUENZIL_DESKTOP_COMMAND_BARS_VIEW_H_

#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_bars.h"

class QAction;
class QMainWindow;
class QToolBar;

namespace qz::desktop {

// Draws a host's command bars as the toolbars of a main window: one QToolBar
// per bar, in the bars' order, shown while the bar is visible and docked
// where its Position says (1 top; 0 left, 2 right, 3 bottom; anything else,
// a floating bar for instance, at the top). Each control is a tool button
// with its caption ("&" marks a mnemonic, as on the host's bars), its
// FaceId's icon for the styles that show one (0 automatic, 1 icon, 3 icon
// and caption), and the control's Visible and Enabled. A click goes to
// `click` with the control.
//
// Sync() reads everything again; the toolbars are rebuilt only when bars or
// controls were added or removed, otherwise their buttons are updated in
// place. A bar or control the host fails to read counts as hidden.
class CommandBarsView : public QObject {
  Q_OBJECT

 public:
  using Click = std::function<void(const host::Ref<host::CommandBarControl>&)>;
  CommandBarsView(QMainWindow& window, Click click);
  ~CommandBarsView() override;

  void Sync(const host::Ref<host::CommandBars>& bars);

  // The toolbar of the bar named `name`, or null.
  QToolBar* ToolBarNamed(std::string_view name) const;
  // The action of the first control captioned `caption` (as the host has
  // it) on any bar, or null.
  QAction* ActionCaptioned(std::string_view caption) const;

 private:
  struct Control {
    host::Ref<host::CommandBarControl> host;
    std::string caption;
    bool visible = false;
    bool enabled = false;
    int32_t style = 0;
    int32_t face_id = 0;
    QAction* action = nullptr;
  };
  struct Bar {
    std::string name;
    bool visible = false;
    int32_t position = 1;
    std::vector<Control> controls;
    QToolBar* toolbar = nullptr;
  };

  static std::vector<Bar> Read(const host::Ref<host::CommandBars>& bars);
  void Rebuild(std::vector<Bar> bars);
  void Apply(Bar& bar);
  void Apply(Control& control, QToolBar& toolbar);

  QMainWindow& window_;
  Click click_;
  std::vector<Bar> bars_;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_COMMAND_BARS_VIEW_H_
