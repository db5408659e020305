/*
 * Tests how LoadSenderLists turns the ban, allow and contact files into two lists with their
 * counts, contacts being added after the allow entries. In each file the first line announces how
 * many entries follow. The state s lives on between loads within a test, which lets the tests
 * check what a second load repeats and what a failed one leaves behind.
 */
#include "store/sender_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/environment.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz {
namespace {

using test::FailureNumber;
using test::WriteBytes;

class LoadSenderListsTest : public ::testing::Test {
 protected:
  LoadSenderListsTest() { s.DataFolder = dir.folder(); }
  void Write(const char* name, const std::string& bytes) { WriteBytes(dir.File(name), bytes); }

  test::TempFolder dir;
  test::TestEnvironment env;
  AddinState s{env.services};
};

TEST_F(LoadSenderListsTest, StarsLeaveBanAndAllowEntriesButNotContacts) {
  // Blanks around the count do no harm, but one at the end of an entry stays: "B*o*b " becomes
  // "Bob ". An entry of one star shrinks to the empty string and still counts, which makes 3.
  Write("AddBan.Dat", " 3 \r\n*@spam.example\r\nB*o*b \r\n*\r\n");
  Write("AddAllow.Dat", "3\r\nann@example.com\r\n*@friends.example\r\nCarol\r\n");
  Write("AddContact.Dat", "2\r\n*weird*@example.com\r\ndave@example.com\r\n");
  LoadSenderLists(s);
  EXPECT_EQ(s.BannedCount, 3);
  EXPECT_EQ(s.BannedList, (std::vector<std::string>{"@spam.example", "Bob ", ""}));
  EXPECT_EQ(s.AllowedCount, 5);
  EXPECT_EQ(s.AllowedList, (std::vector<std::string>{"ann@example.com", "@friends.example", "Carol",
                                                     "*weird*@example.com", "dave@example.com"}));
}

TEST_F(LoadSenderListsTest, LinesBeyondTheCountAreLeftOutAndNamedOnce) {
  Write("AddBan.Dat", "1\r\nfirst@ban\r\nby-hand@ban\r\n");
  // A word for the count is read as 0, so the entry below it lies beyond the count.
  Write("AddAllow.Dat", "none\r\nfriend@allow\r\n");
  Write("AddContact.Dat", "0\r\n\r\n");  // an empty line loses nothing
  LoadSenderLists(s);
  // Repeats the load to show that the warnings do not come twice.
  LoadSenderLists(s);
  EXPECT_EQ(s.BannedList, std::vector<std::string>{"first@ban"});  // the count governs
  EXPECT_EQ(s.AllowedCount, 0);
  std::vector<std::string> expected;
  for (const char* name : {"AddBan.Dat", "AddAllow.Dat"}) {
    expected.push_back(dir.File(name) +
                       " holds lines beyond the count on its first line; only the entries that "
                       "count names are used. Correct the count to use them all.");
  }
  EXPECT_EQ(env.ui.BoxTexts(), expected);
  EXPECT_EQ(env.ui.boxes[0].title, "Quenzil 1.5");
}

TEST_F(LoadSenderListsTest, AFailureKeepsBothListsAgreeingWithTheirCounts) {
  Write("AddBan.Dat", "1\r\nold@ban\r\n");
  Write("AddAllow.Dat", "1\r\nold@allow\r\n");
  Write("AddContact.Dat", "0\r\n");
  LoadSenderLists(s);

  // Twice 16384 is 32768, one more than a signed 16-bit count holds, though each file's own count
  // fits.
  std::string many = "16384\r\n";
  for (int i = 0; i < 16384; ++i) many += "x" + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string ban, allow, contact;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"ban file short", "2\r\na\r\n", "0\r\n", "0\r\n", err::kInputPastEndOfFile},
      {"allow count overflows", "0\r\n", "2000000000\r\n", "0\r\n", err::kOverflow},
      {"allowed total above 32767", "0\r\n", many, many, err::kOverflow},
      {"contact file missing", "0\r\n", "0\r\n", "", err::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("AddBan.Dat", c.ban);
    Write("AddAllow.Dat", c.allow);
    if (c.contact.empty()) {
      // Takes away the file the case before wrote, so that it is really missing.
      std::remove(dir.File("AddContact.Dat").c_str());
    } else {
      Write("AddContact.Dat", c.contact);
    }
    EXPECT_EQ(FailureNumber([&] { LoadSenderLists(s); }), c.error);
    // The ban file is good in the later cases, so neither list may be replaced before the allow
    // and contact files have been read too.
    EXPECT_EQ(s.BannedList, std::vector<std::string>{"old@ban"});
    EXPECT_EQ(s.BannedCount, 1);
    EXPECT_EQ(s.AllowedList, std::vector<std::string>{"old@allow"});
    EXPECT_EQ(s.AllowedCount, 1);
  }
}

}  // namespace
}  // namespace qz
