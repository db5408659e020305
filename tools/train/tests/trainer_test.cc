#include "trainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "phrase_source.h"
#include "samples.h"
#include "store/phrase_file.h"
#include "support/temp_folder.h"

namespace qz::train {
namespace {

// A small labelled corpus made up here: spam and normal mail drawn from
// their own sentences by a fixed pseudo-random sequence, so every run sees
// the same messages.
std::vector<Sample> MadeUpCorpus() {
  const std::vector<std::string> spam_lines = {
      "Click here to claim your free gift today!",  "Limited time offer: order now and save 50%",
      "Earn extra income from home, no experience", "Lower your mortgage rate with one call",
      "You have been selected for a cash prize",    "Remove yourself from our mailing list here",
      "Online casino bonus for new players",        "Lose weight fast with our herbal pills"};
  const std::vector<std::string> ham_lines = {
      "The meeting is moved to Thursday afternoon.", "I attached the patch for the parser bug.",
      "Could you review the release notes?",         "The build fails on the test machine again.",
      "Lunch on Friday with the whole team?",        "Here are the minutes of yesterday's call.",
      "The kernel update fixed the network driver.", "Thanks for the quick reply and the logs."};
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  };
  std::vector<Sample> samples;
  for (int i = 0; i < 120; ++i) {
    const bool spam = i % 3 == 0;
    const auto& lines = spam ? spam_lines : ham_lines;
    std::ostringstream raw;
    raw << "From: someone" << i << "@example.org\r\nSubject: " << lines[next() % lines.size()]
        << "\r\n\r\n";
    for (int k = 0; k < 4; ++k) raw << lines[next() % lines.size()] << "\r\n";
    // Some lines of the other kind, so no single phrase tells them apart.
    const auto& other = spam ? ham_lines : spam_lines;
    if (next() % 3 == 0) raw << other[next() % other.size()] << "\r\n";
    raw << "Best regards, see you soon\r\n";
    std::optional<Sample> sample = SampleFromMessage(raw.str(), spam);
    EXPECT_TRUE(sample.has_value());
    sample->name = (spam ? "spam." : "ham.") + std::to_string(i);
    samples.push_back(std::move(*sample));
  }
  return samples;
}

TopicLexicon Lexicon() { return TopicLexicon::Parse("[4 free]\nfree\n[3 money]\nincome\ncash\n"); }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TrainerTest, SameInputGivesTheSameTableByteForByte) {
  const std::vector<Sample> samples = MadeUpCorpus();
  TrainOptions options;
  options.min_spam_messages = 2;
  options.min_ham_messages = 2;
  options.seed_phrases = {"free gift", "mortgage rate"};
  std::ostringstream log;
  test::TempFolder dir;
  std::vector<std::string> written;
  for (int run = 0; run < 2; ++run) {
    std::vector<TrainedPhrase> table = Train(samples, Lexicon(), options, log);
    ASSERT_FALSE(table.empty());
    const std::string path = dir.File("run" + std::to_string(run) + ".txt");
    WritePhraseSource(path, table, "made up");
    written.push_back(Bytes(path));
  }
  EXPECT_EQ(written[0], written[1]);
  // What was written reads back as a phrase file source, and files spam
  // phrases under the lexicon's categories.
  const std::vector<PhraseLines> records = ReadPlainPhraseFile(dir.File("run0.txt"));
  bool free_offer = false;
  for (const PhraseLines& r : records) free_offer = free_offer || r.category == "4";
  EXPECT_TRUE(free_offer);
}

TEST(TrainerTest, SignsOfNormalMailCostMoreWhenTheirPenaltyIsRaised) {
  const std::vector<Sample> samples = MadeUpCorpus();
  auto normal_signs = [&](double penalty) {
    TrainOptions options;
    options.min_spam_messages = 2;
    options.min_ham_messages = 2;
    options.normal_mail_penalty = penalty;
    std::ostringstream log;
    int n = 0;
    for (const TrainedPhrase& p : Train(samples, Lexicon(), options, log)) {
      if (p.category == category::kNormalMail) ++n;
    }
    return n;
  };
  EXPECT_GT(normal_signs(1.0), 0);
  EXPECT_EQ(normal_signs(1e6), 0);
}

