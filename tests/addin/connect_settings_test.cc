// The Settings button and ShowForm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect_fixture.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SettingsButtonTest : public ConnectFixture {
 protected:
  void SetUp() override { Start(); }

  // Queues a script for the next showing of the dialog that records the
  // form shown and whether the click had returned by then.
  void Record(std::vector<ui::Form*>& shown, bool& returned) {
    ui.OnShow("frmSettings", [&shown, &returned](ui::Form& form) {
      shown.push_back(&form);
      EXPECT_FALSE(returned) << "the dialog shows before the click returns";
      static_cast<ui::Button*>(form.Find("Command2"))->Click();  // Cancel
    });
  }
};

TEST_F(SettingsButtonTest, ButtonShowsTheOneDialogModallyInEveryFolder) {
  std::vector<ui::Form*> shown;
  for (const Ref<MemoryFolder>& folder : {inbox, calendar}) {
    SCOPED_TRACE(folder->name());
    explorer->ShowFolder(folder);
    bool returned = false;
    Record(shown, returned);
    ASSERT_TRUE(Click("Settings")) << "never disabled";
    returned = true;
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown.back()->loaded()) << "closed when the click returns";
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]) << "made on first use and kept";
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmSettings", "frmSettings"));
  EXPECT_THAT(ui.BoxTexts(), IsEmpty());
}

TEST_F(SettingsButtonTest, ShowFormReturnsWithTheDialogOpen) {
  std::vector<ui::Form*> shown;
  ui.OnShow("frmSettings", [&](ui::Form& form) { shown.push_back(&form); });
  connect().ShowForm();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0]->loaded()) << "modeless: still open";
  // While it is open, neither way shows it a second time.
  connect().ShowForm();
  ASSERT_TRUE(Click("Settings"));
  EXPECT_THAT(ui.shown_forms, ElementsAre("frmSettings"));
  // The button opens the same dialog once it is closed.
  shown[0]->Unload();
  ui.OnShow("frmSettings", [&](ui::Form& form) {
    shown.push_back(&form);
    form.Unload();
  });
  ASSERT_TRUE(Click("Settings"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]);
}

TEST_F(SettingsButtonTest, FailureInTheDialogIsReportedByTheButton) {
  ui.OnShow("frmSettings", [](ui::Form& form) {
    form.Unload();
    Raise(err::kHostException);
  });
  ASSERT_TRUE(Click("Settings"));
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("There was a ButtonSettings Error: " +
                                         std::string(DescriptionOf(err::kHostException)) +
                                         "\r\nNumber: -2147352567\r\nLine: 1"));
  EXPECT_EQ(ui.boxes[0].title, "Quenzil");
}

}  // namespace
}  // namespace qz::test
