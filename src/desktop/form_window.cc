#include "desktop/form_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "desktop/form_bindings.h"
#include "platform/failure.h"
#include "platform/steps.h"

namespace qz::desktop {

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

FormWindow::FormWindow(ui::Form& form, Ui& ui, double scale, QWidget* owner)
    : QDialog(owner), form_(form), ui_(ui), scale_(scale), alive_(std::make_shared<int>(0)) {
  setObjectName(Q(form.name()));
  setWindowTitle(Q(form.caption));
  // A form drawn larger than the screen's free area (a large font on a
  // small screen) is drawn smaller, so that all of it can be reached.
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr && form.width > 0 && form.height > 0) {
    constexpr int kFrame = 40;  // the window manager's frame and title bar
    const QRect area = screen->availableGeometry();
    scale_ = std::min({scale_, static_cast<double>(area.width() - kFrame) / form.width,
                       static_cast<double>(area.height() - kFrame) / form.height});
    scale_ = std::max(scale_, 0.5);
  }
  if (form.fixed_dialog) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Scaled({0, 0, form.width, form.height}).size());
  } else {
    setWindowFlags(Qt::Window);
    resize(Scaled({0, 0, form.width, form.height}).size());
  }
  Build();
}

FormWindow::~FormWindow() {
  // From here on the models' listeners find the token gone.
  alive_.reset();
}

QRect FormWindow::Scaled(const ui::Rect& r) const {
  auto s = [this](int v) { return static_cast<int>(std::lround(v * scale_)); };
  return QRect(s(r.left), s(r.top), s(r.width), s(r.height));
}

ControlBinding* FormWindow::Find(const ui::Control* control) const {
  auto it = by_control_.find(control);
  return it == by_control_.end() ? nullptr : it->second;
}

QWidget* FormWindow::WidgetOf(std::string_view control_name) const {
  ui::Control* c = form_.Find(control_name);
  ControlBinding* b = c ? Find(c) : nullptr;
  return b ? b->widget() : nullptr;
}

void FormWindow::Build() {
  ++syncing_;
  // Every control first, then each widget moves into its frame: a form may
  // name a container that comes later in tab order.
  for (const auto& control : form_.controls()) Bind(*control);
  for (auto& b : bindings_) PutInFrame(*b);
  // A tab strip draws the pane that its page frames lie on: it goes under
  // everything else of its parent.
  for (auto& b : bindings_) {
    if (b->control().kind() == ui::ControlKind::kTabStrip) b->widget()->lower();
  }
  for (auto& b : bindings_) {
    b->Sync();
    b->Wire();
  }
  --syncing_;
  std::weak_ptr<int> alive = alive_;
  for (auto& b : bindings_) {
    b->control().AddListener([this, alive](ui::Control& c) {
      if (!alive.expired()) Sync(c);
    });
  }
}

void FormWindow::Bind(ui::Control& control) {
  std::unique_ptr<ControlBinding> b = BindControl(*this, control);
  b->Create(this);
  by_control_[&control] = b.get();
  if (b->widget()) by_widget_[b->widget()] = b.get();
  bindings_.push_back(std::move(b));
}

void FormWindow::PutInFrame(ControlBinding& b) {
  ui::Control* container = b.control().container();
  ControlBinding* frame = container ? Find(container) : nullptr;
  if (b.widget() && frame && frame->widget()) b.widget()->setParent(frame->widget());
}

void FormWindow::Act(ControlBinding& b, const std::function<void()>& action) {
  if (syncing_ > 0 || detached_) return;
  std::weak_ptr<int> alive = alive_;
  ui::Control& control = b.control();
  Steps steps(ReportAndContinue(ui_, control.name()));
  steps(0, action);
  // The handler may have yielded; this window may have been detached or even
  // destroyed meanwhile.
  if (alive.expired() || detached_) return;
  Sync(control);
}

void FormWindow::Sync(const ui::Control& control) {
  if (detached_) return;
  ControlBinding* b = Find(&control);
  if (!b) return;
  ++syncing_;
  b->Sync();
  --syncing_;
}

void FormWindow::Start() {
  started_ = true;
  for (auto& b : bindings_) {
    if (!b->widget()) b->Sync();  // a timer
  }
}

void FormWindow::Detach() {
  if (detached_) return;
  detached_ = true;
  for (auto& b : bindings_) {
    if (!b->widget()) b->Sync();  // a timer stops
  }
  hide();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (detached_) {
    event->accept();
    return;
  }
  event->ignore();
  // The form's handler may end the window; its failure is then no one's.
  std::weak_ptr<int> alive = alive_;
  Steps steps([&ui = ui_, alive, name = form_.name()](const Failure& f, int line) {
    if (!alive.expired()) ReportFailure(ui, ErrorText(name, f, line), f);
    return Resume::kNext;
  });
  steps(0, [this] { form_.CloseBox(); });
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  for (auto& b : bindings_) {
    if (b->control().kind() != ui::ControlKind::kButton) continue;
    auto& button = static_cast<ui::Button&>(b->control());
    if (button.caption() == "Cancel" && button.IsShown() && button.enabled()) {
      static_cast<QPushButton*>(b->widget())->click();
      return;
    }
  }
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto it = by_widget_.find(watched);
    if (it != by_widget_.end() && mouse->button() == Qt::LeftButton &&
        static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint())) {
      ControlBinding* b = it->second;
      Act(*b, [b] { static_cast<ui::CaptionControl&>(b->control()).Click(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qz::desktop
