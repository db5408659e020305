// The generic form renderer: widgets built from control models, both
// directions of synchronisation, timers, modal showing and the close box.

#include "desktop/form_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "desktop/qt_ui.h"
#include "platform/failure.h"
#include "qt_app.h"

namespace qz::desktop {
namespace {

using testing::AnswerBox;
using testing::CloseAllModals;
using testing::Pump;
using testing::WhenModalTitled;

// A form with one control of every kind, two option groups and two pages
// behind a tab strip. Every handler counts what it saw.
class SampleForm : public ui::Form {
 public:
  SampleForm() : Form("frmSample") {
    // The geometry test compares the window with this size directly, because RendererTest draws at
    // scale 1.0. At scale 3.0 the 420 by 330 become 1260 by 990.
    caption = "Sample Form";
    width = 420;
    height = 330;
  }

  // These pointers are null until BuildControls has run. The form keeps the controls themselves,
  // and they can still be used after it has unloaded.
  ui::TabStrip* tabs = nullptr;
  ui::Frame* page1 = nullptr;
  ui::Frame* page2 = nullptr;
  ui::Frame* box = nullptr;
  ui::Label* title = nullptr;
  ui::Label* link = nullptr;
  ui::Button* ok = nullptr;
  ui::Button* cancel = nullptr;
  ui::CheckBox* check = nullptr;
  ui::OptionButton* opt_a = nullptr;
  ui::OptionButton* opt_b = nullptr;
  ui::OptionButton* opt_c = nullptr;  // same group name, other container
  ui::TextBox* text = nullptr;
  ui::ComboBox* combo = nullptr;
  ui::ListBox* list = nullptr;
  ui::TreeView* tree = nullptr;
  ui::Slider* slider = nullptr;
  ui::ProgressBar* bar = nullptr;

  // Counters rather than flags, so that a handler run twice for one action is noticed.
  int ok_clicks = 0;
  int cancel_clicks = 0;
  int link_clicks = 0;
  int check_clicks = 0;
  int option_clicks = 0;
  int text_changes = 0;
  int combo_clicks = 0;
  int list_clicks = 0;
  int tab_clicks = 0;
  std::vector<std::string> clicked_nodes;

