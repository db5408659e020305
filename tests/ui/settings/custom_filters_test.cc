// The custom filter editor: Add, Modify, Remove, node click and numbering.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace qz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Title of the editor's own notices. A run-time error is shown under the shorter title "Quenzil".
constexpr const char* kNotice = "Quenzil 1.5";

TEST_F(SettingsDialogTest, AddTrimsTheTextAndRefusesEmptyOrExistingTexts) {
  // A filter is written as text, category number and weight. Category numbers start at 1, so "3"
  // is the third category, Adult Content.
  WriteFilters({{"viagra", "3", "2"}});
  Open([&](frmSettings& d) {
    d.TabStrip1->ClickTab(2);
    // The last two arguments are list positions counted from 0: position 3 is the fourth category,
    // Make Money, and position 1 is weight 2.
    AddFilter(d, "   cheap pills  ", 3, 1);
    EXPECT_THAT(Texts(d), ElementsAre("viagra", "Category: Adult Content", "Weight: 2",
                                      "cheap pills", "Category: Make Money", "Weight: 2"));
    // Only the text is cleared after an Add. Category and weight keep the user's choice for the
    // next filter.
    EXPECT_EQ(d.txtFilterText->text(), "");
    EXPECT_EQ(d.Combo1->text(), "Make Money");
    EXPECT_EQ(d.Combo2->text(), "2");

    // Refused: empty, blanks only, any node's text at any level.
    for (const char* text :
         {"", "    ", "viagra", " cheap pills", "Weight: 2", "Category: Adult Content"}) {
      AddFilter(d, text);
    }
    EXPECT_EQ(d.TreeView1->Count(), 6);
    // The comparison is exact: another case is another filter.
    AddFilter(d, "VIAGRA");
    // One accepted filter is three nodes, so the count goes from 6 to 9.
    EXPECT_EQ(d.TreeView1->Count(), 9);
  });
  // Six refused texts give six boxes. Blanks only count as empty because the text is trimmed
  // before it is checked.
  ASSERT_EQ(ui.boxes.size(), 6u);
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("You Must Enter Filter Text", "You Must Enter Filter Text",
                                         "Filter for that criteria already exists",
                                         "Filter for that criteria already exists",
                                         "Filter for that criteria already exists",
                                         "Filter for that criteria already exists"));
  for (const auto& box : ui.boxes) EXPECT_EQ(box.title, kNotice);
}

TEST_F(SettingsDialogTest, TypingIsCutAt45CharactersButAClickShowsALongerFilterWhole) {
  const std::string long_text(60, 'z');
  WriteFilters({{long_text, "1", "1"}});
  Open([&](frmSettings& d) {
    // The limit applies to typing: 50 characters become 45. A click puts the stored text into the
    // box by program, and all 60 characters stay.
    d.txtFilterText->Type(std::string(50, 'y'));
    EXPECT_EQ(d.txtFilterText->text(), std::string(45, 'y'));
    d.TreeView1->ClickNode(d.TreeView1->Node(1));
    EXPECT_EQ(d.txtFilterText->text(), long_text);
  });
}

TEST_F(SettingsDialogTest, ModifyAndRemoveWorkOnlyOnTheFilterLastClicked) {
  WriteFilters({{"first", "1", "1"}, {"second", "2", "2"}});
  Open([&](frmSettings& d) {
    // Loading selects no filter, so Modify and Remove must leave this snapshot as it is even
    // though text has been typed.
    const std::vector<std::string> loaded = Texts(d);
    d.txtFilterText->Type("changed");
    d.Command11->Click();
    d.Command12->Click();
    EXPECT_EQ(Texts(d), loaded);

    // Clicking a filter fills the editor; Modify takes the text as it is.
    d.TreeView1->ClickNode(*d.TreeView1->Find("2a"));
    EXPECT_EQ(d.txtFilterText->text(), "second");
    EXPECT_EQ(d.Combo1->text(), "Casino Ads");
    EXPECT_EQ(d.Combo2->text(), "2");
    // Add would trim this and refuse it as a duplicate of "first". Modify stores it with its
    // blanks, so both filters stand side by side.
    d.txtFilterText->Type(" first ");
    // Position 6 is the seventh category, Personal / Health, and position 2 is weight 3.
    d.Combo1->ClickItem(6);
    d.Combo2->ClickItem(2);
    d.Command11->Click();
    EXPECT_THAT(Texts(d), ElementsAre("first", "Category: General Junkmail", "Weight: 1", " first ",
                                      "Category: Personal / Health", "Weight: 3"));
    // An empty text would occur in every message: refused, nothing changes.
    for (const char* empty : {"", "   "}) {
      d.txtFilterText->Type(empty);
      // Picks another weight along with the empty text. If the refusal came only after the weight
      // was written, the weight node would read 1 instead of 3.
      d.Combo2->ClickItem(0);
      d.Command11->Click();
    }
    EXPECT_EQ(d.TreeView1->Find("2a")->text(), " first ");
    EXPECT_EQ(d.TreeView1->Find("2c")->text(), "Weight: 3");
    // Modify rewrites the three texts in place, so the keys stay as they were.
    EXPECT_THAT(Keys(d), ElementsAre("1a", "1b", "1c", "2a", "2b", "2c"));

    // Takes the filter and both of its child nodes, then empties the editor and drops the
    // selection.
    d.Command12->Click();
    EXPECT_THAT(Keys(d), ElementsAre("1a", "1b", "1c"));
    EXPECT_FALSE(d.FilterSelected);
    EXPECT_EQ(d.txtFilterText->text(), "");
    EXPECT_EQ(d.Combo1->list_index(), 0);
    EXPECT_EQ(d.Combo2->list_index(), 0);
    // Nothing is selected any more.
    d.txtFilterText->Type("again");
    d.Command11->Click();
    d.Command12->Click();
    EXPECT_THAT(Texts(d), ElementsAre("first", "Category: General Junkmail", "Weight: 1"));
  });
  // Both boxes come from the two empty texts. Modify and Remove without a selection are silent.
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("You Must Enter Filter Text", "You Must Enter Filter Text"));
  for (const auto& box : ui.boxes) EXPECT_EQ(box.title, kNotice);
}

