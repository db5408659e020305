#ifndef QUENZIL_PLATFORM_CONTROLS_H_
#define QUENZIL_PLATFORM_CONTROLS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Plain models of the standard form controls. A form (form.h) owns its
// controls; a renderer (the Qt program, or none in tests) draws them from
// these models and feeds user actions back through the same calls a test
// makes (Click, set_text, ...). Every property change tells the control's
// listeners, so a renderer can keep its widgets in step.
namespace qz::ui {

class Form;

enum class ControlKind {
  kLabel,
  kButton,
  kCheckBox,
  kOptionButton,
  kTextBox,
  kComboBox,
  kListBox,
  kTreeView,
  kSlider,
  kProgressBar,
  kTimer,
  kTabStrip,
  kFrame,
};

// Position and size in pixels, relative to the container (a frame) or to the
// form when there is none.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class Control {
 public:
  Control(ControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }

  // The frame this control lies in, or null for the form itself.
  Control* container() const { return container_; }
  void set_container(Control* frame) { container_ = frame; }

  const Rect& geometry() const { return geometry_; }
  void set_geometry(Rect r);
  // The control's own flag; a control is shown only when it and every
  // container up to the form are visible (IsShown).
  bool visible() const { return visible_; }
  void set_visible(bool v);
  bool IsShown() const;
  bool enabled() const { return enabled_; }
  void set_enabled(bool e);

  // Called after any property of the control changed.
  using Listener = std::function<void(Control&)>;
  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }

 protected:
  void Changed();

 private:
  ControlKind kind_;
  std::string name_;
  Control* container_ = nullptr;
  Rect geometry_;
  bool visible_ = true;
  bool enabled_ = true;
  std::vector<Listener> listeners_;
};

// A control with a caption and a click handler: label, button, frame.
class CaptionControl : public Control {
 public:
  using Control::Control;
  const std::string& caption() const { return caption_; }
  void set_caption(std::string_view c);
  // The user clicked. Runs on_click when the control is enabled.
  void Click();
  std::function<void()> on_click;

 private:
  std::string caption_;
};

class Label : public CaptionControl {
 public:
  explicit Label(std::string name) : CaptionControl(ControlKind::kLabel, std::move(name)) {}
};

class Button : public CaptionControl {
 public:
  explicit Button(std::string name) : CaptionControl(ControlKind::kButton, std::move(name)) {}
};

// A frame groups controls; `border` false draws none.
class Frame : public CaptionControl {
 public:
  explicit Frame(std::string name) : CaptionControl(ControlKind::kFrame, std::move(name)) {}
  bool border = true;
};

class CheckBox : public CaptionControl {
 public:
  explicit CheckBox(std::string name) : CaptionControl(ControlKind::kCheckBox, std::move(name)) {}
  // 0 clear, 1 ticked (2 greyed). Another value fails with
  // err::kInvalidPropertyValue and leaves the box as it was.
  int value() const { return value_; }
  void set_value(int v);
  // The user clicked: toggles 0/1 (a greyed box becomes 0), then runs
  // on_click. Setting the value from code runs nothing.
  void Toggle();

 private:
  int value_ = 0;
};

// Option buttons with the same container and the same `group` are one group:
// selecting one clears the others.
class OptionButton : public CaptionControl {
 public:
  explicit OptionButton(std::string name)
      : CaptionControl(ControlKind::kOptionButton, std::move(name)) {}
  bool value() const { return value_; }
  // Selecting clears the rest of the group (through the owning form) and
  // runs on_click; clearing runs nothing.
  void set_value(bool v);
  // The user selected this option.
  void Select() { set_value(true); }
  std::string group;

 private:
  friend class Form;
  bool value_ = false;
  Form* form_ = nullptr;
};

class TextBox : public Control {
 public:
  explicit TextBox(std::string name) : Control(ControlKind::kTextBox, std::move(name)) {}
  // A single line: it never holds CR or LF, so no entry or filter typed or
  // pasted into it can reach a data file as two records. Text with a line
  // break (a pasted block) keeps its first line only, what comes before the
  // first CR or LF.
  const std::string& text() const { return text_; }
  // Sets the text from code (any length; its first line).
  void set_text(std::string_view t);
  // The user typed or pasted `t`: its first line, cut to max_length
  // characters when that is not 0.
  void Type(std::string_view t);
  int max_length = 0;
  // Runs after the text changed, by code or by the user (not when it was
  // set to the text it already had).
  std::function<void()> on_change;

 private:
  std::string text_;
};

// A list of text items with at most one selected (-1 none); positions from 0.
class ListControl : public Control {
 public:
  using Control::Control;
  int ListCount() const { return static_cast<int>(items_.size()); }
  // err::kInvalidProcedureCall for a position outside the list.
  const std::string& List(int index) const;
  void AddItem(std::string_view text);
  // err::kInvalidProcedureCall for a position outside the list. Removing the
  // selected item selects none; the selection of a later item follows it.
  void RemoveItem(int index);
  // Removes every item and selects none.
  void Clear();
  const std::vector<std::string>& items() const { return items_; }

