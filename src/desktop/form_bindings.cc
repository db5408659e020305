/*
 * Ties each control of a form model to a Qt widget, one binding class per control kind, picked
 * from a table by BindControl. Data runs both ways: Draw copies the model's state into the widget,
 * and Wire connects the widget's signals to actions that call back into the model. Create has to
 * come before Wire and Sync, because Make builds the objects they work on. Where a control holds a
 * list, the binding remembers what it last drew, so that a redraw touches only what changed.
 */
#include "desktop/form_bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
#include <string>
#include <unordered_map>
#include <vector>

namespace qz::desktop {

namespace {

// Takes the length from the view, so the text needs no terminating zero.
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
  // Example: mirror a b c d and now a x d give prefix 1 and suffix 1, so old_mid is 2 and new_mid
  // is 1. Item 1 is renamed to x, item 2 is removed, and nothing is inserted.
  size_t prefix = 0;
  size_t limit = std::min(mirror.size(), now.size());
  while (prefix < limit && mirror[prefix] == now[prefix]) ++prefix;
  size_t suffix = 0;
  // The suffix may use only what the prefix left over. Without that bound, going from "a a" to "a"
  // would count the one remaining item twice and make new_mid wrap below zero.
  while (suffix < limit - prefix &&
         mirror[mirror.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
    ++suffix;
  }
  size_t old_mid = mirror.size() - prefix - suffix;
  size_t new_mid = now.size() - prefix - suffix;
  size_t common = std::min(old_mid, new_mid);
  for (size_t i = 0; i < common; ++i) set_text(static_cast<int>(prefix + i), now[prefix + i]);
  // Removes from the back of the run, so the indexes still to be removed do not shift.
  for (size_t i = old_mid; i > common; --i) remove(static_cast<int>(prefix + i - 1));
  // Inserts from the front, so each new item lands at its final index, just ahead of the common
  // suffix.
  for (size_t i = common; i < new_mid; ++i) insert(static_cast<int>(prefix + i), now[prefix + i]);
  // From here on the mirror stands for the widget's contents; the next call computes its indexes
  // from it, so nothing else may add or remove items in the widget.
  mirror = now;
}

class LabelBinding : public TypedBinding<ui::Label, QLabel> {
 public:
  using TypedBinding::TypedBinding;

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Looked at once, when the widget is made: a handler set on the model later does not change
    // the label's look.
    if (model().on_click) LookLikeALink(*label);
    FilterClicks(label);
    return label;
  }
  void Draw() override {
    QString t = Q(model().caption());
    // Setting a text makes the label lay itself out again, so an unchanged caption is left alone.
    if (view()->text() != t) view()->setText(t);
  }

 private:
  // A label that does something when clicked looks like a link.
  static void LookLikeALink(QLabel& label) {
    QFont f = label.font();
    f.setUnderline(true);
    label.setFont(f);
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    label.setPalette(p);
    label.setCursor(Qt::PointingHandCursor);
  }
};

class ButtonBinding : public TypedBinding<ui::Button, QPushButton> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    On(&QPushButton::clicked, [this] { Act([this] { model().Click(); }); });
  }

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* button = new QPushButton(parent);
    // In a dialog, an auto-default button would be pressed by Enter when it has the focus or comes
    // next after it.
    button->setAutoDefault(false);
    return button;
  }
  void Draw() override { view()->setText(Literal(model().caption())); }
};

// A frame with a border is a group box; one without is a bare QFrame.
class FrameBinding : public TypedBinding<ui::Frame, QWidget> {
 public:
  using TypedBinding::TypedBinding;

 protected:
  QWidget* Make(QWidget* parent) override {
    QWidget* w = nullptr;
    if (model().border) {
      w = new QGroupBox(parent);
    } else {
      auto* bare = new QFrame(parent);
      bare->setFrameShape(QFrame::NoFrame);
      w = bare;
    }
    FilterClicks(w);
    return w;
  }
  void Draw() override {
    // The cast yields null for the bare frame, which has no title to show. Make settles which of
    // the two it is, once.
    if (auto* box = qobject_cast<QGroupBox*>(view())) box->setTitle(Literal(model().caption()));
  }
};

