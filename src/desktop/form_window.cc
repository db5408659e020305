#include "desktop/form_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/steps.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::desktop {

struct FormWindow::Binding {
  ui::Control* control = nullptr;
  QWidget* widget = nullptr;
  QTimer* timer = nullptr;
  // What the widget shows now, to change only what the model changed: list
  // and combo items, tab captions, tree nodes in collection order and their
  // texts.
  std::vector<std::string> items;
  std::vector<ui::TreeNode*> nodes;
  std::vector<std::string> node_texts;
  std::unordered_map<const ui::TreeNode*, QTreeWidgetItem*> node_items;
};

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string U(const QString& text) { return text.toStdString(); }

// Buttons, check boxes, option buttons, group boxes and tabs read '&' as a
// mnemonic marker; the system's captions are shown as they stand.
QString Literal(std::string_view caption) { return Q(caption).replace('&', "&&"); }

// Changes `mirror` into `now` by replacing the run between their common
// prefix and common suffix, telling the widget through the three calls.
// Appending to or removing from a long list therefore costs one compare per
// item and one widget call per changed item.
template <typename Insert, typename Remove, typename SetText>
void SyncStrings(std::vector<std::string>& mirror, const std::vector<std::string>& now,
                 Insert insert, Remove remove, SetText set_text) {
  size_t prefix = 0;
  size_t limit = std::min(mirror.size(), now.size());
  while (prefix < limit && mirror[prefix] == now[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < limit - prefix &&
         mirror[mirror.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
    ++suffix;
  }
  size_t old_mid = mirror.size() - prefix - suffix;
  size_t new_mid = now.size() - prefix - suffix;
  size_t common = std::min(old_mid, new_mid);
  for (size_t i = 0; i < common; ++i) set_text(static_cast<int>(prefix + i), now[prefix + i]);
  for (size_t i = old_mid; i > common; --i) remove(static_cast<int>(prefix + i - 1));
  for (size_t i = common; i < new_mid; ++i) insert(static_cast<int>(prefix + i), now[prefix + i]);
  mirror = now;
}

template <typename T>
T* As(QWidget* w) {
  return static_cast<T*>(w);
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

FormWindow::Binding* FormWindow::Find(const ui::Control* control) const {
  auto it = by_control_.find(control);
  return it == by_control_.end() ? nullptr : it->second;
}

QWidget* FormWindow::WidgetOf(std::string_view control_name) const {
  ui::Control* c = form_.Find(control_name);
  Binding* b = c ? Find(c) : nullptr;
  return b ? b->widget : nullptr;
}

void FormWindow::Build() {
  ++syncing_;
  // Every control first, then each widget moves into its frame: a form may
  // name a container that comes later in tab order.
  for (const auto& control : form_.controls()) {
    auto b = std::make_unique<Binding>();
    b->control = control.get();
    b->widget = CreateWidget(*b, this);
    by_control_[b->control] = b.get();
    if (b->widget) by_widget_[b->widget] = b.get();
    bindings_.push_back(std::move(b));
  }
  for (auto& b : bindings_) {
    if (!b->widget) continue;
    ui::Control* container = b->control->container();
    if (Binding* frame = container ? Find(container) : nullptr; frame && frame->widget) {
      b->widget->setParent(frame->widget);
    }
  }
  // A tab strip draws the pane that its page frames lie on: it goes under
  // everything else of its parent.
  for (auto& b : bindings_) {
    if (b->control->kind() == ui::ControlKind::kTabStrip) b->widget->lower();
  }
  for (auto& b : bindings_) {
    SyncCommon(*b);
    SyncKind(*b);
    Wire(*b);
  }
  --syncing_;
  std::weak_ptr<int> alive = alive_;
  for (auto& b : bindings_) {
    b->control->AddListener([this, alive](ui::Control& c) {
      if (!alive.expired()) Sync(c);
    });
  }
}

QWidget* FormWindow::CreateWidget(Binding& b, QWidget* parent) {
  using K = ui::ControlKind;
  QWidget* w = nullptr;
  switch (b.control->kind()) {
    case K::kLabel: {
      auto* label = new QLabel(parent);
      label->setWordWrap(true);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (static_cast<ui::Label*>(b.control)->on_click) {
        // A label that does something when clicked looks like a link.
        QFont f = label->font();
        f.setUnderline(true);
        label->setFont(f);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        label->setPalette(p);
        label->setCursor(Qt::PointingHandCursor);
      }
      label->installEventFilter(this);
      w = label;
      break;
    }
    case K::kButton: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      w = button;
      break;
    }
    case K::kFrame: {
      auto* frame = static_cast<ui::Frame*>(b.control);
      if (frame->border) {
        w = new QGroupBox(parent);
      } else {
        auto* bare = new QFrame(parent);
        bare->setFrameShape(QFrame::NoFrame);
        w = bare;
      }
      w->installEventFilter(this);
      break;
    }
    case K::kCheckBox:
      w = new QCheckBox(parent);
      break;
    case K::kOptionButton: {
      auto* radio = new QRadioButton(parent);
      // The model keeps its groups (container and group name) exclusive.
      radio->setAutoExclusive(false);
      w = radio;
      break;
    }
    case K::kTextBox:
      w = new QLineEdit(parent);
      break;
    case K::kComboBox:
      w = new QComboBox(parent);
      break;
    case K::kListBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setUniformItemSizes(true);
      w = list;
      break;
    }
    case K::kTreeView: {
      auto* tree = new QTreeWidget(parent);
      tree->setHeaderHidden(true);
      tree->setColumnCount(1);
      tree->setSelectionMode(QAbstractItemView::SingleSelection);
      tree->setUniformRowHeights(true);
      w = tree;
      break;
    }
    case K::kSlider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setTickPosition(QSlider::TicksBelow);
      slider->setTickInterval(1);
      slider->setPageStep(1);
      w = slider;
      break;
    }
    case K::kProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      w = bar;
      break;
    }
    case K::kTabStrip: {
      auto* tabs = new QTabWidget(parent);
      tabs->setFocusPolicy(Qt::TabFocus);
      // Every tab stays in sight: a strip as wide as the form holds its
      // captions without scroll arrows, with a little less padding if needed.
      tabs->tabBar()->setUsesScrollButtons(false);
      tabs->tabBar()->setElideMode(Qt::ElideNone);
      tabs->setStyleSheet("QTabBar::tab { padding: 4px 7px; }");
      w = tabs;
      break;
    }
    case K::kTimer:
      b.timer = new QTimer(this);
      return nullptr;
  }
  w->setObjectName(Q(b.control->name()));
  return w;
}

