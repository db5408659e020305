/*
 * Drives the controls and a small form directly and checks three things after each step: the state
 * they hold, how often their callbacks ran, and the error number of a refused call. Refused calls
 * go through FailureNumber in a lambda, and several tests then read the state again to show that
 * the refusal changed nothing. Callbacks only bump local or form counters, so a count also proves
 * which calls stay silent. Steps within a test build on each other: later indexes and counts
 * depend on every earlier call.
 */
#include "platform/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/form.h"
#include "platform_testing.h"

namespace qz::ui {
namespace {

using qz::testing::FailureNumber;

// Walks the tree by position, which starts at 1 and follows the flat order of the nodes, not their
// nesting.
std::vector<std::string> Keys(const TreeView& tree) {
  std::vector<std::string> keys;
  for (int i = 1; i <= tree.Count(); ++i) keys.push_back(tree.Node(i).key());
  return keys;
}

using Strings = std::vector<std::string>;

// A1 and A2 hang under A but come after B in the flat order, because they were added later. Keys
// are unique across the whole tree: "A1" is refused under B although it belongs to A, and the
// failed call leaves neither a fifth node nor a child of B.
TEST(TreeView, KeepsInsertionOrderAndRefusesDuplicates) {
  TreeView tree("TreeView1");
  TreeNode& a = tree.Add(nullptr, "A", "first");
  TreeNode& b = tree.Add(nullptr, "B", "second");
  tree.Add(&a, "A1", "Category: Casino Ads");
  tree.Add(&a, "A2", "Weight: 5");
  EXPECT_EQ(Keys(tree), (Strings{"A", "B", "A1", "A2"}));
  EXPECT_EQ(FailureNumber([&] { tree.Add(&b, "A1", "again"); }), err::kKeyNotUnique);
  EXPECT_EQ(tree.Count(), 4);
  EXPECT_EQ(b.Children(), 0);

  EXPECT_EQ(a.Child()->key(), "A1");
  EXPECT_EQ(a.Child()->Next()->key(), "A2");
  EXPECT_EQ(a.Child()->Next()->Next(), nullptr);
  EXPECT_EQ(a.Next(), &b);
  EXPECT_EQ(b.Next(), nullptr);
  EXPECT_EQ(tree.Find("A2")->parent(), &a);
  EXPECT_EQ(tree.Find("nope"), nullptr);
  // With four nodes the valid positions are 1 to 4, so 0 and 5 are the nearest ones outside.
  EXPECT_EQ(FailureNumber([&] { tree.Node(0); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { tree.Node(5); }), err::kSubscriptOutOfRange);
}

// The references taken here are read after their nodes leave the tree, so removal has to detach
// nodes without destroying them.
TEST(TreeView, RemoveTakesDescendantsAndKeepsNodesAlive) {
  TreeView tree("TreeView1");
  TreeNode& a = tree.Add(nullptr, "A", "a");
  TreeNode& a1 = tree.Add(&a, "A1", "a1");
  TreeNode& a1x = tree.Add(&a1, "A1x", "a1x");
  TreeNode& b = tree.Add(nullptr, "B", "b");
  tree.Add(&b, "B1", "b1");
  tree.Remove(a);
  EXPECT_EQ(Keys(tree), (Strings{"B", "B1"}));
  EXPECT_FALSE(a.in_tree());
  EXPECT_FALSE(a1x.in_tree());
  EXPECT_EQ(a1x.text(), "a1x");  // still a valid object
  EXPECT_TRUE(b.in_tree());
  // Its keys are free again.
  tree.Add(nullptr, "A", "new a");
  EXPECT_EQ(Keys(tree), (Strings{"B", "B1", "A"}));
  // The key "A" is in the tree again, but on another node. Remove goes by the node itself, so the
  // old one is not found, and a detached node cannot be a parent either.
  EXPECT_EQ(FailureNumber([&] { tree.Remove(a); }), err::kElementNotFound);
  EXPECT_EQ(FailureNumber([&] { tree.Add(&a1, "C", "c"); }), err::kElementNotFound);

  TreeNode& b1 = *tree.Find("B1");
  tree.Remove(b1);
  EXPECT_EQ(b.Children(), 0);
  EXPECT_EQ(b.Child(), nullptr);
  tree.Clear();
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_FALSE(b.in_tree());
}

// Adding, renaming and removing notify once each, which makes three.
TEST(TreeView, ListenersHearEveryChange) {
  TreeView tree("TreeView1");
  int changes = 0;
  tree.AddListener([&](Control&) { ++changes; });
  TreeNode& a = tree.Add(nullptr, "A", "a");
  a.set_text("renamed");
  tree.Remove(a);
  EXPECT_EQ(changes, 3);
}

TEST(ListControl, Selection) {
  ListBox list("lstBanned");
  int clicks = 0;
  list.on_click = [&] { ++clicks; };
  list.AddItem("a@x");
  list.AddItem("b@x");
  list.AddItem("c@x");
  EXPECT_EQ(list.list_index(), -1);
  // Selecting from code runs on_click too. The count stays at 1 through the removals below, so a
  // selection that shifts from 2 to 1, or is lost, is no click.
  list.set_list_index(2);
  EXPECT_EQ(clicks, 1);
  list.RemoveItem(0);  // the selection follows its item
  EXPECT_EQ(list.list_index(), 1);
  EXPECT_EQ(list.List(list.list_index()), "c@x");
  list.RemoveItem(1);  // removing the selected item selects none
  EXPECT_EQ(list.list_index(), -1);
  list.set_list_index(-1);
  EXPECT_EQ(clicks, 1);
  // Only "b@x" is left, at index 0, so 1 is just past the end. A bad selection reports a different
  // error from a bad index given to List or RemoveItem.
  EXPECT_EQ(FailureNumber([&] { list.set_list_index(1); }), err::kInvalidPropertyValue);
  EXPECT_EQ(FailureNumber([&] { list.List(1); }), err::kInvalidProcedureCall);
  EXPECT_EQ(FailureNumber([&] { list.RemoveItem(-1); }), err::kInvalidProcedureCall);
  list.set_list_index(0);
  list.Clear();
  EXPECT_EQ(list.ListCount(), 0);
  EXPECT_EQ(list.list_index(), -1);

  ComboBox combo("cboFolders");
  EXPECT_EQ(combo.text(), "");
  combo.AddItem("Personal Folders");
  combo.set_list_index(0);
  EXPECT_EQ(combo.text(), "Personal Folders");
}

// Values run from 0 to 2. Setting one runs no on_click, while Toggle does: 2 goes to 0, then 0 to
// 1, for two clicks.
TEST(CheckBox, ValueRange) {
  CheckBox box("chkMarkUnread");
  int clicks = 0;
  box.on_click = [&] { ++clicks; };
  box.set_value(2);
  EXPECT_EQ(FailureNumber([&] { box.set_value(3); }), err::kInvalidPropertyValue);
  EXPECT_EQ(FailureNumber([&] { box.set_value(-1); }), err::kInvalidPropertyValue);
  EXPECT_EQ(box.value(), 2);
  EXPECT_EQ(clicks, 0);
  box.Toggle();
  EXPECT_EQ(box.value(), 0);
  box.Toggle();
  EXPECT_EQ(box.value(), 1);
  EXPECT_EQ(clicks, 2);
  box.set_enabled(false);
  box.Toggle();
  EXPECT_EQ(box.value(), 1);
}

// The pointers are null until Load has built the controls, and each later Load assigns them anew.
class OptionsForm : public Form {
 public:
  OptionsForm() : Form("frmOptions") {}
  Frame* frame = nullptr;
  OptionButton *a = nullptr, *b = nullptr, *c = nullptr, *other_group = nullptr,
               *in_frame = nullptr;
  int a_clicks = 0;
  int loads = 0;

 protected:
  void BuildControls() override {
    frame = &Add<Frame>("Frame1");
    a = &Add<OptionButton>("optA");
    b = &Add<OptionButton>("optB");
    c = &Add<OptionButton>("optC");
    other_group = &Add<OptionButton>("optOther");
    // Shares its container with the first three buttons, so only the group name keeps it apart
    // from them.
    other_group->group = "second";
    in_frame = &Add<OptionButton>("optInFrame", {}, frame);
    a->on_click = [this] { ++a_clicks; };
  }
  void Form_Load() override { ++loads; }
};

TEST(OptionButton, GroupsByContainerAndGroupName) {
  OptionsForm form;
  form.Load();
  form.a->Select();
  form.other_group->Select();
  form.in_frame->Select();
  EXPECT_TRUE(form.a->value());
  form.b->Select();
  EXPECT_FALSE(form.a->value());
  EXPECT_TRUE(form.b->value());
  EXPECT_TRUE(form.other_group->value());  // another group
  EXPECT_TRUE(form.in_frame->value());     // another container
  // Unlike a check box, an option button set to true from code runs on_click: one click from
  // Select and one from here make two.
  form.a->set_value(true);
  EXPECT_FALSE(form.b->value());
  EXPECT_EQ(form.a_clicks, 2);
  form.a->set_value(false);
  EXPECT_EQ(form.a_clicks, 2);  // clearing runs nothing
}

TEST(Form, LoadRebuildsControlsAndUnloadOnce) {
  OptionsForm form;
  form.Load();
  form.a->Select();
  Control* first = form.Find("optA");
  ASSERT_NE(first, nullptr);
  int unloads = 0;
  form.on_unload = [&] { ++unloads; };
  form.Unload();
  form.Unload();
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(form.loaded());
  form.Load();
  EXPECT_TRUE(form.loaded());
  EXPECT_EQ(form.loads, 2);
  // Six, not twelve: the second Load replaced the controls of the first.
  EXPECT_EQ(form.controls().size(), 6u);
  EXPECT_FALSE(form.a->value());  // fresh controls
  EXPECT_EQ(form.Find("missing"), nullptr);
}

TEST(Controls, RangesAndVisibility) {
  Slider slider("sldrGeneral");
  slider.set_value(10);
  EXPECT_EQ(FailureNumber([&] { slider.set_value(11); }), err::kInvalidPropertyValue);
  EXPECT_EQ(slider.value(), 10);

  ProgressBar bar("ProgressBar1");
  bar.set_max(5);
  EXPECT_EQ(FailureNumber([&] { bar.set_value(6); }), err::kInvalidPropertyValue);
  bar.set_value(5);
  // Lowering the maximum below the current value pulls the value down from 5 to 3. The minimum
  // must then stay under 3, so an equal one is refused.
  bar.set_max(3);
  EXPECT_EQ(bar.value(), 3);
  EXPECT_EQ(FailureNumber([&] { bar.set_min(3); }), err::kInvalidPropertyValue);

  TabStrip tabs("TabStrip1");
  tabs.AddTab("General");
  tabs.AddTab("Weights");
  int clicks = 0;
  tabs.on_click = [&] { ++clicks; };
  EXPECT_EQ(tabs.SelectedCaption(), "General");
  // Tabs count from 0, so 1 is the second tab and 2 is past the end. The first tab was selected
  // without a click.
  tabs.ClickTab(1);
  EXPECT_EQ(tabs.SelectedCaption(), "Weights");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(FailureNumber([&] { tabs.ClickTab(2); }), err::kSubscriptOutOfRange);

  Frame frame("Frame1");
  Label label("Label1");
  label.set_container(&frame);
  EXPECT_TRUE(label.IsShown());
  frame.set_visible(false);
  // The label keeps its own flag; IsShown also takes the hidden container into account.
  EXPECT_TRUE(label.visible());
  EXPECT_FALSE(label.IsShown());

  TextBox text("txtFilterText");
  int changes = 0;
  text.on_change = [&] { ++changes; };
  text.max_length = 3;
  // The limit counts characters, not bytes: "Grü" is three characters but four bytes in UTF-8.
  text.Type("Grüße");
  EXPECT_EQ(text.text(), "Grü");
  text.set_text("much longer than three");
  text.set_text("much longer than three");
  // One change from Type and one from the first set_text; setting the same text again adds none.
  EXPECT_EQ(changes, 2);

  // A single line: a pasted block keeps its first line, whatever ends it.
  TextBox line("txtBanned");
  for (const char* pasted : {"a@x\nb@x", "a@x\r\nb@x", "a@x\rb@x"}) {
    // Type replaces the whole text, so what the previous round left behind does not show.
    line.Type(pasted);
    EXPECT_EQ(line.text(), "a@x") << pasted;
    line.set_text(std::string("c@x") + pasted);
    EXPECT_EQ(line.text(), "c@xa@x") << pasted;
  }
  line.Type("\n");
  EXPECT_EQ(line.text(), "");

  Button button("cmdOk");
  int pressed = 0;
  button.on_click = [&] { ++pressed; };
  button.set_enabled(false);
  button.Click();
  EXPECT_EQ(pressed, 0);
}

}  // namespace
}  // namespace qz::ui