class CheckBoxBinding : public TypedBinding<ui::CheckBox, QCheckBox> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    // Listens to clicked and not to a state change signal, because setCheckState in Draw raises
    // the latter but not the former.
    On(&QCheckBox::clicked, [this] { Act([this] { model().Toggle(); }); });
  }

 protected:
  QWidget* Make(QWidget* parent) override { return new QCheckBox(parent); }
  void Draw() override {
    const int value = model().value();
    view()->setText(Literal(model().caption()));
    // Only a model value of 2 turns the third state on; nothing here turns it off again.
    if (value == 2) view()->setTristate(true);
    view()->setCheckState(value == 1   ? Qt::Checked
                          : value == 2 ? Qt::PartiallyChecked
                                       : Qt::Unchecked);
  }
};

class OptionButtonBinding : public TypedBinding<ui::OptionButton, QRadioButton> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    On(&QRadioButton::clicked, [this] { Act([this] { model().Select(); }); });
  }

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* radio = new QRadioButton(parent);
    // The model keeps its groups (container and group name) exclusive.
    radio->setAutoExclusive(false);
    return radio;
  }
  void Draw() override {
    view()->setText(Literal(model().caption()));
    // Works for clearing a button as well, since Make turned auto-exclusion off; Qt refuses to
    // uncheck the checked button of an exclusive group.
    view()->setChecked(model().value());
  }
};

class TextBoxBinding : public TypedBinding<ui::TextBox, QLineEdit> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    // textEdited comes from the user's typing alone. textChanged would also report the setText
    // call in Draw.
    On(&QLineEdit::textEdited,
       [this](const QString& t) { Act([this, t] { model().Type(U(t)); }); });
  }

 protected:
  QWidget* Make(QWidget* parent) override { return new QLineEdit(parent); }
  // The cursor stays where it was, as far as the new text reaches.
  void Draw() override {
    QString t = Q(model().text());
    // An equal text is not set again, because setText would drop the selection and the undo
    // history while the user types.
    if (view()->text() == t) return;
    int cursor = view()->cursorPosition();
    view()->setText(t);
    // With the cursor at 5 and a new text of 3 characters, it ends up at 3.
    view()->setCursorPosition(std::min(cursor, static_cast<int>(t.size())));
  }
};

class ComboBoxBinding : public TypedBinding<ui::ComboBox, QComboBox> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    // activated reports a choice by the user, even of the item already shown, and stays silent
    // when Draw sets the index.
    On(&QComboBox::activated,
       [this](int index) { Act([this, index] { model().ClickItem(index); }); });
  }

 protected:
  QWidget* Make(QWidget* parent) override { return new QComboBox(parent); }
  void Draw() override {
    QComboBox* combo = view();
    SyncStrings(
        items_, model().items(),
        [combo](int i, const std::string& s) { combo->insertItem(i, Q(s)); },
        [combo](int i) { combo->removeItem(i); },
        [combo](int i, const std::string& s) { combo->setItemText(i, Q(s)); });
    // Comes after the items are in step, as the index counts in the new list. Qt also moves the
    // index by itself, for instance to 0 when an item enters an empty box, and this puts the
    // model's value back, -1 included.
    if (combo->currentIndex() != model().list_index()) combo->setCurrentIndex(model().list_index());
  }

 private:
  std::vector<std::string> items_;  // what the widget shows now
};

class ListBoxBinding : public TypedBinding<ui::ListBox, QListWidget> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    On(&QListWidget::currentRowChanged, [this](int row) {
      // Row -1 means that no row is current, for instance after the list was emptied, and is not a
      // click.
      if (row >= 0) Act([this, row] { model().ClickItem(row); });
    });
  }

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    return list;
  }
  void Draw() override {
    QListWidget* list = view();
    // takeItem hands the item over to the caller, so the removal step has to delete it.
    SyncStrings(
        items_, model().items(), [list](int i, const std::string& s) { list->insertItem(i, Q(s)); },
        [list](int i) { delete list->takeItem(i); },
        [list](int i, const std::string& s) { list->item(i)->setText(Q(s)); });
    if (list->currentRow() == model().list_index()) return;
    list->setCurrentRow(model().list_index());
    // Having no current row does not by itself take the highlight off a selected one.
    if (model().list_index() < 0) list->clearSelection();
  }

 private:
  std::vector<std::string> items_;  // what the widget shows now
};

