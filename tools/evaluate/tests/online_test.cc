#include "online.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/session.h"
#include "engine/verdict.h"
#include "platform/user_folders.h"
#include "store/learned_phrases.h"
#include "store/phrase_file.h"
#include "support/temp_folder.h"

namespace qz::eval {
namespace {

struct TestMessage {
  const char* file;
  const char* from;
  const char* subject;
  const char* body;
  bool spam;
};

// Every message of the stream in one folder, dated a day apart in the order
// given, so the stream keeps that order.
class OnlineTest : public ::testing::Test {
 protected:
  OnlineTest() {
    // "prize" makes a message junk by itself; "meeting" speaks for normal
    // mail. Nothing else is known before learning.
    WritePhraseFile(folder_.File("Orvane.Dat"), {{"prize", "4", "8"}, {"meeting", "-2", "0"}});
    options_.clean.phrase_file = folder_.File("Orvane.Dat");
  }

  std::vector<StreamMessage> Stream(const std::vector<TestMessage>& messages) {
    std::vector<StreamMessage> stream;
    int day = 1;
    for (const TestMessage& m : messages) {
      const std::string path = folder_.File(m.file);
      std::ofstream(path) << "From: " << m.from << "\r\nTo: me@example.org\r\n"
                          << "Date: " << day << " Mar 2024 10:00:00 +0000\r\n"
                          << "Message-ID: <" << m.file << "@example.org>\r\n"
                          << "Subject: " << m.subject << "\r\n\r\n"
                          << m.body << "\r\n";
      stream.push_back({path, m.spam, day++});
    }
    return stream;
  }

  // The verdicts of a run, "junk" or "normal" each.
  std::vector<std::string> Run(const std::vector<StreamMessage>& stream, OnlineFigures& figures) {
    std::vector<std::string> verdicts;
    figures =
        RunOnline(stream, options_, [&](size_t position, const StreamMessage&, float, bool junk) {
          EXPECT_EQ(position, verdicts.size());
          verdicts.push_back(junk ? "junk" : "normal");
        });
    EXPECT_FALSE(figures.failed) << figures.problems;
    return verdicts;
  }

