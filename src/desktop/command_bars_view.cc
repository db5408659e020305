/*
 * Mirrors the host's command bars into toolbars of the main window. Sync takes a fresh snapshot
 * through Read, compares it with the one kept in bars_, and either hands it to Rebuild or copies
 * the new values over the old ones; both ways end in Apply, which pushes a bar's values to its
 * toolbar and buttons. Each kept control carries the QAction made for it, and a click finds the
 * control again by its place in bars_, so that vector may change size only in Rebuild.
 */
#include "desktop/command_bars_view.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <set>

#include "desktop/icons.h"
#include "platform/failure.h"

namespace qz::desktop {

namespace {

constexpr int32_t kBarLeft = 0;
constexpr int32_t kBarRight = 2;
constexpr int32_t kBarBottom = 3;
// Style 3, icon and caption, has no constant here: Apply treats it and unlisted values as text
// beside an icon.
constexpr int32_t kStyleAutomatic = 0;
constexpr int32_t kStyleIcon = 1;
constexpr int32_t kStyleCaption = 2;

Qt::ToolBarArea AreaOf(int32_t position) {
  switch (position) {
    case kBarLeft:
      return Qt::LeftToolBarArea;
    case kBarRight:
      return Qt::RightToolBarArea;
    case kBarBottom:
      return Qt::BottomToolBarArea;
    default:
      return Qt::TopToolBarArea;
  }
}

}  // namespace

CommandBarsView::CommandBarsView(QMainWindow& window, Click click)
    : QObject(&window), window_(window), click_(std::move(click)) {}

CommandBarsView::~CommandBarsView() = default;

// Takes a snapshot with no toolbars or actions in it yet. The host's collections count from 1,
// hence the loops from 1 to the count.
std::vector<CommandBarsView::Bar> CommandBarsView::Read(const host::Ref<host::CommandBars>& bars) {
  std::vector<Bar> result;
  const int32_t count = OrNothing([&] { return bars->Count(); });
  for (int32_t i = 1; i <= count; ++i) {
    Bar bar;
    host::Ref<host::CommandBarControls> controls;
    try {
      host::Ref<host::CommandBar> b = bars->Item(i);
      bar.name = b->Name();
      bar.visible = b->Visible();
      bar.position = b->Position();
      controls = b->Controls();
    } catch (const Failure&) {
      // A failure may come after Visible was read as true, so it is reset. The bar keeps its place
      // in the result, with no controls.
      bar.visible = false;
      result.push_back(std::move(bar));
      continue;
    }
    const int32_t n = OrNothing([&] { return controls->Count(); });
    for (int32_t j = 1; j <= n; ++j) {
      Control c;
      try {
        c.host = controls->Item(j);
        c.caption = c.host->Caption();
        c.visible = c.host->Visible();
        c.enabled = c.host->Enabled();
        c.style = c.host->Style();
        c.face_id = c.host->FaceId();
      } catch (const Failure&) {
        c.visible = false;
      }
      bar.controls.push_back(std::move(c));
    }
    result.push_back(std::move(bar));
  }
  return result;
}

void CommandBarsView::Sync(const host::Ref<host::CommandBars>& bars) {
  std::vector<Bar> now = bars.IsNothing() ? std::vector<Bar>() : Read(bars);
  // Shape means bar names and control counts, in order. A bar whose 5 controls became 5 others
  // still matches and only gets new captions, icons and targets.
  bool same_shape = now.size() == bars_.size();
  for (size_t i = 0; same_shape && i < now.size(); ++i) {
    same_shape = now[i].name == bars_[i].name && now[i].controls.size() == bars_[i].controls.size();
  }
  if (!same_shape) {
    Rebuild(std::move(now));
    return;
  }
  for (size_t i = 0; i < now.size(); ++i) {
    Bar& old = bars_[i];
    old.visible = now[i].visible;
    if (old.position != now[i].position) {
      old.position = now[i].position;
      window_.addToolBar(AreaOf(old.position), old.toolbar);
    }
    for (size_t j = 0; j < now[i].controls.size(); ++j) {
      // The fresh control has a null action, so the existing one is carried over the assignment.
      QAction* action = old.controls[j].action;
      old.controls[j] = std::move(now[i].controls[j]);
      old.controls[j].action = action;
    }
    Apply(old);
  }
}

void CommandBarsView::Rebuild(std::vector<Bar> bars) {
  // Deleting a toolbar also deletes its actions, whose click handlers point into bars_; they must
  // go before the vector is replaced.
  for (Bar& old : bars_) {
    window_.removeToolBar(old.toolbar);
    delete old.toolbar;
  }
  bars_ = std::move(bars);
  // Each docked bar gets a row (or column) of its own, as the host's bars
  // do, so a long bar never pushes the next one out of sight.
  std::set<Qt::ToolBarArea> used;
  for (Bar& bar : bars_) {
    bar.toolbar = new QToolBar(QString::fromStdString(bar.name), &window_);
    bar.toolbar->setObjectName(QString::fromStdString(bar.name));
    bar.toolbar->setMovable(false);
    bar.toolbar->setIconSize(QSize(22, 22));
    Qt::ToolBarArea area = AreaOf(bar.position);
    // The first bar in an area needs no break; insert reports false from the second on.
    if (!used.insert(area).second) window_.addToolBarBreak(area);
    window_.addToolBar(area, bar.toolbar);
    for (size_t j = 0; j < bar.controls.size(); ++j) {
      QAction* action = bar.toolbar->addAction(QString());
      Bar* owner = &bar;
      connect(action, &QAction::triggered, this, [this, owner, j] {
        // Read when clicked: a Sync may have replaced the control object.
        if (j < owner->controls.size() && click_) click_(owner->controls[j].host);
      });
      bar.controls[j].action = action;
    }
    Apply(bar);
  }
}

void CommandBarsView::Apply(Bar& bar) {
  bar.toolbar->setVisible(bar.visible);
  for (Control& c : bar.controls) Apply(c, *bar.toolbar);
}

void CommandBarsView::Apply(Control& c, QToolBar& toolbar) {
  QAction* action = c.action;
  action->setText(QString::fromStdString(c.caption));
  // "&Clean" keeps its mnemonic in the text, while tooltip and object name become "Clean".
  QString plain = QString::fromStdString(c.caption).remove('&');
  action->setToolTip(plain);
  action->setObjectName(plain);
  action->setVisible(c.visible);
  action->setEnabled(c.enabled);
  QIcon icon = c.style == kStyleCaption ? QIcon() : FaceIdIcon(c.face_id);
  action->setIcon(icon);
  auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action));
  if (button == nullptr) return;
  Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
  // A face without an icon falls back to its caption even in the icon-only style, so that the
  // button is not left blank.
  if (icon.isNull() || c.style == kStyleCaption) {
    style = Qt::ToolButtonTextOnly;
  } else if (c.style == kStyleIcon || c.style == kStyleAutomatic) {
    style = Qt::ToolButtonIconOnly;
  }
  button->setToolButtonStyle(style);
}

QToolBar* CommandBarsView::ToolBarNamed(std::string_view name) const {
  for (const Bar& bar : bars_) {
    if (bar.name == name) return bar.toolbar;
  }
  return nullptr;
}

QAction* CommandBarsView::ActionCaptioned(std::string_view caption) const {
  for (const Bar& bar : bars_) {
    for (const Control& c : bar.controls) {
      if (c.caption == caption) return c.action;
    }
  }
  return nullptr;
}

}  // namespace qz::desktop