  int list_index() const { return list_index_; }
  // Selecting from code behaves as a click (on_click runs); -1 selects none
  // and runs nothing. err::kInvalidPropertyValue outside -1..count-1.
  void set_list_index(int index);
  // The user clicked item `index`.
  void ClickItem(int index) { set_list_index(index); }
  std::function<void()> on_click;

 private:
  std::vector<std::string> items_;
  int list_index_ = -1;
};

class ListBox : public ListControl {
 public:
  explicit ListBox(std::string name) : ListControl(ControlKind::kListBox, std::move(name)) {}
};

// A drop-down list the user cannot type into.
class ComboBox : public ListControl {
 public:
  explicit ComboBox(std::string name) : ListControl(ControlKind::kComboBox, std::move(name)) {}
  // The selected item's text, empty when none.
  std::string text() const;
};

class Slider : public Control {
 public:
  explicit Slider(std::string name) : Control(ControlKind::kSlider, std::move(name)) {}
  int min = 0;
  int max = 10;
  int value() const { return value_; }
  // err::kInvalidPropertyValue outside min..max.
  void set_value(int v);

 private:
  int value_ = 0;
};

class ProgressBar : public Control {
 public:
  explicit ProgressBar(std::string name) : Control(ControlKind::kProgressBar, std::move(name)) {}
  int min() const { return min_; }
  int max() const { return max_; }
  int value() const { return value_; }
  // err::kInvalidPropertyValue unless min < max afterwards; the value is
  // moved into the new range.
  void set_min(int v);
  void set_max(int v);
  // err::kInvalidPropertyValue outside min..max.
  void set_value(int v);

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
};

// Fires on_timer every `interval_ms` while enabled and the form is shown.
// The Ui that shows the form drives it.
class Timer : public Control {
 public:
  explicit Timer(std::string name) : Control(ControlKind::kTimer, std::move(name)) {}
  int interval_ms = 100;
  void Fire() {
    if (enabled() && on_timer) on_timer();
  }
  std::function<void()> on_timer;
};

class TabStrip : public Control {
 public:
  explicit TabStrip(std::string name) : Control(ControlKind::kTabStrip, std::move(name)) {}
  void AddTab(std::string_view caption);
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  const std::string& TabCaption(int index) const { return tabs_.at(index); }
  // Position from 0; a fresh tab strip has its first tab selected.
  int selected() const { return selected_; }
  const std::string& SelectedCaption() const { return tabs_.at(selected_); }
  // The user clicked tab `index`: selects it and runs on_click (nothing
  // when the strip is disabled). err::kSubscriptOutOfRange for no such tab.
  void ClickTab(int index);
  std::function<void()> on_click;

 private:
  std::vector<std::string> tabs_;
  int selected_ = 0;
};

// A tree view with keyed nodes. Nodes keep the order in which they were
// added (the node collection, positions from 1); a duplicate key is refused
// with err::kKeyNotUnique; removing a node removes its descendants.
class TreeNode {
 public:
  const std::string& key() const { return key_; }
  const std::string& text() const { return text_; }
  void set_text(std::string_view t);
  // The parent, or null for a top-level node.
  TreeNode* parent() const { return parent_; }
  // First child, next sibling: null when there is none.
  TreeNode* Child() const;
  TreeNode* Next() const;
  int Children() const { return static_cast<int>(children_.size()); }
  bool expanded = false;
  // False once the node was removed from its tree.
  bool in_tree() const { return tree_ != nullptr; }

 private:
  friend class TreeView;
  std::string key_;
  std::string text_;
  TreeNode* parent_ = nullptr;
  std::vector<TreeNode*> children_;
  class TreeView* tree_ = nullptr;
};

class TreeView : public Control {
 public:
  explicit TreeView(std::string name) : Control(ControlKind::kTreeView, std::move(name)) {}
  ~TreeView() override;

  // Adds a node at the end of the collection: top level when `parent` is
  // null, else as the parent's last child. err::kKeyNotUnique when the key
  // is taken (nothing is added); keys compare exactly, and an empty key
  // means "no key" (any number of nodes may have none). err::kElementNotFound
  // when `parent` is not a node of this tree.
  TreeNode& Add(TreeNode* parent, std::string_view key, std::string_view text);
  // Removes the node and its descendants. Removed nodes stay valid objects
  // (in_tree() false) until the tree is destroyed. err::kElementNotFound for
  // a node that is not in this tree.
  void Remove(TreeNode& node);
  void Clear();
  int Count() const { return static_cast<int>(nodes_.size()); }
  // Position from 1 in the node collection; err::kSubscriptOutOfRange.
  TreeNode& Node(int position) const;
  TreeNode* Find(std::string_view key) const;
  const std::vector<TreeNode*>& nodes() const { return nodes_; }
  void NodeChanged(TreeNode& node);

  // The user clicked `node`.
  void ClickNode(TreeNode& node) {
    if (enabled() && on_node_click) on_node_click(node);
  }
  std::function<void(TreeNode&)> on_node_click;

 private:
  std::vector<TreeNode*> nodes_;  // collection order
  std::vector<std::unique_ptr<TreeNode>> storage_;
  std::unordered_map<std::string, TreeNode*> by_key_;
};

}  // namespace qz::ui

#endif  // QUENZIL_PLATFORM_CONTROLS_H_