 protected:
  void BuildControls() override {
    tabs = &Add<ui::TabStrip>("TabStrip1", {5, 5, 410, 280});
    tabs->AddTab("First");
    tabs->AddTab("Second");
    // The tab strip does not switch the pages by itself. This handler does it through the model,
    // so a page that changes on screen proves that the click reached the handler and that the new
    // visibility came back to the widgets.
    tabs->on_click = [this] {
      ++tab_clicks;
      page1->set_visible(tabs->SelectedCaption() == "First");
      page2->set_visible(tabs->SelectedCaption() == "Second");
    };
    page1 = &Add<ui::Frame>("Frame1", {10, 35, 400, 245});
    page1->border = false;
    page2 = &Add<ui::Frame>("Frame2", {10, 35, 400, 245});
    page2->border = false;
    // Matches the first tab being selected at the start. The handler above runs only when a tab is
    // clicked, so it cannot set this first state.
    page2->set_visible(false);

    // The last argument is the frame that holds the control, and positions count from that frame's
    // corner. This label at 5, 5 inside a page at 10, 35 lies at 15, 40 on the form.
    title = &Add<ui::Label>("Label1", {5, 5, 200, 20}, page1);
    // The ampersand has to show as it is. Qt would otherwise be free to take it for a shortcut
    // mark.
    title->set_caption("Title & more");
    link = &Add<ui::Label>("Label2", {210, 5, 150, 20}, page1);
    link->set_caption("- Technical Support");
    link->on_click = [this] { ++link_clicks; };
    check = &Add<ui::CheckBox>("Check1", {5, 30, 200, 20}, page1);
    check->set_caption("Mark as read");
    check->on_click = [this] { ++check_clicks; };
    box = &Add<ui::Frame>("Frame3", {5, 55, 190, 70}, page1);
    box->set_caption("Source");
    opt_a = &Add<ui::OptionButton>("Option1", {10, 20, 170, 20}, box);
    opt_a->set_caption("From File");
    opt_a->group = "source";
    // Set before the handler is attached, so the starting value cannot be counted as a click.
    opt_a->set_value(true);
    opt_a->on_click = [this] { ++option_clicks; };
    opt_b = &Add<ui::OptionButton>("Option2", {10, 42, 170, 20}, box);
    opt_b->set_caption("From Address Book");
    opt_b->group = "source";
    opt_b->on_click = [this] { ++option_clicks; };
    opt_c = &Add<ui::OptionButton>("Option3", {5, 130, 170, 20}, page1);
    opt_c->set_caption("Elsewhere");
    // Shares its group name with the two options in Frame3 but lies on the page itself. Groups are
    // kept apart by container, so this option and Option1 can both be selected.
    opt_c->group = "source";
    opt_c->set_value(true);
    text = &Add<ui::TextBox>("Text1", {210, 30, 180, 22}, page1);
    // Limits what the user types. Text set from code may be longer.
    text->max_length = 5;
    text->on_change = [this] { ++text_changes; };
    combo = &Add<ui::ComboBox>("Combo1", {210, 60, 180, 24}, page1);
    combo->AddItem("General Junkmail");
    combo->AddItem("Casino Ads");
    combo->on_click = [this] { ++combo_clicks; };
    // Neither list has a selection at the start, so the first choice made in a test is a real
    // change.
    list = &Add<ui::ListBox>("List1", {210, 90, 180, 80}, page1);
    list->AddItem("a@example.com");
    list->AddItem("b@example.com");
    list->on_click = [this] { ++list_clicks; };
    slider = &Add<ui::Slider>("Slider1", {5, 160, 190, 30}, page1);
    slider->min = 0;
    slider->max = 10;
    bar = &Add<ui::ProgressBar>("Bar", {5, 200, 385, 16}, page1);

    tree = &Add<ui::TreeView>("TreeView1", {5, 5, 380, 200}, page2);
    // Keys are recorded in the order of the clicks, so a test can check both which node was hit
    // and how often.
    tree->on_node_click = [this](ui::TreeNode& node) { clicked_nodes.push_back(node.key()); };
    // A null parent makes a top-level node. The two nodes after it are given this one as their
    // parent.
    ui::TreeNode& root = tree->Add(nullptr, "1a", "free money");
    tree->Add(&root, "1b", "Category: Make Money");
    tree->Add(&root, "1c", "Weight: 2");

    ok = &Add<ui::Button>("Command1", {250, 295, 80, 26});
    ok->set_caption("Ok");
    ok->on_click = [this] {
      ++ok_clicks;
      Unload();
    };
    cancel = &Add<ui::Button>("Command2", {335, 295, 80, 26});
    cancel->set_caption("Cancel");
    // Only counts and leaves the form loaded, which lets a test tell Escape, which presses Cancel,
    // from the close box, which unloads.
    cancel->on_click = [this] { ++cancel_clicks; };
  }
};

template <typename W>
W* Widget(FormWindow& window, const char* name) {
  // Looks the widget up by its control's name and checks its type. EXPECT is used because ASSERT
  // cannot be used in a function that returns a value. A wrong name or type is recorded as a
  // failure and gives null.
  QWidget* w = window.WidgetOf(name);
  EXPECT_NE(w, nullptr) << name;
  W* typed = qobject_cast<W*>(w);
  EXPECT_NE(typed, nullptr) << name << " is a " << (w ? w->metaObject()->className() : "null");
  return typed;
}

// Types each character as a key press carrying only text, as an input
// method delivers letters that have no key of their own.
void TypeText(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Key code 0 leaves the text as the only content of the event, so the edit has to take the
    // character from there.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

// A form shown modelessly by a Ui, for tests that drive it from outside.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = std::make_unique<QtUi>();
    // At scale 1.0 one unit of the form is one pixel, so the tests can compare geometry without
    // converting. It is set before the form is shown, since the window is built from it.
    ui_->set_scale(1.0);
    ui_->ShowModeless(form_);
    window_ = ui_->WindowOf(form_);
    ASSERT_NE(window_, nullptr);
    // Clicks, focus and isVisible depend on a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  }
  void TearDown() override {
    // Dialogs go first, then the form is unloaded while the Ui that shows it still exists, and the
    // Ui goes last.
    CloseAllModals();
    form_.Unload();
    ui_.reset();
  }

  SampleForm form_;
  std::unique_ptr<QtUi> ui_;
  // Not owned. Once the form has unloaded, the window goes away when events are next handled, so
  // it must not be used after a Pump.
  FormWindow* window_ = nullptr;
};

// A large font on a small screen: the form is drawn smaller rather than
// past the screen's edge.
TEST(FormWindowOnASmallScreen, FitsTheAvailableArea) {
  QtUi ui;
  ui.set_scale(3.0);  // 1260 x 990 at this scale
  SampleForm form;
  ui.ShowModeless(form);
  FormWindow* window = ui.WindowOf(form);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The available geometry leaves out panels and taskbars, so it can be smaller than the screen
  // itself.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_LE(window->width(), area.width());
  EXPECT_LE(window->height(), area.height());
  // Guards against a window that fits only because it shrank to nothing.
  EXPECT_GT(window->width(), 0);
  form.Unload();
}

// QFontInfo describes the font that was actually found, not the one that was asked for, so an
// empty family means that there is none.
TEST(QtFonts, ApplicationHasAFont) {
  // Without a font every glyph draws as a box in the screenshots.
  EXPECT_FALSE(QFontInfo(QApplication::font()).family().isEmpty());
}

TEST_F(RendererTest, BuildsOneWidgetPerControlAtTheFormsGeometry) {
  EXPECT_EQ(window_->windowTitle(), "Sample Form");
  EXPECT_EQ(window_->size(), QSize(420, 330));

  auto* label = Widget<QLabel>(*window_, "Label1");
  EXPECT_EQ(label->text(), "Title & more");
  EXPECT_EQ(label->geometry(), QRect(5, 5, 200, 20));
  // Controls lie inside their frame's widget, at positions relative to it.
  EXPECT_EQ(label->parentWidget(), window_->WidgetOf("Frame1"));
  EXPECT_EQ(window_->WidgetOf("Option1")->parentWidget(), window_->WidgetOf("Frame3"));
  EXPECT_EQ(Widget<QGroupBox>(*window_, "Frame3")->title(), "Source");
  EXPECT_EQ(Widget<QPushButton>(*window_, "Command1")->text(), "Ok");
  EXPECT_EQ(Widget<QCheckBox>(*window_, "Check1")->text(), "Mark as read");
  EXPECT_TRUE(Widget<QRadioButton>(*window_, "Option1")->isChecked());
  // Checked at the same time as Option1 in spite of the common group name, because the two lie in
  // different containers.
  EXPECT_TRUE(Widget<QRadioButton>(*window_, "Option3")->isChecked());
  EXPECT_EQ(Widget<QComboBox>(*window_, "Combo1")->count(), 2);
  EXPECT_EQ(Widget<QListWidget>(*window_, "List1")->item(1)->text(), "b@example.com");
  EXPECT_NE(Widget<QSlider>(*window_, "Slider1"), nullptr);
  EXPECT_NE(Widget<QProgressBar>(*window_, "Bar"), nullptr);
  auto* tabs = Widget<QTabWidget>(*window_, "TabStrip1");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "Second");
  auto* tree = Widget<QTreeWidget>(*window_, "TreeView1");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "free money");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Weight: 2");
  // SampleForm has no control of this name, and an unknown name has to give null rather than some
  // other widget.
  EXPECT_EQ(window_->WidgetOf("Timer1"), nullptr);