// The tree's nodes keep their widget items while the model only appends
// nodes or renames them; anything else rebuilds the tree, keeping the
// current node and the scroll position.
class TreeViewBinding : public TypedBinding<ui::TreeView, QTreeWidget> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override;

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setUniformRowHeights(true);
    return tree;
  }
  void Draw() override;

 private:
  // The item's data holds the node's address as an integer. It owns nothing, so the result may be
  // used only while the node lives.
  static ui::TreeNode* NodeOf(QTreeWidgetItem* item) {
    return reinterpret_cast<ui::TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
  }
  void Click(QTreeWidgetItem* item);
  void Expand(QTreeWidgetItem* item, bool expanded);
  void Rename();
  void Rebuild();
  QTreeWidgetItem* AddNodeItem(ui::TreeNode* node);

  // What the widget shows now: the nodes in collection order, their texts
  // and their items.
  std::vector<ui::TreeNode*> nodes_;
  std::vector<std::string> node_texts_;
  std::unordered_map<const ui::TreeNode*, QTreeWidgetItem*> node_items_;
};

void TreeViewBinding::Wire() {
  On(&QTreeWidget::itemClicked, [this](QTreeWidgetItem* item, int) { Click(item); });
  // The keyboard moves the current node too; a mouse press does as well,
  // but its click follows on release.
  On(&QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    // Skipping changes made with a button held keeps one mouse click from reaching the model
    // twice.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) Click(item);
  });
  On(&QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) { Expand(item, true); });
  On(&QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* item) { Expand(item, false); });
}

void TreeViewBinding::Click(QTreeWidgetItem* item) {
  // The item is null when the tree loses its current item, as it does when cleared.
  ui::TreeNode* node = item ? NodeOf(item) : nullptr;
  if (!node) return;
  Act([this, node] {
    // Asked when the action runs and not when it is set up, so a node taken out of the tree by
    // then is not clicked.
    if (node->in_tree()) model().ClickNode(*node);
  });
}

void TreeViewBinding::Expand(QTreeWidgetItem* item, bool expanded) {
  // setExpanded in Draw and Rebuild raises the same signals as the user does; only the user's
  // changes may be written back to the model.
  if (Drawing()) return;
  if (ui::TreeNode* n = NodeOf(item)) n->expanded = expanded;
}

void TreeViewBinding::Draw() {
  const std::vector<ui::TreeNode*>& nodes = model().nodes();
  // The size test must come first, since std::equal reads as many entries of the model as nodes_
  // has. Showing A B, a model of A B C counts as appended, while A C or just A does not. Only
  // addresses are compared, so nodes the model has dropped are not touched.
  bool appended =
      nodes.size() >= nodes_.size() && std::equal(nodes_.begin(), nodes_.end(), nodes.begin());
  if (!appended) {
    Rebuild();
    return;
  }
  // Reads the texts through nodes_, which is sound only because the test above found each of those
  // nodes still in the model.
  Rename();
  for (size_t i = nodes_.size(); i < nodes.size(); ++i) AddNodeItem(nodes[i]);
  // Goes over the old nodes too, since the model may have changed their expansion since the last
  // draw.
  for (ui::TreeNode* node : nodes) {
    QTreeWidgetItem* item = node_items_[node];
    if (item->isExpanded() != node->expanded) item->setExpanded(node->expanded);
  }
}

void TreeViewBinding::Rename() {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (node_texts_[i] != nodes_[i]->text()) {
      node_texts_[i] = nodes_[i]->text();
      node_items_[nodes_[i]]->setText(0, Q(nodes_[i]->text()));
    }
  }
}

