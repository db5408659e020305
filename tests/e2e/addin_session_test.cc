// A user's week with the add-in in the in-memory host, from the first start
// (the add-in's folder installed from the shipped files) through new mail,
// the Settings dialog, Ban, Allow, Clean Folder and Empty Junk, to the next
// start of the host. Only what the host offers is used: loading, events,
// the mail server, the explorer and clicks on the toolbar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../addin/connect_fixture.h"
#include "ui/settings/frm_settings.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;

class SessionTest : public ConnectFixture {
 protected:
  SessionTest() {
    // First start: the add-in's folder does not exist yet and is made from
    // the shipped data files.
    services.shipped_data_folder = data.folder();
    services.addin_folder = home.folder() + "quenzil/";
    WritePhraseFile(data.File(kPhraseFileName),
                    {{std::string(kJunkPhrase), "3", "8"}, {"replica watches", "3", "8"}});
  }

  // The mail server delivers one message.
  Ref<MemoryItem> Arrive(const MailMessage& m) {
    loop.PostAtYield(2, [this] { host.RaiseNewMail(); });
    return inbox->Deliver(m);
  }

  // The user opens the Settings dialog, ticks the given option boxes, and
  // saves with Ok, confirming.
  void TickInSettings(std::vector<std::string> boxes) {
    ui.OnShow("frmSettings", [boxes](ui::Form& form) {
      for (const std::string& name : boxes) {
        static_cast<ui::CheckBox*>(form.Find(name))->set_value(1);
      }
      static_cast<ui::Button*>(form.Find("Command1"))->Click();
    });
    ui.QueueAnswer(MsgBoxResult::kYes);
    ASSERT_TRUE(Click("Settings"));
  }

  // A data file of the add-in's own folder.
  std::string InstalledFile(std::string_view name) {
    std::ifstream in(DataFilePath(services.addin_folder, name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempFolder home;
};

TEST_F(SessionTest, AWeekOfMail) {
  Start();
  EXPECT_TRUE(std::filesystem::exists(services.addin_folder + "Orvane.Dat"));
  EXPECT_EQ(Setting(keys::kFileLocation), services.addin_folder);

  // Monday: mail arrives; the junk goes.
  Arrive(GoodMessage("Agenda", "boss@work.example"));
  Arrive(JunkMessage("Cheap pills!!", "pills@junk.example"));
  Arrive(GoodMessage("Newsletter", "news@shop.example"));
  Arrive(JunkMessage("Cheap pills from a friend", "friend@friends.example"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("Agenda", "Newsletter"));
  EXPECT_THAT(Subjects(junk()), ElementsAre("Cheap pills!!", "Cheap pills from a friend"));

  // Tuesday: no more questions, banned mail goes to the junk folder, allowed
  // mail comes back, emptied junk goes to Deleted Items.
  TickInSettings({"Check2", "Check3", "Check5", "Check6"});
  EXPECT_EQ(Setting(keys::kShowDialog), "1");
  EXPECT_EQ(Setting(keys::kMoveAllowed), "1");

  // The friend's message is welcome: allowed from the junk folder.
  explorer->ShowFolder(junk());
  EXPECT_EQ(first_button()->caption(), "Empty Junk");
  explorer->Select({junk()->item(2)});
  ASSERT_TRUE(Click("Allow Sender"));
  EXPECT_THAT(Subjects(inbox), ElementsAre("Agenda", "Newsletter", "Cheap pills from a friend"));
  EXPECT_EQ(InstalledFile(kAllowFileName), " 1 \r\nfriend@friends.example\r\n");
  EXPECT_EQ(data.Read(kAllowFileName), "0\r\n") << "the shipped file stays as shipped";

  // The newsletter is not: banned from the Inbox, and its next issue goes
  // straight to the junk folder.
  explorer->ShowFolder(inbox);
  explorer->Select({inbox->item(2)});
  ASSERT_TRUE(Click("Ban Sender"));
  EXPECT_THAT(Subjects(junk()), ElementsAre("Cheap pills!!", "Newsletter"));
  EXPECT_EQ(InstalledFile(kBanFileName), " 1 \r\nnews@shop.example\r\n");
  Arrive(GoodMessage("Newsletter 2", "news@shop.example"));
  Arrive(JunkMessage("Cheap pills again", "friend@friends.example"));
  EXPECT_THAT(Subjects(inbox),
              ElementsAre("Agenda", "Cheap pills from a friend", "Cheap pills again"));
  EXPECT_THAT(Subjects(junk()), ElementsAre("Cheap pills!!", "Newsletter", "Newsletter 2"));

  // Wednesday: old mail in another folder is cleaned on request. The Allow
  // and the Ban also taught the filter those two messages (the allowed one
  // as normal mail, cheap pills and all; the banned one as junk), so the
  // old mail has texts of its own.
  MailMessage hello = GoodMessage("Sent: hello");
  hello.body = "The photos from Sunday are attached.";
  MailMessage forwarded = JunkMessage("Fwd: replica watches");
  forwarded.body = "Replica watches at half the price.";
  sent_items->Deliver(hello);
  sent_items->Deliver(forwarded);
  explorer->ShowFolder(sent_items);
  ASSERT_TRUE(Click("Clean Folder"));
  EXPECT_THAT(Subjects(sent_items), ElementsAre("Sent: hello"));
  EXPECT_EQ(junk()->item_count(), 4);

  // Thursday: the junk folder is emptied into Deleted Items.
  explorer->ShowFolder(junk());
  ui.QueueAnswer(MsgBoxResult::kYes);
  ASSERT_TRUE(Click("Empty Junk"));
  EXPECT_EQ(junk()->item_count(), 0);
  EXPECT_THAT(Subjects(deleted_items),
              ElementsAre("Cheap pills!!", "Newsletter", "Newsletter 2", "Fwd: replica watches"));

  // Friday: the host quits and starts again; the add-in finds everything.
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre("Are you sure you want to save your settings?", "Are You Sure?"));
  Restart();
  EXPECT_EQ(bars().size(), 1u);
  EXPECT_EQ(bars()[0]->controls().size(), 4u);
  EXPECT_EQ(first_button()->caption(), "Empty Junk");
  EXPECT_EQ(inbox->subfolders().size(), 1u);
  Arrive(GoodMessage("Newsletter 3", "news@shop.example"));
  explorer->ShowFolder(junk());
  EXPECT_THAT(Subjects(junk()), ElementsAre("Newsletter 3"));
  // No item was lost on the way: 4 + 2 + 2 + 1 arrived or were made.
  EXPECT_EQ(inbox->item_count() + sent_items->item_count() + junk()->item_count() +
                deleted_items->item_count(),
            9);
}

}  // namespace
}  // namespace qz::test