  // The hidden page hides what it holds; the shown one shows it.
  EXPECT_TRUE(label->isVisible());
  EXPECT_FALSE(tree->isVisible());
  testing::SaveScreenshot(*window_, "sample_form");
}

TEST_F(RendererTest, UserActionsMakeTheModelCalls) {
  QTest::mouseClick(Widget<QPushButton>(*window_, "Command2"), Qt::LeftButton);
  EXPECT_EQ(form_.cancel_clicks, 1);

  QTest::mouseClick(Widget<QLabel>(*window_, "Label2"), Qt::LeftButton);
  EXPECT_EQ(form_.link_clicks, 1);

  // Two clicks take the model from 0 to 1 and back to 0, and the widget must agree with it at the
  // end.
  auto* check = Widget<QCheckBox>(*window_, "Check1");
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(form_.check->value(), 1);
  EXPECT_EQ(form_.check_clicks, 1);
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(form_.check->value(), 0);
  EXPECT_FALSE(check->isChecked());

  // Selecting B clears A (same frame and group) but not C (another frame).
  auto* b = Widget<QRadioButton>(*window_, "Option2");
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(form_.opt_b->value());
  EXPECT_FALSE(form_.opt_a->value());
  EXPECT_TRUE(form_.opt_c->value());
  EXPECT_FALSE(Widget<QRadioButton>(*window_, "Option1")->isChecked());
  // One click changed two options, but clearing Option1 did not run its handler. Both handlers add
  // to the same counter, so it would be 2 otherwise.
  EXPECT_EQ(form_.option_clicks, 1);
  // Clicking the selected option leaves it selected, as in a group.
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(form_.opt_b->value());
  EXPECT_TRUE(b->isChecked());

  auto* combo = Widget<QComboBox>(*window_, "Combo1");
  // No item is selected yet; the arrow key picks the first, then the next.
  EXPECT_EQ(combo->currentIndex(), -1);
  // From no selection, -1, the first Down gives item 0 and the second item 1. Each of these
  // choices runs the handler once, hence the count of 2.
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(form_.combo->list_index(), 0);
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(form_.combo->list_index(), 1);
  EXPECT_EQ(form_.combo_clicks, 2);

  auto* list = Widget<QListWidget>(*window_, "List1");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(form_.list->list_index(), 1);
  EXPECT_EQ(form_.list_clicks, 1);

  auto* slider = Widget<QSlider>(*window_, "Slider1");
  // The slider starts at 0 and each Right moves it by 1, so two presses give 2. End jumps to the
  // model's maximum of 10, which shows that the range reached the widget.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(form_.slider->value(), 2);
  QTest::keyClick(slider, Qt::Key_End);
  EXPECT_EQ(form_.slider->value(), 10);
}

