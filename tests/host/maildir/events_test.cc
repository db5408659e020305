// New mail: inotify on the Inbox's new/, one message at a time.
#include <gtest/gtest.h>
#include <poll.h>

#include "maildir_test_util.h"
#include "support/mail_text.h"

namespace qz::host::maildir {
namespace {

using test::MailText;

// Waits (at most a second) until the host's descriptor is readable.
bool WaitForEvents(MaildirHost& host) {
  // poll gives 1 when the descriptor is readable, 0 after 1000 ms and -1 on an error; the last two
  // both count as no events.
  pollfd p{host.event_fd(), POLLIN, 0};
  return poll(&p, 1, 1000) == 1;
}

// The handlers hold this, so a Recorder must stay where it was built and must not be copied or
// moved while subscribed.
struct Recorder {
  explicit Recorder(MaildirFixture& f) {
    new_mail = f.host->application()->NewMail().Subscribe([this] { log.push_back("NewMail"); });
    item_add = f.Inbox()->Items()->ItemAdd().Subscribe([this](Ref<Item> item) {
      log.push_back("ItemAdd " + item->AsMailItem()->Subject());
      // Called after the entry is logged, so whatever the hook causes is logged behind the message
      // that set it off.
      if (during_item_add) during_item_add();
    });
  }
  std::vector<std::string> log;
  std::function<void()> during_item_add;
  Subscription new_mail, item_add;
};

TEST(NewMail, EachDeliveredMessageMovesToCurAndRaisesNewMailThenItemAdd) {
  MaildirFixture f;
  f.host->WatchNewMail(false);
  Recorder r(f);
  Ref<MAPIFolder> inbox = f.Inbox();
  f.host->Deliver(inbox, MailText("one", "1"));
  f.host->Deliver(inbox, MailText("two", "2"));
  f.host->Deliver(inbox, MailText("three", "3"));
  ASSERT_TRUE(WaitForEvents(*f.host));
  // Each handler lets the host process its events, as the add-in's wait
  // does; the next message must not start inside it.
  r.during_item_add = [&] { f.host->ProcessPendingEvents(); };
  // Each message must give its own pair of events; three NewMail entries followed by three ItemAdd
  // entries would fail. All three files were in new/ before this call.
  f.host->ProcessPendingEvents();
  EXPECT_EQ(r.log, (std::vector<std::string>{"NewMail", "ItemAdd one", "NewMail", "ItemAdd two",
                                             "NewMail", "ItemAdd three"}));
  EXPECT_TRUE(Entries(f.root + "/new").empty());
  EXPECT_EQ(Entries(f.root + "/cur").size(), 3u);
  EXPECT_EQ(inbox->Items()->Count(), 3);
  // Going into cur/ is not reading: the message is still unread afterwards.
  EXPECT_TRUE(inbox->Items()->Item(1)->AsMailItem()->UnRead());
}

TEST(NewMail, ALimitedCallTakesThatManyAndLeavesTheRestWaitingInNew) {
  MaildirFixture f;
  f.host->WatchNewMail(false);
  Recorder r(f);
  for (const char* subject : {"one", "two", "three"})
    f.host->Deliver(f.Inbox(), MailText(subject, "x"));
  ASSERT_TRUE(WaitForEvents(*f.host));
  // True means that mail is still waiting. The call below has no limit, takes the other two and
  // returns false; the log grows from 2 entries to 2 + 2 * 2 = 6.
  EXPECT_TRUE(f.host->ProcessPendingEvents(1));
  EXPECT_EQ(r.log, (std::vector<std::string>{"NewMail", "ItemAdd one"}));
  EXPECT_EQ(Entries(f.root + "/new").size(), 2u);
  EXPECT_FALSE(f.host->ProcessPendingEvents());
  EXPECT_EQ(r.log.size(), 6u);
  EXPECT_TRUE(Entries(f.root + "/new").empty());
}

TEST(NewMail, MessagesWrittenStraightIntoNewAreSeenToo) {
  MaildirFixture f;
  f.host->WatchNewMail(false);
  Recorder r(f);
  WriteWhole(f.root + "/new/1700000001.M1P1.other", MailText("direct", "x"));
  ASSERT_TRUE(WaitForEvents(*f.host));
  f.host->ProcessPendingEvents();
  EXPECT_EQ(r.log, (std::vector<std::string>{"NewMail", "ItemAdd direct"}));
  // The host adds the suffix Maildir asks for in cur/, with no flags after the comma since nobody
  // has read the message.
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000001.M1P1.other:2,"});
}

TEST(NewMail, MailWaitingAtTheStartCountsWhenAsked) {
  MaildirFixture f;
  WriteWhole(f.root + "/new/1700000001.M1P1.other", MailText("waiting", "x"));
  f.host->WatchNewMail(true);
  // Subscribing after WatchNewMail(true) misses nothing: the waiting message is announced by
  // ProcessPendingEvents, not by the call that starts the watch.
  Recorder r(f);
  f.host->ProcessPendingEvents();
  EXPECT_EQ(r.log, (std::vector<std::string>{"NewMail", "ItemAdd waiting"}));
  MaildirFixture g;
  WriteWhole(g.root + "/new/1700000001.M1P1.other", MailText("waiting", "x"));
  g.host->WatchNewMail(false);
  Recorder s(g);
  g.host->ProcessPendingEvents();
  EXPECT_TRUE(s.log.empty());
  EXPECT_EQ(Entries(g.root + "/new").size(), 1u);
}

TEST(NewMail, AMessageAnotherClientTookFirstIsStillNewMailAndAnnouncedOnce) {
  MaildirFixture f;
  f.host->WatchNewMail(false);
  Recorder r(f);
  WriteWhole(f.root + "/new/1700000001.M1P1.other", MailText("taken", "x"));
  WriteWhole(f.root + "/new/1700000002.M1P1.other", MailText("gone", "y"));
  // The host must have its notices while both files are still in new/; the rename and the deletion
  // then make those notices out of date before they are processed.
  ASSERT_TRUE(WaitForEvents(*f.host));
  // An IMAP server serving the same Inbox takes one into cur/ first; the
  // other is deleted before anyone reads it.
  ASSERT_EQ(rename((f.root + "/new/1700000001.M1P1.other").c_str(),
                   (f.root + "/cur/1700000001.M1P1.other:2,S").c_str()),
            0);
  unlink((f.root + "/new/1700000002.M1P1.other").c_str());
  f.host->ProcessPendingEvents();
  // The taken message is found although its name now ends in :2,S, and that flag is kept. The
  // deleted one raises neither event, not even NewMail.
  EXPECT_EQ(r.log, (std::vector<std::string>{"NewMail", "ItemAdd taken"}));
  EXPECT_EQ(Entries(f.root + "/cur"), std::vector<std::string>{"1700000001.M1P1.other:2,S"});
  // Reported again (events were lost and new/ is looked through): not twice.
  WriteWhole(f.root + "/new/1700000003.M1P1.other", MailText("third", "z"));
  ASSERT_TRUE(WaitForEvents(*f.host));
  f.host->ProcessPendingEvents();
  // The announced message goes back into new/ under its first name, and WatchNewMail(true) makes
  // the host look there again. The log must stay at four entries, so the host has to remember
  // which names it has announced.
  ASSERT_EQ(rename((f.root + "/cur/1700000003.M1P1.other:2,").c_str(),
                   (f.root + "/new/1700000003.M1P1.other").c_str()),
            0);
  f.host->WatchNewMail(true);
  f.host->ProcessPendingEvents();
  EXPECT_EQ(r.log,
            (std::vector<std::string>{"NewMail", "ItemAdd taken", "NewMail", "ItemAdd third"}));
}

}  // namespace
}  // namespace qz::host::maildir