void FormWindow::Wire(Binding& b) {
  using K = ui::ControlKind;
  Binding* p = &b;
  switch (b.control->kind()) {
    case K::kButton:
      connect(As<QPushButton>(b.widget), &QPushButton::clicked, this, [this, p] {
        Act(*p, [p] { static_cast<ui::Button*>(p->control)->Click(); });
      });
      break;
    case K::kCheckBox:
      connect(As<QCheckBox>(b.widget), &QCheckBox::clicked, this, [this, p] {
        Act(*p, [p] { static_cast<ui::CheckBox*>(p->control)->Toggle(); });
      });
      break;
    case K::kOptionButton:
      connect(As<QRadioButton>(b.widget), &QRadioButton::clicked, this, [this, p] {
        Act(*p, [p] { static_cast<ui::OptionButton*>(p->control)->Select(); });
      });
      break;
    case K::kTextBox:
      connect(As<QLineEdit>(b.widget), &QLineEdit::textEdited, this, [this, p](const QString& t) {
        Act(*p, [p, t] { static_cast<ui::TextBox*>(p->control)->Type(U(t)); });
      });
      break;
    case K::kComboBox:
      connect(As<QComboBox>(b.widget), &QComboBox::activated, this, [this, p](int index) {
        Act(*p, [p, index] { static_cast<ui::ComboBox*>(p->control)->ClickItem(index); });
      });
      break;
    case K::kListBox:
      connect(As<QListWidget>(b.widget), &QListWidget::currentRowChanged, this,
              [this, p](int row) {
                if (row < 0) return;
                Act(*p, [p, row] { static_cast<ui::ListBox*>(p->control)->ClickItem(row); });
              });
      break;
    case K::kTreeView: {
      auto* tree = As<QTreeWidget>(b.widget);
      auto node_of = [](QTreeWidgetItem* item) {
        return reinterpret_cast<ui::TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
      };
      auto click = [this, p, node_of](QTreeWidgetItem* item) {
        ui::TreeNode* node = item ? node_of(item) : nullptr;
        if (!node) return;
        Act(*p, [p, node] {
          if (node->in_tree()) static_cast<ui::TreeView*>(p->control)->ClickNode(*node);
        });
      };
      connect(tree, &QTreeWidget::itemClicked, this, [click](QTreeWidgetItem* item, int) {
        click(item);
      });
      // The keyboard moves the current node too; a mouse press does as well,
      // but its click follows on release.
      connect(tree, &QTreeWidget::currentItemChanged, this,
              [click](QTreeWidgetItem* item, QTreeWidgetItem*) {
                if (QGuiApplication::mouseButtons() == Qt::NoButton) click(item);
              });
      connect(tree, &QTreeWidget::itemExpanded, this, [this, node_of](QTreeWidgetItem* item) {
        if (syncing_ == 0 && !detached_)
          if (ui::TreeNode* n = node_of(item)) n->expanded = true;
      });
      connect(tree, &QTreeWidget::itemCollapsed, this, [this, node_of](QTreeWidgetItem* item) {
        if (syncing_ == 0 && !detached_)
          if (ui::TreeNode* n = node_of(item)) n->expanded = false;
      });
      break;
    }
    case K::kSlider:
      connect(As<QSlider>(b.widget), &QSlider::valueChanged, this, [this, p](int v) {
        Act(*p, [p, v] { static_cast<ui::Slider*>(p->control)->set_value(v); });
      });
      break;
    case K::kTabStrip:
      connect(As<QTabWidget>(b.widget), &QTabWidget::currentChanged, this, [this, p](int index) {
        if (index < 0) return;
        Act(*p, [p, index] { static_cast<ui::TabStrip*>(p->control)->ClickTab(index); });
      });
      break;
    case K::kTimer:
      connect(b.timer, &QTimer::timeout, this, [this, p] {
        Act(*p, [p] { static_cast<ui::Timer*>(p->control)->Fire(); });
      });
      break;
    case K::kLabel:
    case K::kFrame:
    case K::kProgressBar:
      break;  // clicks on labels and frames arrive through eventFilter
  }
}