TEST_F(RendererTest, TypingIsCutToTheTextBoxLimit) {
  auto* edit = Widget<QLineEdit>(*window_, "Text1");
  edit->setFocus();
  // Eight letters are typed and the limit of 5 keeps the first five, in the model and in the
  // widget alike.
  QTest::keyClicks(edit, "abcdefgh");
  EXPECT_EQ(form_.text->text(), "abcde");
  EXPECT_EQ(edit->text(), "abcde");
  // Text set from code may be longer than the limit and shows whole.
  form_.text->set_text("a much longer filter text");
  EXPECT_EQ(edit->text(), "a much longer filter text");
  QTest::keyClick(edit, Qt::Key_End);
  // The limit comes back with the first edit by the user, and it cuts the whole text: Backspace
  // takes one letter off the end, and what remains is cut to its first five characters, "a muc".
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(form_.text->text(), "a muc");
  EXPECT_EQ(edit->text(), "a muc");
  // Non-ASCII counts characters, not bytes.
  edit->clear();
  form_.text->set_text("");
  // Six characters are sent. The five that are kept take 11 bytes in UTF-8, so a limit that
  // counted bytes would have stopped much earlier.
  TypeText(edit, QString::fromUtf8("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC\xC3\xA9"));
  EXPECT_EQ(form_.text->text(), "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC");
}

TEST_F(RendererTest, APastedLineBreakNeverReachesTheTextBox) {
  auto* edit = Widget<QLineEdit>(*window_, "Text1");
  edit->setFocus();
  edit->clear();
  form_.text->set_text("");
  // A paste ends at its first line break, so only "ab" arrives and "cd" is dropped.
  QApplication::clipboard()->setText("ab\ncd");
  edit->paste();
  EXPECT_EQ(form_.text->text(), "ab");
  EXPECT_EQ(edit->text(), "ab");
  // Here the break comes first, so nothing of the paste is left and the text stays as it was. The
  // length limit plays no part: "ab" and "ef" together are four characters.
  QApplication::clipboard()->setText("\r\nef");
  edit->paste();
  EXPECT_EQ(form_.text->text(), "ab");
  EXPECT_EQ(edit->text(), "ab");
}

TEST_F(RendererTest, TabClickRunsTheHandlerAndPagesFollowTheModel) {
  auto* tabs = Widget<QTabWidget>(*window_, "TabStrip1");
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  // The model's selection has to change before the handler runs, because the handler reads
  // SelectedCaption to decide which page to show.
  EXPECT_EQ(form_.tabs->selected(), 1);
  EXPECT_EQ(form_.tab_clicks, 1);
  EXPECT_TRUE(window_->WidgetOf("TreeView1")->isVisible());
  EXPECT_FALSE(window_->WidgetOf("Label1")->isVisible());
  testing::SaveScreenshot(*window_, "sample_form_second_tab");

  // Clicking a node reports it, with its key.
  auto* tree = Widget<QTreeWidget>(*window_, "TreeView1");
  QTreeWidgetItem* root = tree->topLevelItem(0);
  // The tree is on the second page, so its lines can be clicked only after the tab click above has
  // shown that page.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
  ASSERT_EQ(form_.clicked_nodes.size(), 1u);
  EXPECT_EQ(form_.clicked_nodes[0], "1a");
}

