/*
 * Checks the score CheckSender gives a mail's sender: 1000 when a banned entry matches, -1000 when
 * an allowed entry does, even if both lists match, and 0 when neither does. The tests share one
 * state and one current mail. They fill the lists in memory through Check or from files through
 * LoadSenderLists, then call CheckSender on the mail. The last test makes the mail and then the
 * component fail, and expects the failure itself to come out of the call.
 */
#include "engine/sender_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "platform/failure.h"
#include "store/sender_lists.h"
#include "support/environment.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using host::memory::Op;

class SenderCheckTest : public ::testing::Test {
 protected:
  // Replaces both lists and the mail on every call, so no table row sees the entries of the one
  // before. Each count is taken before its vector is moved from, since the size afterwards would
  // no longer be the list's.
  int16_t Check(std::vector<std::string> banned, std::vector<std::string> allowed,
                std::string address, std::string name) {
    s.BannedCount = static_cast<int16_t>(banned.size());
    s.BannedList = std::move(banned);
    s.AllowedCount = static_cast<int16_t>(allowed.size());
    s.AllowedList = std::move(allowed);
    item = test::AddMail(env.inbox, "subject", "body", std::move(address), std::move(name));
    return CheckSender(s, item);
  }

  // Declared before the state, which is built from its services; members are initialised in this
  // order and destroyed in reverse.
  test::TestEnvironment env;
  AddinState s{env.services};
  test::Ref<test::MemoryItem> item;
};

TEST_F(SenderCheckTest, ListsDecideByFragmentsOfAddressOrName) {
  struct Case {
    const char* what;
    std::vector<std::string> banned, allowed;
    const char* address;
    const char* name;
    int16_t result;
  };
  // An entry matches when it is contained in the address or the name, whatever the case: "mega
  // deals" is found in "MEGA Deals Team". An empty entry matches any text that is not itself
  // empty, so one filled field is enough for 1000 and two empty ones give 0.
  const std::vector<Case> cases = {
      {"empty lists", {}, {}, "a@b.example", "A", 0},
      {"banned address", {"spam@bad.example"}, {}, "Spam@Bad.Example", "", 1000},
      {"banned domain part", {"@bad.example"}, {}, "anyone@bad.example", "", 1000},
      {"banned by the name only", {"mega deals"}, {}, "x@y.example", "MEGA Deals Team", 1000},
      {"empty entry bans everyone", {""}, {}, "x@y.example", "", 1000},
      {"empty entry matches no empty sender", {""}, {}, "", "", 0},
      {"empty address, name still matches", {"ann"}, {}, "", "Ann Smith", 1000},
      {"on both lists: allowed",
       {"bad.example"},
       {"friend@bad.example"},
       "friend@bad.example",
       "",
       -1000},
      {"allowed by the name", {"x@y.example"}, {"boss"}, "x@y.example", "The Boss", -1000},
      {"blanks are kept", {"ann "}, {}, "ann@x.example", "", 0},
      {"blanks are kept, matching", {"ann "}, {}, "", "ann smith", 1000},
      {"fragment not found", {"bad.example"}, {"good.example"}, "x@other.example", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.banned, c.allowed, c.address, c.name), c.result) << c.what;
  }
}

TEST_F(SenderCheckTest, StarEntriesAsLoadedFromTheFiles) {
  test::TempFolder dir;
  // Binary mode keeps each "\r\n" as written, and "wb" truncates, so a second write to the same
  // name replaces the file.
  auto write = [&](const char* name, const char* bytes) {
    FILE* f = std::fopen(dir.File(name).c_str(), "wb");
    std::fputs(bytes, f);
    std::fclose(f);
  };
  // The blanks around the count must not matter: the check after the second load can give 1000
  // only if this entry was read.
  write("AddBan.Dat", " 1 \r\n*@casino.example\r\n");
  write("AddAllow.Dat", "1\r\n*\r\n");
  write("AddContact.Dat", "1\r\n*\r\n");
  s.DataFolder = dir.folder();
  LoadSenderLists(s);
  // A lone star in the allow file allows everyone.
  item = test::AddMail(env.inbox, "s", "b", "win@casino.example", "");
  EXPECT_EQ(CheckSender(s, item), -1000);

  // A contact entry keeps its star: it allows only senders containing one.
  write("AddAllow.Dat", "0\r\n");
  LoadSenderLists(s);
  EXPECT_EQ(CheckSender(s, item), 1000);  // the star-domain entry bans the domain
  item = test::AddMail(env.inbox, "s", "b", "odd*name@x.example", "");
  EXPECT_EQ(CheckSender(s, item), -1000);
  item = test::AddMail(env.inbox, "s", "b", "plain@x.example", "");
  EXPECT_EQ(CheckSender(s, item), 0);
}

TEST_F(SenderCheckTest, SenderTextsComeFromTheComponentAndItsFailuresReachTheCaller) {
  item = test::AddMail(env.inbox, "s", "b", "ann@x.example", "Ann");
  EXPECT_EQ(GetSenderAddress(s, item), "ann@x.example");
  EXPECT_EQ(GetSenderText(s, item), "Ann");

  // Only the name fails here; the address can still be read. The refusal must leave CheckSender
  // with its own number instead of being taken for an empty name and scored.
  item->faults().Fail(Op::kSenderName, err::kRefused);
  EXPECT_EQ(test::FailureNumber([&] { CheckSender(s, item); }), err::kRefused);
  // Comes last because it affects the whole environment, not just this mail. The same address was
  // read successfully above, so the failure also shows that the component is created again for a
  // later call.
  env.host.components().FailCreating();
  EXPECT_EQ(test::FailureNumber([&] { GetSenderAddress(s, item); }), err::kCannotCreateObject);
}

}  // namespace
}  // namespace qz
