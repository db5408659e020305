// Junk and Not Junk through the add-in's state, on the in-memory host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect_fixture.h"
#include "learning/corrections.h"

namespace qz::test {
namespace {

using ::testing::ElementsAre;

class CorrectionsTest : public ConnectFixture {
 protected:
  learning::MessagePlaces Places() {
    return {[this](host::Ref<host::Item> item) -> host::Ref<host::MAPIFolder> {
              for (const Ref<MemoryFolder>& folder : {inbox, junk()}) {
                for (const Ref<MemoryItem>& held : folder->items()) {
                  if (static_cast<const void*>(held.shared().get()) == item.shared().get()) return folder;
                }
              }
              return nullptr;
            },
            [](host::Ref<host::Item>) -> host::Ref<host::MAPIFolder> { return nullptr; }};
  }
};

// A message put back into the Inbox by Not Junk while a delivery's NewMail
// is pending is the user's move: the new-mail handler does not judge it
// (and would move it straight back), nor wait a second for mail.
TEST_F(CorrectionsTest, NotJunkIntoTheInboxIsNotJudgedAgainByTheNewMailHandler) {
  Start();
  // With learning off the message stays junk to the table, so a verdict on
  // it would move it straight back.
  SetSetting(keys::kLearning, "0");
  junk()->Deliver(JunkMessage("mistaken"));
  host.RaiseNewMail();
  const int yields = loop.yields();
  const learning::MarkOutcome outcome =
      learning::MarkAsNormal(state(), {junk()->item(1)}, Places());
  EXPECT_EQ(outcome.moved, 1);
  EXPECT_THAT(Subjects(inbox), ElementsAre("mistaken"));
  EXPECT_EQ(junk()->item_count(), 0);
  EXPECT_FALSE(state().MoveInProgress);
  EXPECT_EQ(loop.yields() - yields, 0) << "no wait for a delivery";
}

}  // namespace
}  // namespace qz::test
