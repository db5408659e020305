/*
 * Exercises the teaching of mail corrections end to end, on messages in a mailbox held in memory
 * and files in a test data folder. Teach, Forget and TakeBack change the learner's state file,
 * from whose corrections a Learner derives the phrase records of the learned file. LoadPhraseTable
 * adds those records to the table in an AddinState, and JudgeMail scores with that table. The
 * tests therefore compare three things that must agree: the state on disk, the learned file, and
 * the table or total in memory. They also cover damaged files, the learning setting, unreadable
 * messages and calls nested in a running Teach.
 */
#include "learning/teach.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/verdict.h"
#include "learning/learner_state_file.h"
#include "store/learned_phrases.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/data_folder.h"
#include "support/environment.h"
#include "support/phrase_records.h"
#include "support/standard_mailbox.h"
#include "support/weights.h"

namespace qz::learning {
namespace {

// Comparing the bit patterns demands the very same float, where a comparison with a tolerance
// would hide a weight that changed slightly on its way through a file.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// GoogleTest builds a new fixture for each test, so the folder, the mailbox and the phrase table
// start without any lessons from another test.
class TeachTest : public ::testing::Test {
 protected:
  TeachTest() {
    // The weights and the data folder are set before the load, because LoadPhraseTable looks for
    // the learned file in the state's DataFolder.
    test::SetAllWeights(env.settings, "5");
    s.DataFolder = dir.folder();
    LoadPhraseTable(s);
  }

  host::Ref<host::memory::MemoryItem> Mail(std::string subject, std::string body) {
    return test::AddMail(env.inbox, std::move(subject), std::move(body), "someone@example.com");
  }

  // The files of the data folder whose names start with `prefix`.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    // The paths returned include the folder, so callers take filename() again before dir.Read. A
    // directory iterator promises no order, which is why tests assert a single match before they
    // use the first.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with(prefix)) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  // Parses the file anew at each call, so a test sees what was really written and not what a
  // writer still holds in memory.
  LearnerState StateOnDisk() const { return ParseLearnerState(dir.Read(kLearnerStateFileName)); }