TEST_F(RendererTest, ModelChangesShowInTheWidgets) {
  form_.title->set_caption("Renamed");
  EXPECT_EQ(Widget<QLabel>(*window_, "Label1")->text(), "Renamed");
  form_.ok->set_enabled(false);
  EXPECT_FALSE(window_->WidgetOf("Command1")->isEnabled());
  // Disabling the frame disables the option in it, although the option's own setting is not
  // touched. Enabling the frame again therefore brings the option back without another call.
  form_.box->set_enabled(false);
  EXPECT_FALSE(window_->WidgetOf("Option1")->isEnabled());
  form_.box->set_enabled(true);
  EXPECT_TRUE(window_->WidgetOf("Option1")->isEnabled());
  form_.check->set_value(1);
  EXPECT_TRUE(Widget<QCheckBox>(*window_, "Check1")->isChecked());
  // A value of 2 is the third state of the check box, neither on nor off.
  form_.check->set_value(2);
  EXPECT_EQ(Widget<QCheckBox>(*window_, "Check1")->checkState(), Qt::PartiallyChecked);
  form_.slider->set_value(7);
  EXPECT_EQ(Widget<QSlider>(*window_, "Slider1")->value(), 7);
  form_.bar->set_max(20);
  form_.bar->set_value(3);
  EXPECT_EQ(Widget<QProgressBar>(*window_, "Bar")->maximum(), 20);
  EXPECT_EQ(Widget<QProgressBar>(*window_, "Bar")->value(), 3);
  form_.title->set_geometry({20, 25, 100, 18});
  EXPECT_EQ(window_->WidgetOf("Label1")->geometry(), QRect(20, 25, 100, 18));
  form_.title->set_visible(false);
  EXPECT_FALSE(window_->WidgetOf("Label1")->isVisible());
  // A control shows only if its own flag and that of its frame are both set. The label is made
  // visible again while its page is hidden, so it must stay out of sight until the page comes
  // back, and then appear with no further call.
  form_.page1->set_visible(false);
  form_.title->set_visible(true);
  EXPECT_FALSE(window_->WidgetOf("Label1")->isVisible());  // its frame is hidden
  form_.page1->set_visible(true);
  EXPECT_TRUE(window_->WidgetOf("Label1")->isVisible());

  // Selecting from code runs the handler once (the model's own rule), and
  // drawing the selection is no second click.
  form_.list->set_list_index(0);
  EXPECT_EQ(form_.list_clicks, 1);
  EXPECT_EQ(Widget<QListWidget>(*window_, "List1")->currentRow(), 0);
  form_.combo->set_list_index(1);
  EXPECT_EQ(form_.combo_clicks, 1);
  EXPECT_EQ(Widget<QComboBox>(*window_, "Combo1")->currentIndex(), 1);
  // ClickTab acts like the user's click and runs the handler. Moving the widget to the same tab
  // afterwards must not run it a second time.
  form_.tabs->ClickTab(1);
  EXPECT_EQ(form_.tab_clicks, 1);
  EXPECT_EQ(Widget<QTabWidget>(*window_, "TabStrip1")->currentIndex(), 1);
}

