// The General page (options, junk folder, inbox) and the weight sliders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/verdict.h"
#include "platform/number.h"
#include "platform/text.h"
#include "settings_fixture.h"
#include "store/phrase_table.h"

namespace qz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The name is compared without regard to case or surrounding blanks, so "  inbox " is refused too,
// yet the message quotes it exactly as it came. A refusal changes neither the label nor the
// changed flag.
TEST_F(SettingsDialogTest, UseCurrentFolderRefusesAnyFolderNamedInbox) {
  for (const char* name : {"Inbox", "INBOX", "  inbox ", "iNbOx"}) {
    s.CurrentFolderName = name;
    s.CurrentFolderID = "ID-OF-" + std::string(name);
    // The recorded boxes outlive each showing of the dialog, so they are cleared for the count
    // below to cover this name alone.
    ui.boxes.clear();
    Open([&](frmSettings& d) {
      d.Command15->Click();
      EXPECT_FALSE(d.JunkFolderChanged) << name;
      EXPECT_EQ(d.Label41->caption(), "Current Folder Name: Junk Mail") << name;
    });
    ASSERT_EQ(ui.boxes.size(), 1u) << name;
    EXPECT_EQ(ui.boxes[0].text,
              "You cannot select folder '" + std::string(name) + "' as your destination");
    EXPECT_EQ(ui.boxes[0].title, "Quenzil 1.5");
    EXPECT_EQ(ui.boxes[0].buttons, MsgBoxButtons::kOkOnly);
  }
}

// A proposal lives only in the dialog: without a save, nothing is written and the session keeps
// its junk folder. "Inbox Archive" shows that the whole name must match for a refusal, not just
// its beginning.
TEST_F(SettingsDialogTest, UseCurrentFolderProposesAnyOtherFolderUntilSaved) {
  const std::string long_id(40, 'x');
  s.CurrentFolderName = "Inbox Archive";
  s.CurrentFolderID = long_id + "END";
  Open([&](frmSettings& d) {
    d.Command15->Click();
    EXPECT_TRUE(d.JunkFolderChanged);
    EXPECT_EQ(d.Label41->caption(), "Current Folder Name: Inbox Archive");
    // A folder the host does not know shows the end of its identifier.
    EXPECT_EQ(d.Label42->caption(), "Current Folder ID: " + std::string(29, 'x') + "END");
    // A later proposal replaces the first; a folder of the tree shows its
    // place in it.
    s.CurrentFolderName = deleted->name();
    s.CurrentFolderID = deleted->entry_id();
    d.Command15->Click();
    EXPECT_EQ(d.Label41->caption(), "Current Folder Name: Deleted Items");
    EXPECT_EQ(d.Label42->caption(), "Current Folder ID: Personal Folders/Deleted Items");
  });
  EXPECT_THAT(ui.boxes, IsEmpty());
  EXPECT_THAT(Writes(), IsEmpty());
  EXPECT_EQ(s.JunkMailName, "Junk Mail");
}

// Matching is case-sensitive, so "archive" does not select the "Archive" store and the list index
// stays -1. "Archive" itself is selectable although the fixture gives that store no Inbox.
TEST_F(SettingsDialogTest, TheStoredInboxIsSelectedByExactNameAndKeptWhenNoneMatches) {
  struct Case {
    const char* stored;
    int selected;
    std::vector<std::string> writes_after_ok;
  };
  const Case cases[] = {
      {"Archive", 1, {"Settings/DefaultFolderName=Archive"}},
      // No match: saved back unchanged, then the engine falls back to the
      // first store with an Inbox and remembers it.
      {"archive",
       -1,
       {"Settings/DefaultFolderName=archive", "Settings/DefaultFolderName=Personal Folders"}},
      {"Nowhere",
       -1,
       {"Settings/DefaultFolderName=Nowhere", "Settings/DefaultFolderName=Personal Folders"}},
  };
  for (const Case& c : cases) {
    Set("Settings", "DefaultFolderName", c.stored);
    // Set goes through the same store as the dialog, so its own write is dropped before the save
    // is examined.
    ForgetWrites();
    Open([&](frmSettings& d) {
      EXPECT_EQ(d.lstFolders->list_index(), c.selected) << c.stored;
      // The stored text is kept even with no row selected; that is why the save can write it back
      // unchanged.
      EXPECT_EQ(d.SelectedInboxName, c.stored);
      ui.QueueAnswer(MsgBoxResult::kYes);
      d.Command1->Click();
    });
    std::vector<std::string> writes = Writes();
    // The save must make at least 13 writes before the folder name, or this range would run past
    // the end. Adding or removing a weight or option in the dialog changes the number.
    writes.erase(writes.begin(), writes.begin() + 13);  // weights and options
    EXPECT_EQ(writes, c.writes_after_ok) << c.stored;
  }
}

// A click changes only the dialog's own choice. Leaving through Command2 drops it, and the next
// opening starts again from the stored name; only Command1 with a Yes makes it last.
TEST_F(SettingsDialogTest, ClickingAnInboxChoosesItOnlyWhenSaved) {
  Open([&](frmSettings& d) {
    d.lstFolders->ClickItem(1);
    EXPECT_EQ(d.SelectedInboxName, "Archive");
    d.Command2->Click();
  });
  EXPECT_EQ(Get("Settings", "DefaultFolderName"), "Personal Folders");
  Open([&](frmSettings& d) {
    EXPECT_EQ(d.SelectedInboxName, "Personal Folders");
    d.lstFolders->ClickItem(1);
    ui.QueueAnswer(MsgBoxResult::kYes);
    d.Command1->Click();
  });
  EXPECT_EQ(Get("Settings", "DefaultFolderName"), "Archive");
  // Stores count from 1 here while list rows count from 0, so row 1 becomes store 2.
  EXPECT_EQ(s.InboxStoreIndex, 2);
}