template <typename F>
void FormWindow::Act(Binding& b, F&& action) {
  if (syncing_ > 0 || detached_) return;
  std::weak_ptr<int> alive = alive_;
  ui::Control* control = b.control;
  try {
    action();
  } catch (const Failure& f) {
    ReportFailure(ui_, ErrorText(control->name(), f, 0), f);
  } catch (const std::exception& e) {
    ui_.MsgBox(ErrorText(control->name(), Failure(err::kInternal, e.what()), 0),
               MsgBoxButtons::kOkOnly, kProductName);
  }
  // The handler may have yielded; this window may have been detached or even
  // destroyed meanwhile.
  if (alive.expired() || detached_) return;
  Sync(*control);
}

void FormWindow::Sync(const ui::Control& control) {
  if (detached_) return;
  Binding* b = Find(&control);
  if (!b) return;
  ++syncing_;
  SyncCommon(*b);
  SyncKind(*b);
  --syncing_;
}

void FormWindow::SyncCommon(Binding& b) {
  if (b.control->kind() == ui::ControlKind::kTimer) {
    SyncTimer(b);
    return;
  }
  QWidget* w = b.widget;
  QRect r = Scaled(b.control->geometry());
  if (w->geometry() != r) w->setGeometry(r);
  // The widget's own flags, not what its frames make of them.
  if (w->testAttribute(Qt::WA_Disabled) == b.control->enabled()) w->setEnabled(b.control->enabled());
  if (w->isHidden() == b.control->visible()) w->setVisible(b.control->visible());
}