TEST_F(RendererTest, ListWidgetFollowsEveryKindOfListEdit) {
  auto* list = Widget<QListWidget>(*window_, "List1");
  auto rows = [list] {
    std::vector<std::string> r;
    for (int i = 0; i < list->count(); ++i) r.push_back(list->item(i)->text().toStdString());
    return r;
  };
  // One step of the edit script. The name is printed when a step fails, since all of them share
  // the same check.
  struct Edit {
    const char* what;
    std::function<void(ui::ListBox&)> apply;
  };
  // Each step works on the result of the one before, so the order matters. The list starts with a
  // and b, then becomes a b c, b c, b, b b and empty. The refill gives x y x z, which is cut to x
  // y z and then to x y. Equal texts next to each other and apart show whether a widget line is
  // matched by place or just by its text.
  const std::vector<Edit> edits = {
      {"append", [](ui::ListBox& l) { l.AddItem("c@example.com"); }},
      {"remove first", [](ui::ListBox& l) { l.RemoveItem(0); }},
      {"remove middle", [](ui::ListBox& l) { l.RemoveItem(1); }},
      {"append same text", [](ui::ListBox& l) { l.AddItem("b@example.com"); }},
      {"clear", [](ui::ListBox& l) { l.Clear(); }},
      {"refill",
       [](ui::ListBox& l) {
         for (const char* s : {"x", "y", "x", "z"}) l.AddItem(s);
       }},
      {"remove duplicate", [](ui::ListBox& l) { l.RemoveItem(2); }},
      {"remove last", [](ui::ListBox& l) { l.RemoveItem(l.ListCount() - 1); }},
  };
  for (const Edit& e : edits) {
    e.apply(*form_.list);
    // Compares the whole list after every step, so a line that goes astray is reported at the edit
    // that caused it.
    EXPECT_EQ(rows(), form_.list->items()) << e.what;
  }
  // Selecting follows the model, including "none".
  form_.list->set_list_index(1);
  // The script leaves two items, so index 1 is the last one, "y".
  EXPECT_EQ(list->currentRow(), 1);
  form_.list->set_list_index(-1);
  EXPECT_EQ(list->currentRow(), -1);
}

TEST_F(RendererTest, TreeWidgetFollowsNodesInCollectionOrder) {
  auto* tree = Widget<QTreeWidget>(*window_, "TreeView1");
  // The new parent is added behind the nodes of the first one, and a child for the first parent
  // follows later. The collection's order therefore differs from the order of the lines on screen.
  ui::TreeNode& second = form_.tree->Add(nullptr, "2a", "casino");
  form_.tree->Add(&second, "2b", "Category: Casino Ads");
  ui::TreeNode* first = form_.tree->Find("1a");
  ASSERT_NE(first, nullptr);
  // A child added to an earlier parent goes under that parent.
  form_.tree->Add(first, "1d", "extra");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "casino");
  // The children are now 1b, 1c and 1d, so the one added last is child 2, even though 2a and 2b
  // came before it in the collection.
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->child(2)->text(0), "extra");

  form_.tree->Find("1b")->set_text("Category: Adult Content");
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Category: Adult Content");
  // Setting this field redraws nothing by itself. The widget takes it up at the next change of a
  // node, even one that sets the same text again.
  second.expanded = true;
  form_.tree->Find("2b")->set_text("Category: Casino Ads");  // any change redraws
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());

  // Removing a parent takes its children with it.
  form_.tree->Remove(*first);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "casino");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
  // Adding a node to the emptied tree shows that nothing is left over from the lines that were
  // removed.
  form_.tree->Clear();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  form_.tree->Add(nullptr, "3a", "again");
  EXPECT_EQ(tree->topLevelItemCount(), 1);
}

TEST_F(RendererTest, CloseBoxAndEscapeGoThroughTheForm) {
  // Escape is the Cancel button; the close box is Form::CloseBox, which
  // unloads the form and so closes the window.
  QTest::keyClick(window_, Qt::Key_Escape);
  // Exactly one call to Cancel, and the form is still loaded. This has to be checked before the
  // close box below unloads it.
  EXPECT_EQ(form_.cancel_clicks, 1);
  EXPECT_TRUE(form_.loaded());
  window_->close();
  EXPECT_FALSE(form_.loaded());
  // The window is not gone at the moment of unloading, so events are handled first. After this
  // window_ must not be used any more.
  Pump(50);
  EXPECT_EQ(ui_->WindowOf(form_), nullptr);
}

TEST_F(RendererTest, WidgetsStopReachingTheControlsOnceTheFormUnloaded) {
  // Fetched while the form is loaded, because the test needs a widget that outlives the connection
  // to its control.
  QPushButton* cancel = Widget<QPushButton>(*window_, "Command2");
  form_.Unload();
  // The window object is still there, as no events have been handled since the unload, but it has
  // already let go of the form.
  EXPECT_TRUE(window_->detached());
  // The click goes out as usual and must end in the widget. Reaching the control would raise the
  // counter to 1.
  cancel->click();
  EXPECT_EQ(form_.cancel_clicks, 0);
  // The controls stay readable and changeable after unloading.
  form_.title->set_caption("after");
}