// A stored number is rounded to a whole state, so "0.6" shows as 1, and text without a number
// shows as 0. The box accepts 0 to 2; 7 and -1 are reported and leave it at 0. The save writes the
// state shown, so an absent or odd value is replaced by a plain one.
TEST_F(SettingsDialogTest, OptionsShowTheirStoredStateAndAreSavedAsShown) {
  struct Case {
    const char* stored;  // nullptr: absent
    int shown;
    const char* saved;
    bool reported;
  };
  const Case cases[] = {
      {"1", 1, "1", false},   {"0", 0, "0", false},   {nullptr, 0, "0", false},
      {"yes", 0, "0", false}, {"0.6", 1, "1", false}, {"2", 2, "2", false},
      {"7", 0, "0", true},    {"-1", 0, "0", true},
  };
  for (const Case& c : cases) {
    // A fresh store makes the absent case truly absent, with nothing left from the round before.
    // It also loses the fixture's default folder, which is therefore set again.
    settings = OrderRecordingStore();
    Set("Settings", "DefaultFolderName", "Personal Folders");
    if (c.stored != nullptr) Set("Settings", "MoveBanned", c.stored);
    ForgetWrites();
    ui.boxes.clear();
    Open([&](frmSettings& d) {
      EXPECT_EQ(d.Check5->value(), c.shown) << (c.stored ? c.stored : "(absent)");
      ui.QueueAnswer(MsgBoxResult::kYes);
      d.Command1->Click();
    });
    EXPECT_EQ(Get("Settings", "MoveBanned"), c.saved);
    if (c.reported) {
      // The error appears while the dialog opens, ahead of the question asked on saving, so it is
      // the first box.
      EXPECT_EQ(ui.boxes.at(0).text,
                "There was a Settings Error: Invalid property value\r\nNumber: 380\r\nLine: 75");
    } else {
      EXPECT_THAT(ui.BoxTexts(), ElementsAre("Are you sure you want to save your settings?"));
    }
  }
}

// Halves go to the even neighbour: 6.5 gives 6, 7.5 gives 8 and 0.5 gives 0. A leading number
// counts ("3kg" is 3), text without one, including "nan" and "inf", is 0, and the result is held
// within 0 to 10.
TEST_F(SettingsDialogTest, SlidersShowTheWholeStoredWeightWithinTheScaleAndSaveWholeNumbers) {
  struct Case {
    const char* stored;  // nullptr: absent
    int shown;
  };
  // 400 digits are more than a double can hold; such a value must still land on the end of the
  // scale matching its sign.
  const std::string beyond_any_number(400, '9');
  const std::string below_any_number = "-" + beyond_any_number;
  const Case cases[] = {
      {"5", 5},
      {nullptr, 0},
      {"6.5", 6},
      {"7.5", 8},
      {"0.5", 0},
      {"abc", 0},
      {" 4 ", 4},
      {"3kg", 3},
      {"15", 10},
      {"-3", 0},
      {"99999999999999", 10},
      {"100", 10},
      {"1000", 10},
      {"-5", 0},
      {"nan", 0},
      {"inf", 0},
      {"-inf", 0},
      {beyond_any_number.c_str(), 10},
      {below_any_number.c_str(), 0},
  };
  // A message whose one phrase is in the Adult category (id 2): the verdict
  // weighs it with the slider's value, never with the raw stored text.
  host::Ref<host::memory::MemoryFolder> box = host.AddStore("Weights")->AddFolder("Inbox");
  host::memory::MailMessage message;
  message.body = "adult words";
  host::Ref<host::MailItem> mail = box->Deliver(message)->AsMailItem();
  for (const Case& c : cases) {
    settings = OrderRecordingStore();
    if (c.stored != nullptr) Set("Weights", "Adult", c.stored);
    SetPhraseTable(s, {{"adult", 1.0f, 2}});  // the dialog's save below reloads the table
    const float weighed = JudgeMail(s, mail).CategoryScore[2];
    // For "15" the slider shows 10, so the score is 1.0 * (10 * 0.2) * 1.4 = 2.8, where the raw
    // text would give 4.2. The comparison is exact, so regrouping the factors could change the
    // last bit and fail the test.
    EXPECT_EQ(weighed, ToSingle(1.0 * (c.shown * 0.2) * 1.4)) << (c.stored ? c.stored : "(absent)");
    ui.boxes.clear();
    Open([&](frmSettings& d) {
      EXPECT_EQ(d.sldrAdult->value(), c.shown) << (c.stored ? c.stored : "(absent)");
      // No weight is stored for this slider, so it must stay at 0 whatever the Adult one holds.
      EXPECT_EQ(d.sldrGeneral->value(), 0);
      ui.QueueAnswer(MsgBoxResult::kYes);
      d.Command1->Click();
    });
    EXPECT_EQ(Get("Weights", "Adult"), std::to_string(c.shown));
    EXPECT_THAT(ui.BoxTexts(), ElementsAre("Are you sure you want to save your settings?"));
  }
}

}  // namespace
}  // namespace qz::testing