void FormWindow::SyncKind(Binding& b) {
  using K = ui::ControlKind;
  switch (b.control->kind()) {
    case K::kLabel: {
      auto* label = As<QLabel>(b.widget);
      QString t = Q(static_cast<ui::Label*>(b.control)->caption());
      if (label->text() != t) label->setText(t);
      break;
    }
    case K::kButton:
      As<QPushButton>(b.widget)->setText(Literal(static_cast<ui::Button*>(b.control)->caption()));
      break;
    case K::kFrame: {
      auto* frame = static_cast<ui::Frame*>(b.control);
      if (auto* box = qobject_cast<QGroupBox*>(b.widget)) box->setTitle(Literal(frame->caption()));
      break;
    }
    case K::kCheckBox: {
      auto* m = static_cast<ui::CheckBox*>(b.control);
      auto* box = As<QCheckBox>(b.widget);
      box->setText(Literal(m->caption()));
      if (m->value() == 2) box->setTristate(true);
      box->setCheckState(m->value() == 1   ? Qt::Checked
                         : m->value() == 2 ? Qt::PartiallyChecked
                                           : Qt::Unchecked);
      break;
    }
    case K::kOptionButton: {
      auto* m = static_cast<ui::OptionButton*>(b.control);
      auto* radio = As<QRadioButton>(b.widget);
      radio->setText(Literal(m->caption()));
      radio->setChecked(m->value());
      break;
    }
    case K::kTextBox: {
      auto* m = static_cast<ui::TextBox*>(b.control);
      auto* edit = As<QLineEdit>(b.widget);
      QString t = Q(m->text());
      if (edit->text() != t) {
        int cursor = edit->cursorPosition();
        edit->setText(t);
        edit->setCursorPosition(std::min(cursor, static_cast<int>(t.size())));
      }
      break;
    }
    case K::kComboBox: {
      auto* m = static_cast<ui::ComboBox*>(b.control);
      auto* combo = As<QComboBox>(b.widget);
      SyncStrings(
          b.items, m->items(), [combo](int i, const std::string& s) { combo->insertItem(i, Q(s)); },
          [combo](int i) { combo->removeItem(i); },
          [combo](int i, const std::string& s) { combo->setItemText(i, Q(s)); });
      if (combo->currentIndex() != m->list_index()) combo->setCurrentIndex(m->list_index());
      break;
    }
    case K::kListBox: {
      auto* m = static_cast<ui::ListBox*>(b.control);
      auto* list = As<QListWidget>(b.widget);
      SyncStrings(
          b.items, m->items(), [list](int i, const std::string& s) { list->insertItem(i, Q(s)); },
          [list](int i) { delete list->takeItem(i); },
          [list](int i, const std::string& s) { list->item(i)->setText(Q(s)); });
      if (list->currentRow() != m->list_index()) {
        list->setCurrentRow(m->list_index());
        if (m->list_index() < 0) list->clearSelection();
      }
      break;
    }
    case K::kTreeView:
      SyncTree(b);
      break;
    case K::kSlider: {
      auto* m = static_cast<ui::Slider*>(b.control);
      auto* slider = As<QSlider>(b.widget);
      slider->setRange(m->min, m->max);
      slider->setValue(m->value());
      break;
    }
    case K::kProgressBar: {
      auto* m = static_cast<ui::ProgressBar*>(b.control);
      auto* bar = As<QProgressBar>(b.widget);
      bar->setRange(m->min(), std::max(m->min(), m->max()));
      bar->setValue(m->value());
      break;
    }
    case K::kTabStrip: {
      auto* m = static_cast<ui::TabStrip*>(b.control);
      auto* tabs = As<QTabWidget>(b.widget);
      std::vector<std::string> captions;
      for (int i = 0; i < m->TabCount(); ++i) captions.push_back(m->TabCaption(i));
      SyncStrings(
          b.items, captions,
          [tabs](int i, const std::string& s) { tabs->insertTab(i, new QWidget, Literal(s)); },
          [tabs](int i) {
            QWidget* page = tabs->widget(i);
            tabs->removeTab(i);
            delete page;
          },
          [tabs](int i, const std::string& s) { tabs->setTabText(i, Literal(s)); });
      if (m->TabCount() > 0 && tabs->currentIndex() != m->selected())
        tabs->setCurrentIndex(m->selected());
      break;
    }
    case K::kTimer:
      break;
  }
}