TEST(TrainerTest, LexiconFilesWholeWordsAndStems) {
  const TopicLexicon lexicon =
      TopicLexicon::Parse("# comment\n[1 casino]\ngambl*\n[4 free]\nfree\n[3 money]\nloan\n$\n");
  struct Case {
    const char* phrase;
    int16_t category;
  };
  for (const Case& c : std::vector<Case>{{"free gift", 4},
                                         {"for free!", 4},
                                         {"freebsd ports", 8},  // not a word "free"
                                         {"carefree", 8},
                                         {"loans today", 3},  // an inflection
                                         {"gambling online", 1},
                                         {"only $10", 3}}) {
    EXPECT_EQ(lexicon.CategoryOf(c.phrase), c.category) << c.phrase;
  }
}

TEST(TrainerTest, PhrasesOfOneHalfOfTheMailAloneAreLeftOutWhenBothHalvesAreAsked) {
  // Spam in date order: a campaign ("winter sale") in the earlier half only,
  // a lasting sign ("click below") in every second spam message of both.
  std::vector<Sample> samples;
  for (int i = 0; i < 40; ++i) {
    std::string body;
    if (i < 20) body += "winter sale\n";
    if (i % 2 == 0) body += "click below\n";
    if (i >= 20 && i % 2 == 1) body += "act today\n";
    char name[32];
    std::snprintf(name, sizeof name, "spam.%03d", i);
    samples.push_back({name, true, "", body});
  }
  for (int i = 0; i < 80; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ham.%03d", i);
    samples.push_back({name, false, "the build", "the patch is attached\nthanks for the logs\n"});
  }
  auto kept = [&](int each_half, std::string_view word) {
    TrainOptions options;
    options.min_spam_messages = 2;
    options.min_ham_messages = 2;
    options.min_messages_each_half = each_half;
    std::ostringstream log;
    for (const TrainedPhrase& p : Train(samples, Lexicon(), options, log)) {
      if (p.score > 0 && p.phrase.find(word) != std::string::npos) return true;
    }
    return false;
  };
  // Identical occurrences keep the shortest text: "sale", "below", "act".
  EXPECT_TRUE(kept(0, "sale"));
  EXPECT_FALSE(kept(2, "sale"));
  EXPECT_FALSE(kept(2, "act"));  // the later half only
  EXPECT_TRUE(kept(2, "below"));
}

TEST(TrainerTest, CampaignsLinkSpamThatSharesMostWords) {
  const std::vector<Sample> samples = {
      {"spam.1", true, "cheap watches", "replica watches at low prices, order today"},
      {"ham.1", false, "cheap watches", "replica watches at low prices, order today"},
      {"spam.2", true, "loan offer", "your loan is approved, reply with your details"},
      {"spam.3", true, "cheap watches!", "replica watches at low prices, order now"},
      {"spam.4", true, "", ""},
  };
  // Normal mail belongs to no campaign, however much it resembles spam; a
  // message without words stands alone.
  EXPECT_EQ(Campaigns(samples, 0.5), (std::vector<int32_t>{0, -1, 1, 0, 2}));
  EXPECT_EQ(Campaigns(samples, 0.95), (std::vector<int32_t>{0, -1, 1, 2, 3}));
}

TEST(TrainerTest, SeedPriorKeepsUnseenSeedsAndYieldsToNormalMail) {
  std::vector<Sample> samples;
  for (int i = 0; i < 30; ++i) {
    samples.push_back({"spam." + std::to_string(i), true, "", "buy cheap pills online now"});
    samples.push_back({"ham." + std::to_string(i), false, "",
                       i < 10 ? "the lottery results in our newsletter" : "the patch is attached"});
  }
  auto score_of = [&](double prior, const std::string& phrase) {
    TrainOptions options;
    options.seed_phrases = {"wire transfer", "lottery"};
    options.seed_prior = prior;
    std::ostringstream log;
    for (const TrainedPhrase& p : Train(samples, Lexicon(), options, log)) {
      if (p.phrase == phrase) return p.score;
    }
    return 0.0f;
  };
  // Never seen in the training mail: only the prior puts it in the table.
  EXPECT_EQ(score_of(0.0, "wire transfer"), 0.0f);
  EXPECT_GT(score_of(1.0, "wire transfer"), 0.0f);
  // Seen in normal mail only: the prior does not make it a spam sign.
  EXPECT_EQ(score_of(1.0, "lottery"), 0.0f);
}

}  // namespace
}  // namespace qz::train
