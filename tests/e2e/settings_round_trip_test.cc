// The Settings dialog reached the way a user reaches it, through the
// toolbar's Settings button, and what its "Ok" changes in the judging of the
// very next mail: a weight, the two sender lists and a custom filter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../addin/connect_fixture.h"
#include "ui/settings/frm_settings.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;

class SettingsRoundTripTest : public ConnectFixture {
 protected:
  SettingsRoundTripTest() {
    // One phrase of "Free Products" (verdict id 4, weighed by "Free"): found
    // once in a body it scores 1.2 * weight * 0.28, junk from weight 9 up.
    WritePhraseFile(data.File(kPhraseFileName), {{"free gift", "1.2", "4"}});
    Start();
  }

  // The mail server delivers one message.
  void Arrive(const MailMessage& m) {
    loop.PostAtYield(2, [this] { host.RaiseNewMail(); });
    inbox->Deliver(m);
  }

  // Opens the dialog with the Settings button and runs `edit` in it as the
  // user; then Ok, answered `answer`.
  void EditInSettings(const std::function<void(frmSettings&)>& edit, MsgBoxResult answer) {
    ui.OnShow("frmSettings", [edit](ui::Form& form) {
      auto& d = static_cast<frmSettings&>(form);
      edit(d);
      d.Command1->Click();
    });
    ui.QueueAnswer(answer);
    ASSERT_TRUE(Click("Settings"));
  }
};

MailMessage Message(std::string subject, std::string body, std::string sender) {
  return {.subject = std::move(subject),
          .body = std::move(body),
          .sender_address = std::move(sender),
          .sender_name = "Someone"};
}

void MakeChanges(frmSettings& d) {
  d.TabStrip1->ClickTab(1);  // "Filter Settings"
  d.sldrFree->set_value(10);
  d.TabStrip1->ClickTab(3);  // "Banned"
  d.txtBanned->Type("boss@work.example");
  d.Command3->Click();
  d.TabStrip1->ClickTab(4);  // "Allowed"
  d.txtAllowed->Type("shop.example");
  d.Command5->Click();
  d.TabStrip1->ClickTab(2);  // "Custom Filters"
  d.txtFilterText->Type("weekend sale");
  d.Combo1->ClickItem(4);  // "Free Products"
  d.Combo2->ClickItem(1);  // "2"
  d.Command10->Click();
}

TEST_F(SettingsRoundTripTest, OkChangesTheVeryNextVerdictAndNoChangesNothing) {
  const std::vector<MailMessage> mail = {
      Message("Hello", "A free gift for you.", "news@offers.example"),
      Message("Agenda", "Monday at nine.", "boss@work.example"),
      Message("Our weekend sale", "Everything must go. A free gift too.", "deals@shop.example"),
      Message("Weekend sale", "Only this weekend sale.", "deals@store.example"),
  };
  for (const MailMessage& m : mail) Arrive(m);
  EXPECT_EQ(junk()->item_count(), 0);

  // Answered No, the dialog stays open; closed, it has changed nothing.
  EditInSettings(MakeChanges, MsgBoxResult::kNo);
  for (const MailMessage& m : mail) Arrive(m);
  EXPECT_EQ(junk()->item_count(), 0);
  EXPECT_EQ(GetWeight(settings, keys::kFree), 5);

  EditInSettings(MakeChanges, MsgBoxResult::kYes);
  for (const MailMessage& m : mail) Arrive(m);
  // The weight makes the phrase count, the ban list catches the boss, the
  // allow list keeps the shop's mail, and the new filter scores at once.
  EXPECT_THAT(Subjects(junk()), ElementsAre("Hello", "Agenda", "Weekend sale"));
  EXPECT_EQ(data.Read(kBanFileName), "1\r\nboss@work.example\r\n");
  EXPECT_EQ(data.Read(kAllowFileName), "1\r\nshop.example\r\n");
  EXPECT_EQ(data.Read(kCustomFilterFileName), "1\r\nweekend sale\r\n5\r\n2\r\n");
  EXPECT_THAT(ui.BoxTexts(), ElementsAre("Are you sure you want to save your settings?",
                                         "Are you sure you want to save your settings?"));
}

}  // namespace
}  // namespace qz::test