void FormWindow::SyncTimer(Binding& b) {
  auto* m = static_cast<ui::Timer*>(b.control);
  bool run = started_ && !detached_ && m->enabled();
  if (run) {
    int interval = std::max(0, m->interval_ms);
    if (!b.timer->isActive() || b.timer->interval() != interval) b.timer->start(interval);
  } else if (b.timer->isActive()) {
    b.timer->stop();
  }
}

void FormWindow::SyncTree(Binding& b) {
  auto* m = static_cast<ui::TreeView*>(b.control);
  const std::vector<ui::TreeNode*>& nodes = m->nodes();
  bool appended = nodes.size() >= b.nodes.size() &&
                  std::equal(b.nodes.begin(), b.nodes.end(), nodes.begin());
  if (!appended) {
    RebuildTree(b);
    return;
  }
  for (size_t i = 0; i < b.nodes.size(); ++i) {
    if (b.node_texts[i] != nodes[i]->text()) {
      b.node_texts[i] = nodes[i]->text();
      b.node_items[nodes[i]]->setText(0, Q(nodes[i]->text()));
    }
  }
  for (size_t i = b.nodes.size(); i < nodes.size(); ++i) AddNodeItem(b, nodes[i]);
  for (ui::TreeNode* node : nodes) {
    QTreeWidgetItem* item = b.node_items[node];
    if (item->isExpanded() != node->expanded) item->setExpanded(node->expanded);
  }
}

QTreeWidgetItem* FormWindow::AddNodeItem(Binding& b, ui::TreeNode* node) {
  QTreeWidgetItem* item = nullptr;
  auto parent = node->parent() ? b.node_items.find(node->parent()) : b.node_items.end();
  if (parent != b.node_items.end()) {
    item = new QTreeWidgetItem(parent->second);
  } else {
    item = new QTreeWidgetItem(As<QTreeWidget>(b.widget));
  }
  item->setText(0, Q(node->text()));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  b.node_items[node] = item;
  b.nodes.push_back(node);
  b.node_texts.push_back(node->text());
  return item;
}

void FormWindow::RebuildTree(Binding& b) {
  auto* tree = As<QTreeWidget>(b.widget);
  const ui::TreeNode* current = nullptr;
  for (auto& [node, item] : b.node_items) {
    if (item == tree->currentItem()) current = node;
  }
  int scroll = tree->verticalScrollBar()->value();
  tree->clear();
  b.nodes.clear();
  b.node_texts.clear();
  b.node_items.clear();
  for (ui::TreeNode* node : static_cast<ui::TreeView*>(b.control)->nodes()) {
    QTreeWidgetItem* item = AddNodeItem(b, node);
    if (node == current) tree->setCurrentItem(item);
  }
  for (ui::TreeNode* node : b.nodes) b.node_items[node]->setExpanded(node->expanded);
  tree->verticalScrollBar()->setValue(scroll);
}

void FormWindow::Start() {
  started_ = true;
  for (auto& b : bindings_) {
    if (b->timer) SyncTimer(*b);
  }
}

void FormWindow::Detach() {
  if (detached_) return;
  detached_ = true;
  for (auto& b : bindings_) {
    if (b->timer) b->timer->stop();
  }
  hide();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (detached_) {
    event->accept();
    return;
  }
  event->ignore();
  std::weak_ptr<int> alive = alive_;
  try {
    form_.CloseBox();
  } catch (const Failure& f) {
    if (!alive.expired()) ReportFailure(ui_, ErrorText(form_.name(), f, 0), f);
  }
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  for (auto& b : bindings_) {
    if (b->control->kind() != ui::ControlKind::kButton) continue;
    auto* button = static_cast<ui::Button*>(b->control);
    if (button->caption() == "Cancel" && button->IsShown() && button->enabled()) {
      As<QPushButton>(b->widget)->click();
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
      Binding* b = it->second;
      Act(*b, [b] { static_cast<ui::CaptionControl*>(b->control)->Click(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qz::desktop