  test::TestDataFolder dir;
  test::TestEnvironment env;
  // Declared after env because it is constructed from env.services; members are initialised in the
  // order of their declaration and destroyed in reverse.
  AddinState s{env.services};
};

// The learned file written, read back by a fresh load and judged, gives the
// learner's verdicts bit for bit.
TEST_F(TeachTest, TheLearnedFileJudgesAsTheLearnerDid) {
  std::vector<host::Ref<host::MailItem>> junk = {
      Mail("Cheap watches", "replica watches for sale, the best replica prices"),
      Mail("Meds online", "buy meds online without a prescription, meds online today"),
  };
  std::vector<host::Ref<host::MailItem>> normal = {
      Mail("Project meeting", "the agenda for our project meeting on monday"),
      Mail("Lunch", "that cheap pills joke from the pharmacy talk, lunch at noon"),
  };
  // Both starting verdicts are wrong on purpose: one junk message passes and one normal message is
  // taken for junk. Without that, the lessons would have no mistake to correct.
  ASSERT_FALSE(JudgeMail(s, junk[0]).junk);
  ASSERT_TRUE(JudgeMail(s, normal[1]).junk);

  TeachOutcome taught = Teach(s, junk, Label::kJunk);
  EXPECT_EQ(taught.learned, 2);
  EXPECT_TRUE(taught.failed.empty());
  taught = Teach(s, normal, Label::kNormal);
  EXPECT_EQ(taught.learned, 2);
  EXPECT_EQ(taught.known + taught.relabelled, 0);
  // With no learned records the comparisons below would hold trivially, so the test stops here in
  // that case.
  ASSERT_GT(s.LearnedCount, 0);
  EXPECT_TRUE(JudgeMail(s, junk[0]).junk);  // the mistake is mended

  // Shares the settings but has a table of its own, so whatever it knows of the lessons can only
  // have come from the folder.
  AddinState reloaded(env.services);
  reloaded.DataFolder = dir.folder();
  LoadPhraseTable(reloaded);
  EXPECT_EQ(reloaded.LearnedCount, s.LearnedCount);
  EXPECT_TRUE(test::SameRecords(reloaded.PhraseTable, s.PhraseTable));
  // The learned file must equal what a Learner computes from the state file alone; the two files
  // may not drift apart.
  EXPECT_TRUE(test::SameRecords(ReadLearnedPhrases(dir.File(kLearnedPhraseFileName)),
                                Learner(StateOnDisk()).Records()));
  for (const auto* group : {&junk, &normal}) {
    for (const auto& item : *group) {
      SCOPED_TRACE(item->Subject());
      // The learned file holds its weights as text, so a weight rounded in writing or reading
      // would show up as a different total here.
      EXPECT_EQ(Bits(JudgeMail(reloaded, item).total), Bits(JudgeMail(s, item).total));
    }
  }
}

TEST_F(TeachTest, LearningTwiceCountsOnceAndForgettingUndoes) {
  auto spam = Mail("Cheap watches", "replica watches for sale, the best replica prices");
  // Set before the first Teach, since the copy made later is to be recognised by this identifier.
  spam->message().message_id = "1234@example.com";
  const uint32_t before = Bits(JudgeMail(s, spam).total);

  EXPECT_EQ(Teach(s, {spam}, Label::kJunk).learned, 1);
  EXPECT_GT(JudgeMail(s, spam).total, std::bit_cast<float>(before));
  const std::string state = dir.Read(kLearnerStateFileName);
  const std::string table = dir.Read(kLearnedPhraseFileName);
  // An empty snapshot would prove little in the comparisons below.
  ASSERT_FALSE(state.empty());

  // The same message again, and a copy of it filed elsewhere under the same
  // Message-ID: known, nothing rewritten.
  auto copy = test::AddMail(env.sent_items, "Cheap watches", "another body", "other@example.com");
  copy->message().message_id = "1234@example.com";
  // The copy has another body, sender and folder, yet counts as known: the key decides, not the
  // content. The state keeps one correction for both items.
  const TeachOutcome again = Teach(s, {spam, copy}, Label::kJunk);
  EXPECT_EQ(again.known, 2);
  EXPECT_EQ(again.learned, 0);
  EXPECT_EQ(dir.Read(kLearnerStateFileName), state);
  EXPECT_EQ(dir.Read(kLearnedPhraseFileName), table);
  EXPECT_EQ(StateOnDisk().corrections.size(), 1u);

  // Relabelled: the junk lesson is taken back before the normal one, which
  // can only lower the total further.
  const TeachOutcome relabelled = Teach(s, {spam}, Label::kNormal);
  // The counts overlap: a relabelled message is counted in learned as well as in relabelled, so
  // adding them up would count it twice.
  EXPECT_EQ(relabelled.learned, 1);
  EXPECT_EQ(relabelled.relabelled, 1);
  EXPECT_LE(JudgeMail(s, spam).total, std::bit_cast<float>(before));
  EXPECT_EQ(StateOnDisk().corrections.at(KeyOf(*spam)).label, Label::kNormal);

  // Two keys go in and 1 comes out, because a key without a correction is passed over and not
  // counted.
  EXPECT_EQ(Forget(s, {KeyOf(*spam), "id-never-learned"}), 1);
  // Forgetting removes the message's lesson altogether; it does not bring back the earlier junk
  // label. The total returns to the exact bits from before any lesson.
  EXPECT_EQ(Bits(JudgeMail(s, spam).total), before);
  EXPECT_EQ(s.LearnedCount, 0);
  EXPECT_TRUE(StateOnDisk().corrections.empty());
  EXPECT_TRUE(ReadLearnedPhrases(dir.File(kLearnedPhraseFileName)).empty());
  EXPECT_EQ(Forget(s, {KeyOf(*spam)}), 0);
}

// Two writers with their own tables in memory: each re-reads the state
// before learning, so neither loses the other's corrections.
TEST_F(TeachTest, AnotherWritersCorrectionsAreKept) {
  AddinState other(env.services);
  other.DataFolder = dir.folder();
  // Loaded before either lesson is made, so this writer's table is out of date when it teaches.
  // Loading it after the first Teach would leave nothing to test.
  LoadPhraseTable(other);
  auto spam = Mail("Cheap watches", "replica watches for sale, the best replica prices");
  auto ham = Mail("Project meeting", "the agenda for our project meeting on monday");
  Teach(s, {spam}, Label::kJunk);
  Teach(other, {ham}, Label::kNormal);
  const LearnerState state = StateOnDisk();
  // Had the second writer saved only what it had in memory, the junk lesson would be gone and the
  // size would be 1.
  EXPECT_EQ(state.corrections.size(), 2u);
  EXPECT_TRUE(state.corrections.contains(KeyOf(*spam)));
  EXPECT_TRUE(test::SameRecords(ReadLearnedPhrases(dir.File(kLearnedPhraseFileName)),
                                Learner(state).Records()));
  // The second writer judges with both lessons, as a fresh load does.
  AddinState reloaded(env.services);
  reloaded.DataFolder = dir.folder();
  LoadPhraseTable(reloaded);
  // Teach also refreshes the table of the state it is given. The first writer's table is left out
  // of the comparison, as nothing has updated it since its own lesson.
  EXPECT_TRUE(test::SameRecords(other.PhraseTable, reloaded.PhraseTable));
}

TEST_F(TeachTest, ADamagedStateFileIsKeptAsideAndLearningStartsAfresh) {
  const std::string damaged = "version 1\r\nfeature nonsense\r\n";
  dir.Write(kLearnerStateFileName, damaged);
  auto spam = Mail("Cheap watches", "replica watches for sale, the best replica prices");
  EXPECT_EQ(Teach(s, {spam}, Label::kJunk).learned, 1);

  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].title, kLearningTitle);
  EXPECT_NE(env.ui.boxes[0].text.find("\"" + dir.File(kLearnerStateFileName) + "\" is damaged"),
            std::string::npos)
      << env.ui.boxes[0].text;
  const auto kept = FilesStartingWith("OrvaneLearn.State.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  // The message box must give the full path of the copy, so that the user can find the file that
  // was set aside.
  EXPECT_NE(env.ui.boxes[0].text.find(kept[0]), std::string::npos);
  std::string kept_bytes = dir.Read(std::filesystem::path(kept[0]).filename().string());
  EXPECT_EQ(kept_bytes, damaged);
  EXPECT_EQ(StateOnDisk().corrections.size(), 1u);
}

TEST_F(TeachTest, ADamagedLearnedFileIsReportedOnceKeptAsideAndScoresNothing) {
  const std::vector<PhraseRecord> without = s.PhraseTable;
  // The first line has the same form as a record that loads elsewhere in these tests; the second
  // has category 7 instead of 8. One bad line rejects the whole file, so the count below is 0 and
  // not 1.
  const std::string damaged = "0.5 8 fine\r\n0.5 7 wrong category\r\n";
  dir.Write(kLearnedPhraseFileName, damaged);
  LoadPhraseTable(s);
  EXPECT_EQ(s.LearnedCount, 0);
  EXPECT_TRUE(test::SameRecords(s.PhraseTable, without));
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_NE(env.ui.boxes[0].text.find(dir.File(kLearnedPhraseFileName)), std::string::npos);
  EXPECT_NE(env.ui.boxes[0].text.find("line 2"), std::string::npos);
  const auto kept = FilesStartingWith("OrvaneLearn.Dat.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(dir.Read(std::filesystem::path(kept[0]).filename().string()), damaged);
  // The damaged file is gone from its usual name, so the next load finds nothing to complain about
  // and the number of boxes stays at 1.
  EXPECT_FALSE(dir.Exists(kLearnedPhraseFileName));
  LoadPhraseTable(s);
  EXPECT_EQ(env.ui.boxes.size(), 1u);
}

// Learning off, and a learned file that is empty or missing, give today's
// table and verdicts exactly; learning off learns nothing.
TEST_F(TeachTest, LearningOffOrNoLearnedRecordsIsTheTableWithout) {
  auto message = Mail("Replica", "replica watches, cheap pills");
  const std::vector<PhraseRecord> without = s.PhraseTable;
  const uint32_t total = Bits(JudgeMail(s, message).total);
  struct Case {
    const char* learning;  // the setting; nullptr: absent
    const char* file;      // the learned file; nullptr: missing
    int learned;
  };
  // 400 digits make a value near 1e400, while a double ends near 1.8e308. The setting must still
  // count as not zero, which leaves learning on. The string has to outlive the cases, which keep a
  // pointer into it.
  const std::string huge(400, '9');  // beyond any double: a number, not 0
  // The case with the absent setting must stay first: later cases save a value and the loop never
  // removes it, so further down it would run with the value of the case before.
  const Case cases[] = {
      {nullptr, nullptr, 0},
      {"1", "# comments only\r\n", 0},
      {"", "", 0},
      {"0", "2 8 replica\r\n", 0},
      {" 0 ", "2 8 replica\r\n", 0},
      {"1", "2 8 replica\r\n", 1},  // the same file, learning on: it counts
      {huge.c_str(), "2 8 replica\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.learning ? c.learning : "(absent)") + " / " +
                 (c.file ? c.file : "(missing)"));
    if (c.learning) SaveQzSetting(env.settings, keys::kLearning, c.learning);
    // Removed each time, so that a case with a missing file does not load the one written by the
    // case before it.
    dir.Remove(kLearnedPhraseFileName);
    if (c.file) dir.Write(kLearnedPhraseFileName, c.file);
    LoadPhraseTable(s);
    EXPECT_EQ(s.LearnedCount, c.learned);
    if (c.learned == 0) {
      EXPECT_TRUE(test::SameRecords(s.PhraseTable, without));
      EXPECT_EQ(Bits(JudgeMail(s, message).total), total);
    } else {
      // Learned records stand at the end of the table, after those loaded without learning.
      EXPECT_EQ(s.PhraseTable.back().Phrase, "replica");
      EXPECT_NE(Bits(JudgeMail(s, message).total), total);
    }
  }
  EXPECT_TRUE(env.ui.boxes.empty());

  // The last case left learning on, so it is switched off again before checking that Teach and
  // Forget create neither file.
  SaveQzSetting(env.settings, keys::kLearning, "0");
  dir.Remove(kLearnedPhraseFileName);
  const TeachOutcome taught = Teach(s, {message}, Label::kJunk);
  EXPECT_EQ(taught.learned + taught.known + taught.relabelled, 0);
  EXPECT_EQ(Forget(s, {KeyOf(*message)}), 0);
  EXPECT_FALSE(dir.Exists(kLearnedPhraseFileName));
  EXPECT_FALSE(dir.Exists(kLearnerStateFileName));
}

TEST_F(TeachTest, AMessageThatCannotBeReadIsNamedAndTheOthersAreLearned) {
  auto good = Mail("Cheap watches", "replica watches for sale, the best replica prices");
  auto bad = Mail("Unreadable", "never read");
  // Makes reading the body of this one message fail, while its subject can still be read for the
  // report.
  bad->faults().Fail(host::memory::Op::kBody, err::kRefused);
  // The failures surround the good message, so stopping at the first would lose its lesson.
  // Messages are numbered from 1 by their place in the list: index 0 is reported as "Message 1"
  // and the null entry at index 2 as "Message 3".
  const TeachOutcome taught = Teach(s, {bad, good, nullptr}, Label::kJunk);
  EXPECT_EQ(taught.learned, 1);
  ASSERT_EQ(taught.failed.size(), 2u);
  EXPECT_NE(taught.failed[0].find("Message 1 (\"Unreadable\")"), std::string::npos)
      << taught.failed[0];
  EXPECT_NE(taught.failed[1].find("Message 3"), std::string::npos) << taught.failed[1];
  EXPECT_EQ(StateOnDisk().corrections.size(), 1u);
}

// A correction made in an event that runs inside a yield of a running
// Teach (the user marks another message while one is learned) is learned
// too, by the running one: the lock is not taken twice.
TEST_F(TeachTest, ACorrectionFromANestedEventIsMadeByTheRunningOne) {
  // The verdict yields at each phrase it finds.
  auto spam = Mail("Cheap watches", "replica watches for sale, cheap pills too");
  auto ham = Mail("Project meeting", "the agenda for our project meeting on monday");
  auto other = Mail("Meds online", "buy meds online without a prescription");
  // Taught beforehand so that the nested Forget has a correction to remove.
  Teach(s, {other}, Label::kJunk);
  TeachOutcome nested;
  // Starts at -1 to tell a nested call that returned 0 from one that never ran.
  int forgotten = -1;
  env.loop.PostAtYield(1, [&] {
    nested = Teach(s, {ham}, Label::kNormal);
    forgotten = Forget(s, {KeyOf(*other)});
  });
  const TeachOutcome outer = Teach(s, {spam}, Label::kJunk);
  EXPECT_TRUE(env.loop.idle());
  EXPECT_EQ(outer.learned, 1);
  EXPECT_EQ(nested.learned, 0);  // made by the outer call, not counted here
  EXPECT_EQ(forgotten, 0);
  const LearnerState state = StateOnDisk();
  // Three messages were taught and one forgotten, which leaves 2. Both nested requests have thus
  // been carried out by the time the outer Teach returns.
  EXPECT_EQ(state.corrections.size(), 2u);
  EXPECT_TRUE(state.corrections.contains(KeyOf(*spam)));
  EXPECT_EQ(state.corrections.at(KeyOf(*ham)).label, Label::kNormal);
  EXPECT_FALSE(state.corrections.contains(KeyOf(*other)));
  EXPECT_TRUE(test::SameRecords(ReadLearnedPhrases(dir.File(kLearnedPhraseFileName)),
                                Learner(state).Records()));
}

// A learned file damaged after it was loaded is not overwritten without a
// copy.
TEST_F(TeachTest, ALearnedFileDamagedSinceTheLoadIsKeptBeforeItIsRewritten) {
  const std::string damaged = "0.5 7 wrong category\r\n";
  // The fixture has already loaded its table, so this damage is unknown to the state in memory;
  // Teach itself has to look at the file before replacing it.
  dir.Write(kLearnedPhraseFileName, damaged);
  auto spam = Mail("Cheap watches", "replica watches for sale, the best replica prices");
  EXPECT_EQ(Teach(s, {spam}, Label::kJunk).learned, 1);
  const auto kept = FilesStartingWith("OrvaneLearn.Dat.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(dir.Read(std::filesystem::path(kept[0]).filename().string()), damaged);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_NE(env.ui.boxes[0].text.find("A new one is written"), std::string::npos);
  EXPECT_FALSE(ReadLearnedPhrases(dir.File(kLearnedPhraseFileName)).empty());
}

// Undoing corrections that relabelled messages learns each again under its
// label before, in the order given; one the undo did not put back stays
// forgotten.
TEST_F(TeachTest, TakeBackRestoresTheLessonsBeforeOfTheMessagesPutBack) {
  const std::vector<host::Ref<host::memory::MemoryItem>> mail = {
      Mail("Cheap watches", "replica watches for sale"),
      Mail("Meds online", "buy meds online today"),
      Mail("Project meeting", "the agenda for our project meeting"),
      Mail("Lunch", "lunch at noon, cheap pills joke"),
  };
  std::vector<std::string> keys;
  for (const auto& m : mail) keys.push_back(KeyOf(*m));
  Teach(s, {mail[0], mail[1], mail[3]}, Label::kJunk);
  Teach(s, {mail[2]}, Label::kNormal);
  // The operation undone: 0, 1 and 3 marked normal, 2 junk.
  Teach(s, {mail[0], mail[1], mail[3]}, Label::kNormal);
  Teach(s, {mail[2]}, Label::kJunk);

  // The fourth message is left out, and the order differs from that of the keys and of the earlier
  // labels, so each label has to be matched to its message by key.
  const std::vector<host::Ref<host::Item>> put_back = {mail[2], mail[1], mail[0]};
  EXPECT_EQ(TakeBack(s, keys,
                     {{keys[0], "junk"}, {keys[2], "normal"}, {keys[1], "junk"}, {keys[3], "junk"}},
                     put_back),
            4);
  // The 4 returned above counts the corrections taken back, not those restored: all four are
  // forgotten, then three are learned again under their earlier labels.
  const LearnerState state = StateOnDisk();
  ASSERT_EQ(state.corrections.size(), 3u);
  EXPECT_EQ(state.corrections.at(keys[0]).label, Label::kJunk);
  EXPECT_EQ(state.corrections.at(keys[1]).label, Label::kJunk);
  EXPECT_EQ(state.corrections.at(keys[2]).label, Label::kNormal);
  EXPECT_EQ(state.corrections.count(keys[3]), 0u);
}

}  // namespace
}  // namespace qz::learning
