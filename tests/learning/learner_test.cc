#include "learning/learner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/verdict.h"
#include "store/learned_phrases.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/environment.h"
#include "support/standard_mailbox.h"

namespace qz::learning {
namespace {

class LearnerTest : public ::testing::Test {
 protected:
  LearnerTest() {
    for (std::string_view key : keys::kWeightKeys) SaveWeight(env.settings, key, "5");
    SetPhraseTable(s, {{"viagra", 2.0f, 1}, {"meeting", -1.0f, 0}});
  }

  host::Ref<host::MailItem> Mail(std::string subject, std::string body) {
    return test::AddMail(env.inbox, std::move(subject), std::move(body), "someone@example.com",
                         "Some One");
  }

  test::TestEnvironment env;
  AddinState s{env.services};
};

TEST_F(LearnerTest, AMistakeLearnedIsJudgedByItsLabelNextTime) {
  Learner learner;
  auto spam = Mail("cheap watches today", "buy replica watches cheap now");
  ASSERT_FALSE(JudgeMail(s, spam).junk);
  LearnOutcome outcome = learner.Learn(s, spam, Label::kJunk, "a");
  EXPECT_TRUE(outcome.updated);
  EXPECT_FALSE(outcome.known);
  EXPECT_TRUE(JudgeMail(s, spam).junk);
  EXPECT_EQ(s.LearnedCount, static_cast<int16_t>(learner.Records().size()));
}

}  // namespace
}  // namespace qz::learning