QTreeWidgetItem* TreeViewBinding::AddNodeItem(ui::TreeNode* node) {
  QTreeWidgetItem* item = nullptr;
  // A parent is found only if its item was added before, so parents have to precede their children
  // in the collection. A node whose parent has no item yet is put at the top level.
  auto parent = node->parent() ? node_items_.find(node->parent()) : node_items_.end();
  if (parent != node_items_.end()) {
    item = new QTreeWidgetItem(parent->second);
  } else {
    item = new QTreeWidgetItem(view());
  }
  item->setText(0, Q(node->text()));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  node_items_[node] = item;
  nodes_.push_back(node);
  node_texts_.push_back(node->text());
  return item;
}

// Clearing the tree deletes its items, so the current node and scroll position are read first. The
// current node is kept as an address and merely compared with the new nodes; if it is gone, none
// is restored.
void TreeViewBinding::Rebuild() {
  QTreeWidget* tree = view();
  const ui::TreeNode* current = nullptr;
  for (auto& [node, item] : node_items_) {
    if (item == tree->currentItem()) current = node;
  }
  int scroll = tree->verticalScrollBar()->value();
  tree->clear();
  nodes_.clear();
  node_texts_.clear();
  node_items_.clear();
  for (ui::TreeNode* node : model().nodes()) {
    QTreeWidgetItem* item = AddNodeItem(node);
    if (node == current) tree->setCurrentItem(item);
  }
  // Expansion waits until all items exist, and the scroll position comes last because the scroll
  // bar's range depends on the expanded rows.
  for (ui::TreeNode* node : nodes_) node_items_[node]->setExpanded(node->expanded);
  tree->verticalScrollBar()->setValue(scroll);
}

class SliderBinding : public TypedBinding<ui::Slider, QSlider> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    // valueChanged covers keys, wheel and dragging alike; sliderMoved would report dragging only.
    On(&QSlider::valueChanged, [this](int v) { Act([this, v] { model().set_value(v); }); });
  }

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(1);
    return slider;
  }
  void Draw() override {
    // The range goes first because setValue clamps to the range in force: with 0 to 10 still set,
    // a value of 15 meant for 0 to 20 would become 10.
    view()->setRange(model().min, model().max);
    view()->setValue(model().value());
  }
};

class ProgressBarBinding : public TypedBinding<ui::ProgressBar, QProgressBar> {
 public:
  using TypedBinding::TypedBinding;

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    return bar;
  }
  void Draw() override {
    // A maximum below the minimum is raised to it, so 5 to 3 is drawn as 5 to 5. The range
    // precedes the value, as a progress bar ignores values outside its range.
    view()->setRange(model().min(), std::max(model().min(), model().max()));
    view()->setValue(model().value());
  }
};

class TabStripBinding : public TypedBinding<ui::TabStrip, QTabWidget> {
 public:
  using TypedBinding::TypedBinding;
  void Wire() override {
    On(&QTabWidget::currentChanged, [this](int index) {
      // The index is -1 when the last tab has gone, which is no click.
      if (index >= 0) Act([this, index] { model().ClickTab(index); });
    });
  }

 protected:
  QWidget* Make(QWidget* parent) override {
    auto* tabs = new QTabWidget(parent);
    tabs->setFocusPolicy(Qt::TabFocus);
    // Every tab stays in sight: a strip as wide as the form holds its
    // captions without scroll arrows, with a little less padding if needed.
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->tabBar()->setElideMode(Qt::ElideNone);
    tabs->setStyleSheet("QTabBar::tab { padding: 4px 7px; }");
    return tabs;
  }
  void Draw() override;

 private:
  std::vector<std::string> captions_;  // what the widget shows now
};

// The pages are empty widgets that serve only to give the strip its tabs.
void TabStripBinding::Draw() {
  QTabWidget* tabs = view();
  std::vector<std::string> captions;
  for (int i = 0; i < model().TabCount(); ++i) captions.push_back(model().TabCaption(i));
  SyncStrings(
      captions_, captions,
      [tabs](int i, const std::string& s) { tabs->insertTab(i, new QWidget, Literal(s)); },
      [tabs](int i) {
        // removeTab does not delete the page, and afterwards index i belongs to the next one, so
        // the pointer is fetched beforehand.
        QWidget* page = tabs->widget(i);
        tabs->removeTab(i);
        delete page;
      },
      [tabs](int i, const std::string& s) { tabs->setTabText(i, Literal(s)); });
  if (model().TabCount() > 0 && tabs->currentIndex() != model().selected())
    tabs->setCurrentIndex(model().selected());
}

