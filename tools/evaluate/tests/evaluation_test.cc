#include "evaluation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/session.h"
#include "engine/verdict.h"
#include "platform/user_folders.h"
#include "store/phrase_file.h"
#include "support/temp_folder.h"

namespace qz::eval {
namespace {

namespace fs = std::filesystem;

// Fixture messages of every kind: the sample mailbox (junk and normal mail),
// MIME structures, charsets, and items that are no mail.
std::vector<std::string> FixtureMessages() {
  std::vector<std::string> files =
      MaildirFiles(std::string(QZ_SOURCE_DIR) + "/data/sample-maildir");
  for (const char* dir : {"normal", "encodings"}) {
    for (const auto& e :
         fs::directory_iterator(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/" + dir)) {
      if (e.path().extension() == ".eml") files.push_back(e.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class EvaluationTest : public ::testing::Test {
 protected:
  EvaluationTest() {
    // A table of the test's own over every kind of category: unweighted
    // spam signs, weighted ones (1.4 times with the first-run weights) and
    // signs of normal mail.
    WritePhraseFile(phrases_.File("Orvane.Dat"), {{"make money fast", "3", "8"},
                                                  {"free gift", "0.8", "4"},
                                                  {"limited time offer", "1.5", "7"},
                                                  {"prescription", "1.2", "6"},
                                                  {"casino", "1", "1"},
                                                  {"debt", "0.9", "5"},
                                                  {"meeting", "-1", "0"}});
    options_.phrase_file = phrases_.File("Orvane.Dat");
  }

  test::TempFolder phrases_;
  CleanOptions options_;
};

// The clean's verdict on each message, one message per Inbox, equals
// IsJunkMail through the add-in on the same message, total bit for bit.
TEST_F(EvaluationTest, VerdictsEqualIsJunkMailThroughTheAddin) {
  int junk = 0, normal = 0, no_mail = 0;
  for (const std::string& file : FixtureMessages()) {
    SCOPED_TRACE(file);
    const CleanFigures clean = CleanAndCount({file}, options_);
    ASSERT_FALSE(clean.failed) << clean.problems;
    ASSERT_EQ(clean.messages, 1);

    EvaluationHome home({file}, options_);
    ASSERT_TRUE(home.ok()) << home.problem();
    const cli::Arguments args = home.Arguments();
    std::ostringstream out, err;
    cli::Session session(args, out, err);
    ASSERT_TRUE(session.Start("")) << err.str();
    host::Ref<host::Item> item = session.host().ItemForFile(home.messages()[0]);
    ASSERT_FALSE(item.IsNothing());
    if (item->Kind() != host::ItemKind::kMail) {
      EXPECT_EQ(clean.judged, 0);
      EXPECT_EQ(clean.junk, 0);
      ++no_mail;
      continue;
    }
    const bool is_junk = IsJunkMail(session.state(), item->AsMailItem());
    const Verdict verdict = JudgeMail(session.state(), item->AsMailItem());
    EXPECT_EQ(clean.junk, is_junk ? 1 : 0);
    ASSERT_EQ(clean.judged, 1);
    EXPECT_EQ(clean.totals[0], verdict.total);
    EXPECT_EQ(verdict.junk, is_junk);
    (is_junk ? junk : normal)++;
  }
  // The set holds both verdicts and items that are not judged at all.
  EXPECT_GE(junk, 3);
  EXPECT_GE(normal, 10);
  EXPECT_GE(no_mail, 1);
}

// One clean of a whole Inbox junks what the cleans of its messages one by
// one junk, and the categories account for every total.
TEST_F(EvaluationTest, AFolderCleanAddsUpItsMessagesAndItsCategories) {
  const std::vector<std::string> files = FixtureMessages();
  int32_t junk_one_by_one = 0;
  for (const std::string& file : files) junk_one_by_one += CleanAndCount({file}, options_).junk;
  const CleanFigures all = CleanAndCount(files, options_);
  ASSERT_FALSE(all.failed) << all.problems;
  EXPECT_EQ(all.messages, static_cast<int32_t>(files.size()));
  EXPECT_EQ(all.junk, junk_one_by_one);
  EXPECT_EQ(all.judged, static_cast<int32_t>(all.totals.size()));
  double totals = 0.0, categories = 0.0;
  for (float t : all.totals) totals += t;
  for (const CategoryFigures& c : all.category) categories += c.points;
  EXPECT_NEAR(categories, totals, 1e-3);
  EXPECT_LT(all.category[0].points, 0.0);  // "meeting" in normal mail
  EXPECT_GT(all.category[8].messages, 0);
}

TEST_F(EvaluationTest, TheEnvironmentIsRestoredAndTheHomeRemoved) {
  setenv("XDG_DATA_HOME", "/nonexistent-before", 1);
  unsetenv("XDG_STATE_HOME");
  std::string home_path;
  {
    EvaluationHome home({}, options_);
    ASSERT_TRUE(home.ok());
    home_path = std::getenv("HOME");
    EXPECT_NE(std::string(std::getenv("XDG_DATA_HOME")), "/nonexistent-before");
    EXPECT_TRUE(fs::exists(AddinFolder() + "Orvane.Dat"));
  }
  EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), "/nonexistent-before");
  EXPECT_EQ(std::getenv("XDG_STATE_HOME"), nullptr);
  EXPECT_FALSE(fs::exists(home_path));
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qz::eval