  test::TempFolder folder_;
  OnlineOptions options_;
};

// A new campaign is missed once: the correction makes its next message junk,
// and a normal message sharing none of its words stays normal.
TEST_F(OnlineTest, ACorrectedMistakeIsNotRepeated) {
  const std::vector<StreamMessage> stream = Stream({
      {"a1", "x@spam.example", "cheap watches replica", "replica watches shipped overnight", true},
      {"n1", "bob@example.org", "lunch", "shall we have lunch on friday", false},
      {"a2", "y@spam.example", "cheap watches replica", "replica watches shipped overnight", true},
      {"p1", "z@spam.example", "your prize", "claim it", true},
  });
  for (Feedback feedback : {Feedback::kOnError, Feedback::kFull}) {
    SCOPED_TRACE(feedback == Feedback::kFull ? "full" : "error");
    options_.feedback = feedback;
    OnlineFigures f;
    EXPECT_EQ(Run(stream, f), (std::vector<std::string>{"normal", "normal", "junk", "junk"}));
    EXPECT_EQ(f.spam, 3);
    EXPECT_EQ(f.ham, 1);
    EXPECT_EQ(f.spam_caught, 2);
    EXPECT_EQ(f.ham_junked, 0);
    EXPECT_EQ(f.learned, feedback == Feedback::kFull ? 4 : 1);
    EXPECT_EQ(f.learn_seconds.size(), static_cast<size_t>(f.learned));
    EXPECT_EQ(f.judge_seconds.size(), 4u);
    EXPECT_GT(f.records, 0u);
    EXPECT_GE(f.features, f.records);
  }
}

// A junked newsletter answered with Not Junk: in the allow variant its author
// goes on the Allow Sender list and the next issue is not junked, even with a
// learner that learns nothing (step 0).
TEST_F(OnlineTest, TheAllowVariantAllowsTheAuthorOfAJunkedNormalMessage) {
  const std::vector<StreamMessage> stream = Stream({
      {"n1", "News <news@shop.example>", "win a prize", "this week's prize draw", false},
      {"n2", "News <news@shop.example>", "another prize", "next week's prize draw", false},
      {"n3", "Other <other@shop.example>", "a prize", "prize draw", false},
  });
  options_.learner.step = 0.0;
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allow" : "no allow");
    options_.allow_authors = allow;
    OnlineFigures f;
    const std::vector<std::string> verdicts = Run(stream, f);
    EXPECT_EQ(verdicts, (std::vector<std::string>{"junk", allow ? "normal" : "junk", "junk"}));
    EXPECT_EQ(f.authors_allowed, allow ? 2 : 0);  // n1's author and n3's
    EXPECT_EQ(f.records, 0u);
  }
}

// The sender lists alone as corrections: a missed spam's author is banned
// and a junked normal message's author allowed, so their next messages are
// judged by the lists; nothing is learned.
TEST_F(OnlineTest, TheSendersProtocolBansAndAllowsAuthorsAndLearnsNothing) {
  const std::vector<StreamMessage> stream = Stream({
      {"s1", "Shop <sales@spam.example>", "cheap pills", "order now", true},
      {"s2", "Shop <sales@spam.example>", "cheap pills again", "order now", true},
      {"n1", "News <news@shop.example>", "win a prize", "this week's prize draw", false},
      {"n2", "News <news@shop.example>", "another prize", "next week's prize draw", false},
  });
  ASSERT_TRUE(ParseProtocol("senders", options_));
  EXPECT_EQ(ProtocolTag(options_), "senders");
  OnlineFigures f;
  EXPECT_EQ(Run(stream, f), (std::vector<std::string>{"normal", "junk", "junk", "normal"}));
  EXPECT_EQ(f.authors_allowed, 2);  // one entry on each list
  EXPECT_EQ(f.records, 0u);
  EXPECT_EQ(f.updates, 0u);
}

// The verdicts of the stream read the learned records as a session that
// loads the learned phrase file reads them: the message judged after the
// only lesson gets the same total, bit for bit, in a fresh session whose data
// folder holds the file the run wrote.
TEST_F(OnlineTest, TheStreamJudgesWithTheRecordsALoadedFileGives) {
  const std::vector<StreamMessage> stream = Stream({
      {"a1", "x@spam.example", "cheap watches replica", "replica watches shipped overnight", true},
      {"a2", "y@spam.example", "replica watches cheap", "cheap replica watches, shipped", true},
  });
  options_.records_file = folder_.File("learned.Dat");
  std::vector<float> totals;
  const OnlineFigures f =
      RunOnline(stream, options_,
                [&](size_t, const StreamMessage&, float total, bool) { totals.push_back(total); });
  ASSERT_FALSE(f.failed) << f.problems;
  ASSERT_EQ(f.learned, 1);  // a1 only: a2 was caught with a1's lesson
  ASSERT_EQ(totals.size(), 2u);

  EvaluationHome home({stream[1].path}, options_.clean);
  ASSERT_TRUE(home.ok()) << home.problem();
  std::filesystem::copy_file(options_.records_file,
                             AddinFolder() + std::string(kLearnedPhraseFileName));
  const cli::Arguments args = home.Arguments();
  std::ostringstream out, err;
  cli::Session session(args, out, err);
  ASSERT_TRUE(session.Start("")) << err.str();
  EXPECT_EQ(static_cast<size_t>(session.state().LearnedCount), f.records);
  host::Ref<host::Item> item = session.host().ItemForFile(home.messages()[0]);
  ASSERT_FALSE(item.IsNothing());
  const Verdict verdict = JudgeMail(session.state(), item->AsMailItem());
  EXPECT_EQ(std::bit_cast<uint32_t>(verdict.total), std::bit_cast<uint32_t>(totals[1]));
  EXPECT_TRUE(verdict.junk);
}

// The Allow Sender button teaches the message as normal mail itself, as the
// Not Junk correction before it did: the stream's learner stays the one whose
// records judge, so a campaign learned before the click is still caught.
TEST_F(OnlineTest, AllowingAnAuthorKeepsWhatTheStreamLearned) {
  const std::vector<StreamMessage> stream = Stream({
      {"a1", "x@spam.example", "cheap watches replica", "replica watches shipped overnight", true},
      {"n1", "News <news@shop.example>", "win a prize", "this week's prize draw", false},
      {"a2", "y@spam.example", "cheap watches replica", "replica watches shipped overnight", true},
  });
  options_.allow_authors = true;
  OnlineFigures f;
  EXPECT_EQ(Run(stream, f), (std::vector<std::string>{"normal", "junk", "junk"}));
  EXPECT_EQ(f.authors_allowed, 1);
  EXPECT_EQ(f.learned, 2);
}

TEST(OnlineMedianTest, MiddleValueOrMeanOfTheTwoMiddleOnes) {
  EXPECT_EQ(Median({}), 0.0);
  EXPECT_EQ(Median({3.0}), 3.0);
  EXPECT_EQ(Median({5.0, 1.0, 3.0}), 3.0);
  EXPECT_EQ(Median({4.0, 1.0, 2.0, 3.0}), 2.5);
}

}  // namespace
}  // namespace qz::eval
