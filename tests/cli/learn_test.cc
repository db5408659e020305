// quenzil learn, run in process on a Maildir in a temporary home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cli_test_env.h"
#include "learning/learner_state_file.h"
#include "store/learned_phrases.h"
#include "support/explained_total.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The id becomes the Message-ID header, by which the tests later name the message. The same
// arguments give the same text, so a test can pipe in an exact copy of a message it has stored.
std::string Spam(std::string_view id, std::string_view subject = "Replica watches") {
  return MailText(subject, "replica watches for sale, the best replica prices", "a@shop.example",
                  "Message-ID: <" + std::string(id) + ">\n");
}
// Ordinary work mail from another sender, with a vocabulary largely different from that of Spam,
// for the normal side of the learner.
std::string Ham(std::string_view id, std::string_view subject = "Project meeting") {
  return MailText(subject, "the agenda for our project meeting on monday", "boss@work.example",
                  "Message-ID: <" + std::string(id) + ">\n");
}

// Sets a message file's time `age` minutes into the past.
void Age(const std::string& path, int age) {
  // last_write_time takes a time point of the file system's own clock, so the current time is read
  // from that clock and not from system_clock.
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(age));
}

TEST(LearnCommand, LearnsOnceShowsWhatItLearnedAndForgets) {
  CliHome home;
  const std::string path = home.Put("", "1.a", Spam("s1@example.com"));
  // This account is the baseline for the whole test: status 0 shows that the stock phrases do not
  // condemn the message, so the later status 1 comes from learning. Forgetting has to bring back
  // exactly this text.
  Outcome before = RunCommand({"judge", "--explain"}, Spam("s1@example.com"));
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_THAT(before.out, Not(HasSubstr("learned:")));

  Outcome r = RunCommand({"learn", "--junk", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Learned 1 message as junk.\nThe filter has "));
  // Both files are kept as they stand after the first learning, to be compared byte for byte once
  // the same message has been offered again.
  const std::string state = home.data().Read(learning::kLearnerStateFileName);
  const std::string table = home.data().Read(kLearnedPhraseFileName);
  // A record in the learned file is a score, a category and a phrase, so this finds a phrase in
  // category 8. The line end is left out, so a longer phrase beginning with "replica" matches as
  // well.
  EXPECT_THAT(table, HasSubstr(" 8 replica"));

  // judge and explain read the learned phrases and show them as learned.
  Outcome judged = RunCommand({"judge", "--explain"}, Spam("s1@example.com"));
  EXPECT_EQ(judged.status, 1) << judged.out;
  EXPECT_THAT(judged.out, HasSubstr("  learned: +"));
  Outcome explained = RunCommand({"explain", "<s1@example.com>"});
  EXPECT_EQ(explained.status, 1) << explained.err;
  // The piped copy and the stored file must score the same. The totals are read from the accounts
  // and compared exactly, with no tolerance.
  EXPECT_EQ(ExplainedTotal(explained.out), ExplainedTotal(judged.out));

  // Again, by its Message-ID: known, nothing rewritten.
  r = RunCommand({"learn", "--junk", "s1@example.com"});
  // Learning a known message again is no error. The id is accepted here without its angle
  // brackets, while explain was given it with them.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Learned 0 messages as junk; 1 was learned already.\n"));
  EXPECT_EQ(home.data().Read(learning::kLearnerStateFileName), state);
  EXPECT_EQ(home.data().Read(kLearnedPhraseFileName), table);

  // Learning under the other label replaces the first one, so the message is not held as junk and
  // normal at once.
  r = RunCommand({"learn", "--normal", path});
  EXPECT_THAT(r.out, StartsWith("Learned 1 message as normal mail (relabelled from junk).\n"));

  // Forgotten by its Message-ID after the message is gone: as before.
  std::filesystem::remove(path);
  // With the file gone, the id is all that leads to what was learned. An id that was never learned
  // is counted in the report and does not change the status.
  r = RunCommand({"learn", "--forget", "<s1@example.com>", "<never@example.com>"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("Forgot 1 message; 1 message had not been learned.\n"));
  EXPECT_TRUE(ReadLearnedPhrases(home.data().File(kLearnedPhraseFileName)).empty());
  Outcome after = RunCommand({"judge", "--explain"}, Spam("s1@example.com"));
  EXPECT_EQ(after.out, before.out);
}

TEST(LearnCommand, NamesWhatItCannotLearnAndLearnsTheRest) {
  CliHome home;
  const std::string good = home.Put("", "1.a", Spam("s1@example.com"));
  // This is a readable mail file, but it lies outside the Maildir, and a path is accepted only for
  // a message in one of the mail folders.
  const std::string loose = home.home() + "/loose.eml";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // command looks for it.
  std::ofstream(loose) << Spam("loose@example.com");
  const std::string report = home.Put(
      "", "2.a",
      MailText("Undelivered", "report", "daemon@example.com",
               "Content-Type: multipart/report; report-type=delivery-status; boundary=b\n"));
  // The good message stands between the bad ones, so one failure must not end the run. Status 2
  // reports the failures although one message was learned.
  Outcome r = RunCommand({"learn", "--junk", "missing@example.com", good, loose, report});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("quenzil learn: missing@example.com: no such message"));
  EXPECT_THAT(r.err, HasSubstr("quenzil learn: " + loose + ": no such message in any folder"));
  EXPECT_THAT(r.err, HasSubstr("quenzil learn: " + report + " is not a mail message"));
  EXPECT_THAT(r.out, StartsWith("Learned 1 message as junk.\n"));
  // The state holds one correction, so none of the three refused names left a trace in it.
  EXPECT_EQ(learning::ParseLearnerState(home.data().Read(learning::kLearnerStateFileName))
                .corrections.size(),
            1u);
}

TEST(LearnCommand, FoldersLearnsTheNewestOfEachMailFolder) {
  CliHome home;
  std::vector<std::string> junk;
  std::vector<std::string> inbox;
  // The ages are 10, 9 and 8 minutes, so with a maximum of 2 messages 1 and 2 are taken and
  // message 0 is left out.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    junk.push_back(home.Put(kJunkFolder, "j" + n, Spam("j" + n + "@example.com", "Offer " + n)));
    inbox.push_back(home.Put("", "i" + n, Ham("i" + n + "@example.com", "Meeting " + n)));
    Age(junk.back(), 10 - i);  // the last one is the newest
    Age(inbox.back(), 10 - i);
  }
  // These three set the limits of the choice: a further mail folder counts as normal mail, while
  // the trash and a folder inside the junk folder are passed over.
  home.Put(".Lists", "l0", Ham("l0@example.com", "Digest"));
  home.Put(".Trash", "t0", Ham("t0@example.com", "Thrown away"));
  home.Put(std::string(kJunkFolder) + ".Old", "o0", Spam("o0@example.com", "Old offer"));

  // The maximum holds for each folder and not for the run: 2 from junk, 2 from the inbox and 1
  // from Lists make the 5 in the progress text.
  Outcome r = RunCommand({"learn", "--folders", "--max", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("\"Junk Mail\": Learned 2 messages as junk.\n"));
  EXPECT_THAT(r.out, HasSubstr("\"Inbox\": Learned 2 messages as normal mail.\n"));
  EXPECT_THAT(r.out, HasSubstr("\"Lists\": Learned 1 message as normal mail.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Trash")));
  EXPECT_THAT(r.out, Not(HasSubstr("Old")));  // the junk folder's own folders are no normal mail
  EXPECT_THAT(r.err, HasSubstr("Progress: 5 of 5"));

  // The oldest of each folder was left out; the newest were learned.
  r = RunCommand({"learn", "--junk", junk[0], junk[2]});
  EXPECT_THAT(r.out, StartsWith("Learned 1 message as junk; 1 was learned already.\n"));
  // Message 0 and the one in the trash are new and message 1 is known, hence 2 and 1. The trash is
  // passed over by --folders, but a message in it can still be learned by name.
  r = RunCommand({"learn", "--normal", inbox[0], inbox[1], "t0@example.com"});
  EXPECT_THAT(r.out, StartsWith("Learned 2 messages as normal mail; 1 was learned already.\n"));
}

TEST(LearnCommand, UsageMistakesAndLearningOff) {
  CliHome home;
  const std::string path = home.Put("", "1.a", Spam("s1@example.com"));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The two bad numbers fail in different ways: "0" is a number below the lowest allowed, and "2x"
  // starts with a digit but is not a number throughout.
  const Case cases[] = {
      {{"learn", path}, "give one of --junk, --normal, --forget and --folders"},
      {{"learn", "--junk", "--normal", path}, "give one of"},
      {{"learn", "--junk"}, "name the messages"},
      {{"learn", "--folders", path}, "--folders takes no messages"},
      {{"learn", "--junk", "--max", "3", path}, "--max goes with --folders"},
      {{"learn", "--folders", "--max", "0"}, "--max takes a whole number from 1 on, not \"0\""},
      {{"learn", "--folders", "--max", "2x"}, "not \"2x\""},
  };
  for (const Case& c : cases) {
    Outcome r = RunCommand(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_THAT(r.err, HasSubstr("usage: quenzil learn"));
  }
  // None of the mistakes above may get as far as creating the learner's state.
  EXPECT_FALSE(home.data().Exists(learning::kLearnerStateFileName));

  // The arguments are now correct and the message exists, so the setting is the one thing left to
  // refuse the command.
  home.SetSetting(keys::kLearning, "0");
  Outcome r = RunCommand({"learn", "--junk", path});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("learning is off"));
  EXPECT_FALSE(home.data().Exists(learning::kLearnerStateFileName));
  EXPECT_FALSE(home.data().Exists(kLearnedPhraseFileName));
}

// "<>" names no message: as a key it would stand for a message without a
// Message-ID, subject or body, so it is refused and nothing is forgotten.
TEST(LearnCommand, ForgetRefusesAnEmptyMessageId) {
  CliHome home;
  const std::string path = home.Put("", "1.a", Spam("s1@example.com"));
  // Something has to be learned first, otherwise an unchanged state would prove nothing.
  ASSERT_EQ(RunCommand({"learn", "--junk", path}).status, 0);
  const std::string state = home.data().Read(learning::kLearnerStateFileName);
  // Blanks between the brackets count as nothing, so "< >" is refused just like "<>".
  for (const std::string id : {"<>", "< >"}) {
    Outcome r = RunCommand({"learn", "--forget", id});
    EXPECT_EQ(r.status, 2) << id;
    EXPECT_THAT(r.err, HasSubstr("\"" + id + "\": an empty Message-ID names no message")) << id;
    EXPECT_EQ(home.data().Read(learning::kLearnerStateFileName), state) << id;
  }
}

TEST(LearnCommand, MaxTakesAtMostNineDigits) {
  CliHome home;
  // Digits alone are accepted, with no sign or leading blank. The limit is on length: 1234567890
  // would fit a 32-bit int, but it has ten digits, while nine digits always fit.
  for (const std::string max : {"-5", "1234567890", "+3", " 3"}) {
    Outcome r = RunCommand({"learn", "--folders", "--max", max});
    EXPECT_EQ(r.status, 2) << max;
    EXPECT_THAT(r.err, HasSubstr("--max takes a whole number from 1 on, not \"" + max + "\""));
  }
  // The largest value accepted. No mail was put into this home, and having nothing to learn is
  // still a success.
  Outcome r = RunCommand({"learn", "--folders", "--max", "999999999"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The filter goes on with its own phrases and says which file it set aside.
TEST(LearnCommand, ADamagedLearnedFileIsReportedAndKeptAside) {
  CliHome home;
  home.data().Write(kLearnedPhraseFileName, "0.5 8 fine\r\nnot a record\r\n");
  Outcome r = RunCommand({"judge"}, MailText("Hi", "cheap pills"));
  // The 3.00 for "cheap pills" still makes the message junk, so the damaged file costs the learned
  // phrases and not the verdict.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err,
              HasSubstr("\"" + home.data().File(kLearnedPhraseFileName) + "\" is damaged: line 2"));
  EXPECT_THAT(r.err, HasSubstr("It was kept as \"" + home.data().File(kLearnedPhraseFileName) +
                               ".damaged-"));
  // The file no longer stands under its own name, so the next run does not meet the same damage
  // again.
  EXPECT_FALSE(home.data().Exists(kLearnedPhraseFileName));
}

}  // namespace
}  // namespace qz::test