TEST_F(SettingsDialogTest, ClickingAFilterSelectsItsCategoryAndWeightWhereTheListsCan) {
  struct Case {
    const char* category;
    const char* weight;
    int category_index;  // Combo1 after the click (it starts at 0)
    int weight_index;    // Combo2 after the click (it starts at 0)
    const char* box;     // nullptr: none
  };
  // Category and weight each select the position one below their number, so "4" and "3" give 3 and
  // 2. Text that is no number counts as 0 and gives -1, no selection. "2.5" gives 1.5, which
  // rounds to 2. Weight "4" would need position 3, which the list lacks, so the click fails after
  // the category was already set.
  const Case cases[] = {
      {"4", "3", 3, 2, nullptr},
      {"5", "2", 4, 1, nullptr},
      {"9", "1", 0, 0, nullptr},   // an unknown category leaves Combo1 as it was
      {"2", "0", 1, -1, nullptr},  // weight 0 or no number selects no weight
      {"2", "much", 1, -1, nullptr},
      {"6", "2.5", 5, 2, nullptr},
      {"3", "4", 2, 0, "TreeView_NodeClick: Invalid property value\r\nNumber: 380\r\nLine: 2"},
  };
  for (const Case& c : cases) {
    WriteFilters({{"text", c.category, c.weight}});
    ui.boxes.clear();
    Open([&](frmSettings& d) {
      // Taken by position, counted from 1, because the key changes: numbering continues each time
      // the same dialog is opened.
      ui::TreeNode& filter = d.TreeView1->Node(1);
      d.TreeView1->ClickNode(filter);
      EXPECT_TRUE(d.FilterSelected);
      EXPECT_EQ(d.Combo1->list_index(), c.category_index) << c.category << "/" << c.weight;
      EXPECT_EQ(d.Combo2->list_index(), c.weight_index) << c.category << "/" << c.weight;
      // A failing click ends before the tree is collapsed and expanded.
      EXPECT_EQ(filter.expanded, c.box == nullptr) << c.weight;
    });
    if (c.box == nullptr) {
      EXPECT_THAT(ui.boxes, IsEmpty()) << c.weight;
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, c.box);
      // A run-time error, so the title is not the one used for notices.
      EXPECT_EQ(ui.boxes[0].title, "Quenzil");
    }
  }
}

TEST_F(SettingsDialogTest, ClickingACategoryOrWeightNodeOnlyExpandsIt) {
  WriteFilters({{"first", "4", "3"}, {"second", "2", "2"}});
  Open([&](frmSettings& d) {
    d.TreeView1->ClickNode(*d.TreeView1->Find("1a"));
    EXPECT_TRUE(d.TreeView1->Find("1a")->expanded);
    // This node belongs to the second filter, yet the editor and the selection stay with the
    // first. Only the expansion moves, since the tree is collapsed before the clicked node is
    // opened.
    d.TreeView1->ClickNode(*d.TreeView1->Find("2b"));
    EXPECT_EQ(d.txtFilterText->text(), "first");
    EXPECT_EQ(d.SelectedFilterNode, d.TreeView1->Find("1a"));
    EXPECT_EQ(d.Combo1->text(), "Make Money");
    EXPECT_FALSE(d.TreeView1->Find("1a")->expanded);
    EXPECT_TRUE(d.TreeView1->Find("2b")->expanded);
  });
}

