// The shared fixtures that other test folders build on: the environment's
// message loop delivering host events at a later DoEvents, and the
// temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/environment.h"
#include "support/temp_folder.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;

// The road of one delivered message as the add-in sees it: an item-added
// handler that yields until the new-mail event comes. The two events arrive
// in either order, with a gap of some yields between them.
TEST(TestEnvironment, NewMailPostedToTheLoopArrivesInsideAYieldingItemAddHandler) {
  for (bool new_mail_first : {false, true}) {
    SCOPED_TRACE(new_mail_first ? "new mail first" : "item first");
    TestEnvironment env;
    std::vector<std::string> log;
    bool signal = false;
    host::Subscription mail = env.host.application()->NewMail().Subscribe([&] {
      log.push_back("NewMail");
      signal = true;
    });
    host::Subscription add = env.inbox->Items()->ItemAdd().Subscribe([&](Ref<host::Item> item) {
      log.push_back("ItemAdd " + item->AsMailItem()->Subject());
      uint32_t start = env.loop.TickCount();
      while (!signal && env.loop.TickCount() - start <= 1000) env.loop.DoEvents();
      log.push_back(signal ? "judged" : "gave up");
      signal = false;
    });

    if (new_mail_first) {
      env.host.RaiseNewMail();
      AddMail(env.inbox, "hello");
    } else {
      env.loop.PostAtYield(3, [&] { env.host.RaiseNewMail(); });
      AddMail(env.inbox, "hello");
    }
    if (new_mail_first) {
      EXPECT_THAT(log, ElementsAre("NewMail", "ItemAdd hello", "judged"));
    } else {
      EXPECT_THAT(log, ElementsAre("ItemAdd hello", "NewMail", "judged"));
      EXPECT_EQ(env.loop.yields(), 3);
    }

    // No new-mail event at all: the handler gives up after its second.
    log.clear();
    AddMail(env.inbox, "moved in");
    EXPECT_THAT(log, ElementsAre("ItemAdd moved in", "gave up"));
    EXPECT_TRUE(env.loop.idle());
  }
}

TEST(TestEnvironment, ServicesAreBoundToTheEnvironmentsParts) {
  TestEnvironment env;
  EXPECT_EQ(&env.services.settings, &env.settings);
  EXPECT_EQ(&env.services.ui, &env.ui);
  EXPECT_EQ(&env.services.loop, &env.loop);
  EXPECT_EQ(&env.services.components, &env.host.components());
  EXPECT_EQ(env.services.create_application(), env.host.application());
}

TEST(TempFolder, IsNewEmptyAndOwnAndGoesWithEverythingInIt) {
  std::string kept;
  {
    TempFolder a;
    TempFolder b;
    EXPECT_NE(a.path(), b.path());
    ASSERT_TRUE(std::filesystem::is_directory(a.path()));
    EXPECT_TRUE(std::filesystem::is_empty(a.path()));
    EXPECT_EQ(a.folder(), a.path() + "/");
    EXPECT_EQ(a.File("x.dat"), a.path() + "/x.dat");
    std::filesystem::create_directories(a.path() + "/sub/deeper");
    std::ofstream(a.File("sub/deeper/file.txt")) << "data";
    kept = a.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace qz::test
