#include "learning/common_phrases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "learning/learner.h"
#include "store/phrase_table.h"
#include "support/environment.h"
#include "support/standard_mailbox.h"
#include "support/weights.h"

namespace qz::learning {
namespace {

bool Has(const std::vector<std::string>& list, const std::string& phrase) {
  return std::find(list.begin(), list.end(), phrase) != list.end();
}

// A candidate is common when the verdict would find it in enough normal
// messages: anywhere in a text, inside longer words too, in the subject or
// the body.
TEST(CommonPhrasesTest, CountsNormalMessagesTheVerdictWouldFindACandidateIn) {
  const std::vector<MessageTexts> spam = {{"cheap pro meds", "buy cheap meds, no problem"}};
  const std::vector<MessageTexts> normal = {
      {"our problem", "the meeting is at noon"},
      {"lunch", "a programme for the meeting"},
      {"notes", "minutes of the meeting"},
      {"meeting moved", "see you there"},
  };
  std::vector<MessageTexts> all = spam;
  all.insert(all.end(), normal.begin(), normal.end());
  const CandidateLimits limits = {3, 40, 2, 4, 4};
  const FragmentGuard guard({}, {});
  struct Case {
    double share;
    std::string phrase;
    bool common;
  };
  const Case cases[] = {
      {0.75, "meeting", true},                             // in three bodies and one subject
      {1.0, "meeting", true},      {0.5, "pro", true},     // inside "problem" and "programme"
      {0.75, "pro", false},        {0.5, "cheap", false},  // spam only
      {0.75, "the meeting", true},                         // not in the fourth
      {1.0, "the meeting", false}, {0.25, "no problem", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> common = CommonPhrases(all, normal, c.share, limits, guard);
    EXPECT_EQ(Has(common, c.phrase), c.common) << c.phrase << " at " << c.share;
    EXPECT_TRUE(std::is_sorted(common.begin(), common.end()));
  }
  // What the fragment guard keeps out is no candidate at all.
  const FragmentGuard pro_guard({"problem"}, {});
  EXPECT_FALSE(Has(CommonPhrases(all, normal, 0.5, limits, pro_guard), "pro"));
}

class CommonPhrasesLearnerTest : public ::testing::Test {
 protected:
  CommonPhrasesLearnerTest() {
    test::SetAllWeights(env.settings, "5");
    SetPhraseTable(s, {{"viagra", 2.0f, 1}});
  }

  host::Ref<host::MailItem> Mail(std::string subject, std::string body) {
    return test::AddMail(env.inbox, std::move(subject), std::move(body), "someone@example.com",
                         "Some One");
  }

  static bool HasRecord(const Learner& learner, const std::string& phrase) {
    for (const PhraseRecord& r : learner.Records()) {
      if (r.Phrase == phrase) return true;
    }
    return false;
  }

  test::TestEnvironment env;
  AddinState s{env.services};
};

// A listed candidate gets no weight, whatever the label; the others of the
// same message are learned as before.
TEST_F(CommonPhrasesLearnerTest, AListedCandidateNeverBecomesARecord) {
  struct Case {
    Label label;
    std::string subject;
    std::string body;
    std::vector<std::string> listed;
    std::vector<std::string> learned;
  };
  const Case cases[] = {
      {Label::kJunk, "cheap watches", "visit http now", {"http", "now"}, {"visit", "watches"}},
      {Label::kJunk, "replica watches", "watches for you", {"watches"}, {"replica", "you"}},
      {Label::kNormal, "team lunch", "viagra and the plan", {"and", "lunch"}, {"team", "plan"}},
  };
  for (const Case& c : cases) {
    LearnerOptions options;
    options.common_phrases = std::make_shared<PhraseSet>(c.listed);
    Learner learner({}, options);
    SetLearnedPhrases(s, {});  // the records of the case before
    ASSERT_TRUE(learner.Learn(s, Mail(c.subject, c.body), c.label, c.subject).updated);
    for (const std::string& phrase : c.listed) {
      EXPECT_FALSE(HasRecord(learner, phrase)) << phrase;
    }
    for (const std::string& phrase : c.learned) EXPECT_TRUE(HasRecord(learner, phrase)) << phrase;
  }
}

// Without a list of its own the learner keeps to the built-in one.
TEST_F(CommonPhrasesLearnerTest, TheBuiltInListGuardsByDefault) {
  ASSERT_TRUE(BuiltInCommonPhraseSet().Contains("http"));
  Learner learner;
  ASSERT_TRUE(learner.Learn(s, Mail("cheap watches", "see http"), Label::kJunk, "k").updated);
  EXPECT_FALSE(HasRecord(learner, "http"));
  EXPECT_TRUE(HasRecord(learner, "watches"));
}

}  // namespace
}  // namespace qz::learning