// A form that runs its timer once and unloads itself, like a progress window.
class TimerForm : public ui::Form {
 public:
  TimerForm() : Form("frmTimer") {
    caption = "Quenzil 1.5";
    width = 300;
    height = 120;
  }
  int fired = 0;
  // Noted inside the handler, because the window is gone by the time ShowModal returns.
  bool shown_when_fired = false;
  // Optional: when it is empty, the timer goes straight on to unload the form.
  std::function<void()> work;
  // Must be set before the form is shown, since the timer handler uses it without a check.
  QtUi* ui = nullptr;

 protected:
  void BuildControls() override {
    auto& label = Add<ui::Label>("lblProcess", {10, 10, 280, 20});
    label.set_caption("Working");
    auto& timer = Add<ui::Timer>("Timer1");
    timer.interval_ms = 20;
    timer.on_timer = [this, &timer] {
      // Switched off first, so that it cannot fire again if work runs an event loop of its own for
      // longer than the 20 ms interval.
      timer.set_enabled(false);
      ++fired;
      FormWindow* w = ui->WindowOf(*this);
      shown_when_fired = w != nullptr && w->isVisible();
      if (work) work();
      // Comes last because it ends the modal loop, and with it the wait in ShowModal.
      Unload();
    };
  }
};

TEST(QtUiModal, TimerFiresOnceAfterShowAndUnloadEndsTheModalLoop) {
  QtUi ui;
  TimerForm form;
  form.ui = &ui;
  // Blocks until the timer handler unloads the form. If the timer never started, the test would
  // hang here instead of failing.
  ui.ShowModal(form);
  EXPECT_EQ(form.fired, 1);
  EXPECT_TRUE(form.shown_when_fired);
  EXPECT_FALSE(form.loaded());
  EXPECT_EQ(ui.WindowOf(form), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtUiModal, MessageBoxesShowExactTextsAndReturnTheAnswer) {
  QtUi ui;
  std::string text;
  std::string title;
  // The answer has to be arranged before the box is opened, because MsgBox returns only once
  // somebody has answered it. The callback copies the texts while the box still exists.
  AnswerBox(QMessageBox::No, [&](const std::string& t, const std::string& ti) {
    text = t;
    title = ti;
  });
  MsgBoxResult r =
      ui.MsgBox("Are You Sure You Want To Cancel Filtering?", MsgBoxButtons::kYesNo, "Warning");
  EXPECT_EQ(r, MsgBoxResult::kNo);
  EXPECT_EQ(text, "Are You Sure You Want To Cancel Filtering?");
  EXPECT_EQ(title, "Warning");

  AnswerBox(QMessageBox::Yes);
  EXPECT_EQ(ui.MsgBox("Sure?", MsgBoxButtons::kYesNo, "Warning"), MsgBoxResult::kYes);

  // CR LF becomes a line break; markup characters stay text; two blanks stay.
  AnswerBox(QMessageBox::Ok, [&](const std::string& t, const std::string& ti) {
    text = t;
    title = ti;
  });
  EXPECT_EQ(ui.MsgBox("There was a X Error: <b>bad</b>\r\nNumber: 5\r\nLine: 0",
                      MsgBoxButtons::kOkOnly, "Quenzil"),
            MsgBoxResult::kOk);
  // The tags come back as plain characters, and each CR LF pair has become a single line feed.
  EXPECT_EQ(text, "There was a X Error: <b>bad</b>\nNumber: 5\nLine: 0");
  EXPECT_EQ(title, "Quenzil");

  // A failure's details go into the box's details, its text stays as it is.
  std::string details;
  // Written out with WhenModal because the details have to be read from the box itself, and
  // AnswerBox passes on only the text and the title.
  testing::WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                     [&](QWidget* w) {
                       auto* box = qobject_cast<QMessageBox*>(w);
                       text = box->text().toStdString();
                       details = box->detailedText().toStdString();
                       box->button(QMessageBox::Ok)->click();
                     });
  ui.FailureBox("There was a BanClick Error: Device I/O error\r\nNumber: 57\r\nLine: 10",
                "/data/AddBan.Dat: the disk is full", "Quenzil");
  EXPECT_EQ(text, "There was a BanClick Error: Device I/O error\nNumber: 57\nLine: 10");
  EXPECT_EQ(details, "/data/AddBan.Dat: the disk is full");

  // Escape on a Yes/No box answers No.
  testing::WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                     [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(ui.MsgBox("Cannot find Inbox folder.  Please add new Inbox, and restart.",
                      MsgBoxButtons::kYesNo, "ERROR"),
            MsgBoxResult::kNo);
  CloseAllModals();
}

TEST(QtUiModal, HandlersRunNestedBoxesAndTheModalReturnsOnUnload) {
  // A modal form whose button asks a question and unloads on Yes: the box
  // runs inside the form's loop, the form's loop inside ShowModal.
  class AskForm : public ui::Form {
   public:
    // The test gives this form its Ui before showing it, and the button's handler relies on that.
    AskForm() : Form("frmAsk") {
      caption = "Ask";
      width = 200;
      height = 80;
    }
    Ui* ui = nullptr;
    int asked = 0;

   protected:
    void BuildControls() override {
      auto& b = Add<ui::Button>("Command1", {10, 10, 100, 26});
      b.set_caption("Close");
      b.on_click = [this] {
        ++asked;
        // MsgBox runs its own loop inside the click handler, so the form may unload only after the
        // box has closed. With No the handler just ends and the form stays open.
        if (ui->MsgBox("Close it?", MsgBoxButtons::kYesNo, "Quenzil 1.5") == MsgBoxResult::kYes)
          Unload();
      };
    }
  };
  QtUi ui;
  AskForm form;
  form.ui = &ui;
  // Waits for the form to be the modal window and then presses its button. The call to click()
  // comes back only after the question has been answered, so the answer must be arranged
  // separately.
  auto click = [] {
    WhenModalTitled("Ask", [](QWidget* w) {
      auto* fw = qobject_cast<FormWindow*>(w);
      ASSERT_NE(fw, nullptr);
      qobject_cast<QPushButton*>(fw->WidgetOf("Command1"))->click();
    });
  };
  // The first question is answered No (the form stays), the second Yes.
  click();
  // The second round is prepared while the first box is still up. It has to wait until that box
  // has closed and the form titled "Ask" is modal again, and only then does it press the button
  // for the question that gets Yes.
  AnswerBox(QMessageBox::No, [click](const std::string&, const std::string&) {
    click();
    AnswerBox(QMessageBox::Yes);
  });
  ui.ShowModal(form);
  // The first question got No and kept the form, the second got Yes and unloaded it. Any other
  // count means that a nested loop ended too early or a click was lost.
  EXPECT_EQ(form.asked, 2);
  EXPECT_FALSE(form.loaded());
  CloseAllModals();
}

TEST(QtUiModal, FormThatUnloadsWhileLoadingIsNeverShown) {
  class Quitter : public ui::Form {
   public:
    Quitter() : Form("frmQuit") {}

   protected:
    void BuildControls() override {}
    // Unloads before there is a window to show. ShowModal has to notice this, or it would wait for
    // the end of a form that has already ended.
    void Form_Load() override { Unload(); }
  };
  QtUi ui;
  Quitter form;
  ui.ShowModal(form);  // returns at once instead of waiting for a window
  EXPECT_FALSE(form.loaded());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtUiModal, FailureInAHandlerIsReportedNotFatal) {
  class Broken : public ui::Form {
   public:
    Broken() : Form("frmBroken") { caption = "Broken"; }

   protected:
    void BuildControls() override {
      auto& b = Add<ui::Button>("Command1", {10, 10, 100, 26});
      b.set_caption("Break");
      // The failure leaves the handler in the middle of a Qt click, so it has to be caught on the
      // way out and turned into a message box.
      b.on_click = [] { Raise(err::kInvalidPropertyValue); };
    }
  };
  QtUi ui;
  Broken form;
  ui.ShowModeless(form);
  std::string text;
  // Arranged first because the click below returns only after the error box has been closed.
  AnswerBox(QMessageBox::Ok, [&](const std::string& t, const std::string&) { text = t; });
  qobject_cast<QPushButton*>(ui.WindowOf(form)->WidgetOf("Command1"))->click();
  // The expected text comes from the same ErrorText function, with the control's name as the place
  // of the error. Its CR LF pairs are then replaced, since the box shows plain line feeds.
  QString expected =
      QString::fromStdString(ErrorText("Command1", Failure(err::kInvalidPropertyValue), 0));
  EXPECT_EQ(text, expected.replace("\r\n", "\n").toStdString());
  // The form is still loaded after the failure, so it can be unloaded in the ordinary way.
  form.Unload();
  CloseAllModals();
}

}  // namespace
}  // namespace qz::desktop
