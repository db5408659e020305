// The "Banned" and "Allowed" pages: the same editor over two lists that
// never touch each other.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace qz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One page's controls.
struct Page {
  const char* name;
  const char* file;
  // The controls are reached through functions because kPages is built before any dialog exists.
  // Lambdas without captures convert to these plain pointers.
  ui::ListBox* (*list)(frmSettings&);
  ui::TextBox* (*text)(frmSettings&);
  ui::Button* (*add)(frmSettings&);
  ui::Button* (*modify)(frmSettings&);
  ui::Button* (*remove)(frmSettings&);
  // The opposite page's list, used to check that an edit here leaves it alone.
  ui::ListBox* (*other_list)(frmSettings&);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Page.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const Page& page, std::ostream* os) { *os << page.name; }

// The button numbers of the two pages interleave (3, 4, 6 against 5, 7, 8), so they can't be
// derived from one another.
const Page kPages[] = {
    {"Banned", "AddBan.Dat", [](frmSettings& d) { return d.lstBanned; },
     [](frmSettings& d) { return d.txtBanned; }, [](frmSettings& d) { return d.Command3; },
     [](frmSettings& d) { return d.Command4; }, [](frmSettings& d) { return d.Command6; },
     [](frmSettings& d) { return d.lstAllowed; }},
    {"Allowed", "AddAllow.Dat", [](frmSettings& d) { return d.lstAllowed; },
     [](frmSettings& d) { return d.txtAllowed; }, [](frmSettings& d) { return d.Command5; },
     [](frmSettings& d) { return d.Command7; }, [](frmSettings& d) { return d.Command8; },
     [](frmSettings& d) { return d.lstBanned; }},
};

class SenderListTest : public SettingsDialogTest, public ::testing::WithParamInterface<Page> {
 protected:
  // GetParam is valid only while a parameterised test is running, so the page is fetched on each
  // use.
  const Page& page() const { return GetParam(); }
  void Type(frmSettings& d, std::string_view text) { page().text(d)->Type(text); }
  std::vector<std::string> Items(frmSettings& d) { return page().list(d)->items(); }
};

TEST_P(SenderListTest, AddReplacesThePlaceholderTrimsAndSelectsTheFirstEntry) {
  Open([&](frmSettings& d) {
    EXPECT_THAT(Items(d), ElementsAre("No Addresses"));
    Type(d, "   ");
    page().add(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("No Addresses"));
    Type(d, "  zed@example.com ");
    page().add(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("zed@example.com"));
    Type(d, "amy@example.com");
    page().add(d)->Click();
    Type(d, "AMY@example.com");
    page().add(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("zed@example.com", "amy@example.com", "AMY@example.com"));
    // After an add the selection returns to the first entry, not the new one, and the text box
    // follows it.
    EXPECT_EQ(page().list(d)->list_index(), 0);
    EXPECT_EQ(page().text(d)->text(), "zed@example.com");
    // Duplicates are refused, blanks around them or not.
    Type(d, " amy@example.com ");
    page().add(d)->Click();
    EXPECT_EQ(Items(d).size(), 3u);
    EXPECT_THAT(page().other_list(d)->items(), ElementsAre("No Addresses"));
  });
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Address already added");
  EXPECT_EQ(ui.boxes[0].title, "Error");
}

// Only the text before the first line break is kept. The data file holds one entry per line after
// a count, so a break inside an entry would put the count and the lines out of step.
TEST_P(SenderListTest, APastedLineBreakNeverBecomesAnEntryOrSplitsOne) {
  Open([&](frmSettings& d) {
    Type(d, "\n");  // would be an empty entry matching every sender
    page().add(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("No Addresses"));
    Type(d, "a@x\nb@x");
    page().add(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("a@x"));
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  EXPECT_THAT(ReadDataFile(page().file), ElementsAre("1", "a@x"));
}

TEST_P(SenderListTest, ModifyReplacesTheSelectedEntryOnlyWithANewText) {
  WriteDataFile(page().file, {"2", "one@x", "two@x"});
  Open([&](frmSettings& d) {
    // No selection since the dialog opened: nothing changes.
    Type(d, "new@x");
    page().modify(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("one@x", "two@x"));

    page().list(d)->ClickItem(1);
    EXPECT_EQ(page().text(d)->text(), "two@x");
    // Retyping the selected entry's own text counts as a duplicate, just like the text of another
    // entry. These three refusals account for the three boxes expected at the end; the blank text
    // and the click without a selection add none.
    for (const char* refused : {"two@x", " two@x ", "one@x"}) {
      Type(d, refused);
      page().modify(d)->Click();
    }
    Type(d, "  ");
    page().modify(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("one@x", "two@x"));

    Type(d, " three@x");
    page().modify(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("one@x", "three@x"));
    // Row 1 was modified, yet row 0 is selected afterwards, as after an add.
    EXPECT_EQ(page().list(d)->list_index(), 0);
    EXPECT_EQ(page().text(d)->text(), "one@x");
  });
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("Address already added", "Address already added",
                                         "Address already added"));
}

// The placeholder is a real row that can be selected, so Modify and Remove have to recognise it.
// Both do nothing here, and without a message.
TEST_P(SenderListTest, ThePlaceholderIsNeverModifiedRemovedOrShownAsText) {
  Open([&](frmSettings& d) {
    page().list(d)->ClickItem(0);
    EXPECT_EQ(page().text(d)->text(), "");
    Type(d, "x@y");
    page().modify(d)->Click();
    page().remove(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("No Addresses"));
  });
  EXPECT_THAT(ui.boxes, IsEmpty());
}

TEST_P(SenderListTest, RemovingTheLastEntryBringsBackThePlaceholderSelected) {
  WriteDataFile(page().file, {"2", "one@x", "two@x"});
  Open([&](frmSettings& d) {
    page().remove(d)->Click();  // nothing selected
    EXPECT_EQ(Items(d).size(), 2u);
    page().list(d)->ClickItem(0);
    page().remove(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("two@x"));
    EXPECT_EQ(page().text(d)->text(), "two@x");
    // No click is needed before this second removal, because the first one already selected the
    // remaining entry.
    page().remove(d)->Click();
    EXPECT_THAT(Items(d), ElementsAre("No Addresses"));
    EXPECT_EQ(page().list(d)->list_index(), 0);
    EXPECT_EQ(page().text(d)->text(), "");
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  // The placeholder exists only on screen; an empty list is saved as a count of 0 and no further
  // lines.
  EXPECT_THAT(ReadDataFile(page().file), ElementsAre("0"));
}

// The page name becomes part of the test name, so it must be unique and use only characters
// GoogleTest accepts there, which excludes blanks.
INSTANTIATE_TEST_SUITE_P(BothPages, SenderListTest, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::testing
