/*
 * Property setters store the new value and then call Control::Changed, so listeners read the state
 * as it now is. Where a value is checked, the check comes before any change, so a refused value
 * leaves the control as it was. Click and change handlers run last, after the listeners. An option
 * button also goes through its form to clear its group, and a tree node reports to its TreeView,
 * which keeps the order, ownership and key lookup of nodes in three containers that must agree.
 */
#include "platform/controls.h"

#include <algorithm>
#include <utility>

#include "platform/failure.h"
#include "platform/form.h"
#include "platform/text.h"

namespace qz::ui {

// ---------------------------------------------------------------------------
// Control

void Control::set_geometry(Rect r) {
  geometry_ = r;
  Changed();
}

void Control::set_visible(bool v) {
  visible_ = v;
  Changed();
}

bool Control::IsShown() const {
  // Starts at the control itself and walks outwards, so hiding a frame hides its contents without
  // touching their own flags. The chain of containers must end in null, or the walk never stops.
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::set_enabled(bool e) {
  enabled_ = e;
  Changed();
}

void Control::Changed() {
  // A listener may add another listener; index so that growth is safe.
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i](*this);
}

// ---------------------------------------------------------------------------
// Captions, check boxes, option buttons

void CaptionControl::set_caption(std::string_view c) {
  caption_ = c;
  Changed();
}

void CaptionControl::Click() {
  if (enabled() && on_click) on_click();
}

void CheckBox::set_value(int v) {
  if (v < 0 || v > 2) Raise(err::kInvalidPropertyValue);
  value_ = v;
  Changed();
}

void CheckBox::Toggle() {
  if (!enabled()) return;
  set_value(value_ == 0 ? 1 : 0);
  if (on_click) on_click();
}

void OptionButton::set_value(bool v) {
  value_ = v;
  Changed();
  if (!v) return;
  // The form clears the others with set_value(false), which returns above, so the calls do not
  // recurse. on_click comes after this so that it finds the group settled. form_ is null until a
  // form adopts the button.
  if (form_ != nullptr) form_->OptionSelected(*this);
  if (on_click) on_click();
}

// ---------------------------------------------------------------------------
// Text box

namespace {

// A single line: what comes before the first CR or LF.
std::string_view FirstLine(std::string_view t) { return t.substr(0, t.find_first_of("\r\n")); }

}  // namespace

void TextBox::set_text(std::string_view given) {
  // Without a line break the whole text is kept; "ab\r\ncd" becomes "ab" and "\nab" becomes empty.
  const std::string_view t = FirstLine(given);
  if (t == text_) {
    // The view may show what was cut off; let it show the text again.
    if (t.size() != given.size()) Changed();
    return;
  }
  text_ = t;
  Changed();
  if (on_change) on_change();
}

void TextBox::Type(std::string_view t) {
  if (!enabled()) return;
  t = FirstLine(t);
  // Zero and negative limits both mean no limit; the test also keeps a negative number from
  // becoming a huge size_t.
  if (max_length > 0) {
    set_text(LeftChars(t, static_cast<size_t>(max_length)));
  } else {
    set_text(t);
  }
}

// ---------------------------------------------------------------------------
// Lists

const std::string& ListControl::List(int index) const {
  if (index < 0 || index >= ListCount()) Raise(err::kInvalidProcedureCall);
  return items_[static_cast<size_t>(index)];
}

void ListControl::AddItem(std::string_view text) {
  items_.emplace_back(text);
  Changed();
}

void ListControl::RemoveItem(int index) {
  if (index < 0 || index >= ListCount()) Raise(err::kInvalidProcedureCall);
  items_.erase(items_.begin() + index);
  // With item 2 selected, removing item 0 makes the index 1, still the same text; removing item 3
  // leaves it alone. on_click does not run for either.
  if (index == list_index_) {
    list_index_ = -1;
  } else if (index < list_index_) {
    --list_index_;
  }
  Changed();
}

void ListControl::Clear() {
  items_.clear();
  list_index_ = -1;
  Changed();
}

void ListControl::set_list_index(int index) {
  // In an empty list only -1 passes.
  if (index < -1 || index >= ListCount()) Raise(err::kInvalidPropertyValue);
  list_index_ = index;
  Changed();
  if (index >= 0 && on_click) on_click();
}

std::string ComboBox::text() const {
  // Needs no upper check: RemoveItem and Clear keep the index inside the list.
  int index = list_index();
  return index < 0 ? std::string() : items()[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Slider, progress bar, tab strip

void Slider::set_value(int v) {
  if (v < min || v > max) Raise(err::kInvalidPropertyValue);
  value_ = v;
  Changed();
}

void ProgressBar::set_min(int v) {
  // Compared with the current maximum, so the order of calls matters: to move 0..100 to 200..300,
  // set the maximum first, then the minimum. A value of 0 then becomes 200.
  if (v >= max_) Raise(err::kInvalidPropertyValue);
  min_ = v;
  value_ = std::max(value_, min_);
  Changed();
}

void ProgressBar::set_max(int v) {
  if (v <= min_) Raise(err::kInvalidPropertyValue);
  max_ = v;
  value_ = std::min(value_, max_);
  Changed();
}

void ProgressBar::set_value(int v) {
  if (v < min_ || v > max_) Raise(err::kInvalidPropertyValue);
  value_ = v;
  Changed();
}

void TabStrip::AddTab(std::string_view caption) {
  tabs_.emplace_back(caption);
  Changed();
}

void TabStrip::ClickTab(int index) {
  // Checked before enabled(), so a bad index fails even on a disabled strip.
  if (index < 0 || index >= TabCount()) Raise(err::kSubscriptOutOfRange);
  if (!enabled()) return;
  selected_ = index;
  Changed();
  if (on_click) on_click();
}

// ---------------------------------------------------------------------------
// Tree view

void TreeNode::set_text(std::string_view t) {
  text_ = t;
  if (tree_ != nullptr) tree_->NodeChanged(*this);
}

TreeNode* TreeNode::Child() const { return children_.empty() ? nullptr : children_.front(); }

TreeNode* TreeNode::Next() const {
  // A removed node keeps its parent_ pointer, so without this test it could still return a
  // sibling.
  if (tree_ == nullptr) return nullptr;
  if (parent_ != nullptr) {
    const auto& siblings = parent_->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
  }
  // Top-level nodes are siblings in collection order.
  const auto& nodes = tree_->nodes();
  auto it = std::find(nodes.begin(), nodes.end(), this);
  if (it == nodes.end()) return nullptr;
  // Skips nodes that have a parent: with A, its child A1 and then B in the collection, the node
  // after A is B.
  for (++it; it != nodes.end(); ++it) {
    if ((*it)->parent_ == nullptr) return *it;
  }
  return nullptr;
}

TreeView::~TreeView() = default;

TreeNode& TreeView::Add(TreeNode* parent, std::string_view key, std::string_view text) {
  if (parent != nullptr && parent->tree_ != this) Raise(err::kElementNotFound);
  if (!key.empty() && by_key_.count(std::string(key)) > 0) Raise(err::kKeyNotUnique);
  auto node = std::make_unique<TreeNode>();
  node->key_ = key;
  node->text_ = text;
  node->parent_ = parent;
  node->tree_ = this;
  TreeNode& ref = *node;
  // storage_ owns the node, and its address stays the same when the vector grows, so the other
  // containers can hold plain pointers. Neither Remove nor Clear shrinks storage_, which keeps
  // removed nodes valid.
  storage_.push_back(std::move(node));
  nodes_.push_back(&ref);
  if (parent != nullptr) parent->children_.push_back(&ref);
  if (!key.empty()) by_key_.emplace(ref.key_, &ref);
  Changed();
  return ref;
}

void TreeView::Remove(TreeNode& node) {
  if (node.tree_ != this) Raise(err::kElementNotFound);
  // The node and all its descendants leave the tree together.
  std::vector<TreeNode*> gone{&node};
  // The list grows while it is walked, hence the index: each pass appends one node's children
  // until no descendants are left.
  for (size_t i = 0; i < gone.size(); ++i) {
    for (TreeNode* child : gone[i]->children_) gone.push_back(child);
  }
  if (node.parent_ != nullptr) {
    auto& siblings = node.parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &node));
  }
  for (TreeNode* n : gone) {
    // The null tree_ is the mark by which the erase below picks the nodes to drop, so it must be
    // set first.
    n->tree_ = nullptr;
    if (!n->key_.empty()) by_key_.erase(n->key_);
  }
  nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                              [](const TreeNode* n) { return n->tree_ == nullptr; }),
               nodes_.end());
  Changed();
}

void TreeView::Clear() {
  for (TreeNode* n : nodes_) n->tree_ = nullptr;
  nodes_.clear();
  by_key_.clear();
  Changed();
}

TreeNode& TreeView::Node(int position) const {
  if (position < 1 || position > Count()) Raise(err::kSubscriptOutOfRange);
  return *nodes_[static_cast<size_t>(position - 1)];
}

TreeNode* TreeView::Find(std::string_view key) const {
  if (key.empty()) return nullptr;
  auto it = by_key_.find(std::string(key));
  return it == by_key_.end() ? nullptr : it->second;
}

void TreeView::NodeChanged(TreeNode&) { Changed(); }

}  // namespace qz::ui