// A timer draws nothing: its QTimer runs while the model's timer is enabled
// and the window started.
class TimerBinding : public TypedBinding<ui::Timer, QWidget> {
 public:
  using TypedBinding::TypedBinding;
  // The signal comes from timer_, which Make creates, as this binding has no widget of its own.
  void Wire() override {
    QObject::connect(timer_, &QTimer::timeout, &window_,
                     [this] { Act([this] { model().Fire(); }); });
  }
  // Replaces the base version entirely, since that one uses widget_, which is null here.
  void Sync() override {
    if (!Running() || !model().enabled()) {
      if (timer_->isActive()) timer_->stop();
      return;
    }
    int interval = std::max(0, model().interval_ms);
    // Starting a running timer begins its wait anew. If each sync did so, a 1000 ms timer synced
    // every 300 ms would never fire; only a changed interval restarts it.
    if (!timer_->isActive() || timer_->interval() != interval) timer_->start(interval);
  }

 protected:
  QWidget* Make(QWidget*) override {
    // The window is the timer's parent and so deletes it.
    timer_ = new QTimer(&window_);
    return nullptr;
  }

 private:
  QTimer* timer_ = nullptr;
};

// Gives the constructors of all binding classes one common signature, so that the table can hold
// them as plain function pointers.
template <typename B>
std::unique_ptr<ControlBinding> Bind(FormWindow& window, ui::Control& control) {
  return std::make_unique<B>(window, control);
}

using Binder = std::unique_ptr<ControlBinding> (*)(FormWindow&, ui::Control&);

// One binding per control kind.
const std::unordered_map<ui::ControlKind, Binder> kBinders = {
    {ui::ControlKind::kLabel, Bind<LabelBinding>},
    {ui::ControlKind::kButton, Bind<ButtonBinding>},
    {ui::ControlKind::kFrame, Bind<FrameBinding>},
    {ui::ControlKind::kCheckBox, Bind<CheckBoxBinding>},
    {ui::ControlKind::kOptionButton, Bind<OptionButtonBinding>},
    {ui::ControlKind::kTextBox, Bind<TextBoxBinding>},
    {ui::ControlKind::kComboBox, Bind<ComboBoxBinding>},
    {ui::ControlKind::kListBox, Bind<ListBoxBinding>},
    {ui::ControlKind::kTreeView, Bind<TreeViewBinding>},
    {ui::ControlKind::kSlider, Bind<SliderBinding>},
    {ui::ControlKind::kProgressBar, Bind<ProgressBarBinding>},
    {ui::ControlKind::kTabStrip, Bind<TabStripBinding>},
    {ui::ControlKind::kTimer, Bind<TimerBinding>},
};

}  // namespace

void ControlBinding::Create(QWidget* parent) {
  // Make may return null, as the timer's does; such a binding has to bring its own Sync.
  widget_ = Make(parent);
  if (widget_) widget_->setObjectName(Q(control_.name()));
}

void ControlBinding::Sync() {
  QRect r = window_.Scaled(control_.geometry());
  if (widget_->geometry() != r) widget_->setGeometry(r);
  // The widget's own flags, not what its frames make of them.
  if (widget_->testAttribute(Qt::WA_Disabled) == control_.enabled())
    widget_->setEnabled(control_.enabled());
  // The two calls have opposite meanings, so equal results mean that widget and model disagree.
  // isHidden is asked because isVisible is also false while a parent is hidden.
  if (widget_->isHidden() == control_.visible()) widget_->setVisible(control_.visible());
  Draw();
}

std::unique_ptr<ControlBinding> BindControl(FormWindow& window, ui::Control& control) {
  // at() throws std::out_of_range for a kind without an entry, so a new control kind needs a line
  // in kBinders.
  return kBinders.at(control.kind())(window, control);
}

}  // namespace qz::desktop