TEST_F(SettingsDialogTest, ClickingAFilterThatLostItsCategoryOrWeightRemovesIt) {
  Open([&](frmSettings& d) {
    // Left behind by an import that went wrong.
    ui::TreeNode& no_weight = d.TreeView1->Add(nullptr, "50a", "no weight");
    d.TreeView1->Add(&no_weight, "50b", "Category: Casino Ads");
    ui::TreeNode& bare = d.TreeView1->Add(nullptr, "51a", "bare");
    // This filter has a category but no weight. Removing it must take the category node along, or
    // the final count would not be 0.
    d.TreeView1->ClickNode(no_weight);
    EXPECT_FALSE(d.FilterSelected);
    d.TreeView1->ClickNode(bare);
    EXPECT_FALSE(d.FilterSelected);
    EXPECT_EQ(d.TreeView1->Count(), 0);
  });
  const std::string text =
      "There was an error with the filter that you selected.  It will be removed from the list.";
  // One message for each of the two clicks.
  EXPECT_THAT(ui.BoxTexts(), ElementsAre(text, text));
  EXPECT_EQ(ui.boxes[0].title, kNotice);
}

TEST_F(SettingsDialogTest, FilterNumbersContinueAcrossOpenings) {
  WriteFilters({{"a", "1", "1"}, {"b", "1", "1"}, {"c", "1", "1"}});
  Open([&](frmSettings& d) { EXPECT_EQ(Keys(d).back(), "3c"); });
  // The same dialog object is opened again. Its nodes are loaded anew but the counter is kept, so
  // the three filters are now 4 to 6.
  Open([&](frmSettings& d) {
    EXPECT_THAT(Keys(d), ElementsAre("4a", "4b", "4c", "5a", "5b", "5c", "6a", "6b", "6c"));
  });
  EXPECT_EQ(dialog.FilterKeyCounter, 6);
}

TEST_F(SettingsDialogTest, TheFirstAddAfterFiveFiltersGetsNumberSix) {
  WriteFilters(
      {{"a", "1", "1"}, {"b", "1", "1"}, {"c", "1", "1"}, {"d", "1", "1"}, {"e", "1", "1"}});
  Open([&](frmSettings& d) {
    // Five filters make 15 nodes. The number comes from the counter, which gives 6, and not from
    // the node count, which would give 16.
    AddFilter(d, "f");
    const std::vector<std::string> keys = Keys(d);
    EXPECT_THAT(std::vector<std::string>(keys.end() - 3, keys.end()),
                ElementsAre("6a", "6b", "6c"));
  });
}

TEST_F(SettingsDialogTest, AnAddThatMeetsAnImportedNumberJumpsAheadByTen) {
  WriteFilters({{"a", "1", "1"}, {"b", "1", "1"}});
  Open([&](frmSettings& d) {
    // An import numbers its filters from the tree's node count (6 + 1).
    ui::TreeNode& imported = d.TreeView1->Add(nullptr, "7a", "imported");
    d.TreeView1->Add(&imported, "7b", "Category: Casino Ads");
    d.TreeView1->Add(&imported, "7c", "Weight: 1");
    // Each text names the number it should receive. f3 to f6 follow the counter, f17 meets the
    // imported 7 and takes 7 + 10.
    for (const char* text : {"f3", "f4", "f5", "f6", "f17"}) AddFilter(d, text);
    std::vector<std::string> filters;
    for (const std::string& key : Keys(d)) {
      if (key.back() == 'a') filters.push_back(key);
    }
    EXPECT_THAT(filters, ElementsAre("1a", "2a", "7a", "3a", "4a", "5a", "6a", "17a"));
    EXPECT_EQ(d.TreeView1->Find("17a")->text(), "f17");
    EXPECT_EQ(d.TreeView1->Find("17c")->parent(), d.TreeView1->Find("17a"));
    // Eight filters of three nodes each.
    EXPECT_EQ(d.TreeView1->Count(), 24);
  });
  EXPECT_EQ(dialog.FilterKeyCounter, 17);
  EXPECT_THAT(ui.boxes, IsEmpty());
}

TEST_F(SettingsDialogTest, AnAddMeetingATakenCategoryOrWeightKeyLeavesNoHalfFilter) {
  Open([&](frmSettings& d) {
    // Only the weight key of number 1 is taken.
    ui::TreeNode& odd = d.TreeView1->Add(nullptr, "x", "odd");
    d.TreeView1->Add(&odd, "1c", "Category: Casino Ads");
    d.TreeView1->Add(&odd, "y", "Weight: 1");
    // The counter would give 1, and "1a" and "1b" are free, but "1c" is taken. All three nodes
    // must then use 11, with no "1a" or "1b" left behind from the first number.
    AddFilter(d, "new");
    EXPECT_THAT(Keys(d), ElementsAre("x", "1c", "y", "11a", "11b", "11c"));
  });
}

}  // namespace
}  // namespace qz::testing
