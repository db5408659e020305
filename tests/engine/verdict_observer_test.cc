/*
 * Checks what a VerdictObserver is told while a mail is judged, and that watching changes nothing.
 * Recorder turns each callback into one line of text, so the order of a whole verdict can be
 * compared with a list of strings, and it keeps the numbers to check against the verdict. Judge
 * runs a mail on a fresh state and collects the boxes, yields and settings reads it caused, which
 * lets a watched run be compared with an unwatched one. The remaining tests cover the early stop,
 * failing reads, nested verdicts and the two steps called alone.
 */
#include "engine/verdict_observer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/sender_check.h"
#include "engine/verdict.h"
#include "engine_test_util.h"
#include "platform/number.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/environment.h"

namespace qz {
namespace {

using host::memory::Op;

// "%g" keeps six significant digits and drops trailing zeros, so a factor stored as the float
// nearest 1.4 prints as "1.4" and a weight of 5 as "5".
std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The switch has no default, which lets a compiler warn when a part is added to the enum. The "?"
// covers a value outside it.
const char* PartName(TextPart part) {
  switch (part) {
    case TextPart::kBody:
      return "body";
    case TextPart::kHtmlBody:
      return "html";
    case TextPart::kSubject:
      return "subject";
  }
  return "?";
}

// Writes every event down as one line, and keeps the numbers to check them
// against the verdict's own.
class Recorder : public VerdictObserver {
 public:
  void OnSenderMatch(const SenderMatch& m) override {
    events.push_back(std::string(m.list == SenderListKind::kBanned ? "banned " : "allowed ") +
                     std::to_string(m.index) + " '" + std::string(m.entry) + "' " +
                     (m.field == SenderField::kAddress ? "address" : "text") + " '" +
                     std::string(m.sender) + "' " + std::to_string(m.points));
  }
  void OnSenderResult(int16_t result) override {
    events.push_back("sender " + std::to_string(result));
    sender = result;
  }
  // The factor is written only when there is one: hits in categories 8 and 0 carry none. The map
  // starts a new category at 0, and the hits are added in the order reported so that the sum can
  // be compared exactly with the category's phrase score.
  void OnPhraseHit(const PhraseHit& h) override {
    events.push_back("hit " + std::to_string(h.category) + " #" + std::to_string(h.record) + " '" +
                     std::string(h.phrase) + "' " + PartName(h.where) +
                     (h.weight_factor ? " x" + Num(*h.weight_factor) : ""));
    hit_sums[h.category] = AddSingle(hit_sums[h.category], h.score);
  }
  // The failure pointer is null when the search succeeded. The sum is kept in either case, apart
  // from hit_sums, so that the two can be checked against each other.
  void OnPhraseScore(int16_t category, float sum, const Failure* failure) override {
    events.push_back("score " + std::to_string(category) +
                     (failure ? " failed " + std::to_string(failure->number()) : ""));
    sums[category] = sum;
  }
  // Results are stored in the order of the calls, one for each category searched; categories
  // skipped by an early stop leave no entry.
  void OnCategory(const CategoryResult& r) override {
    events.push_back("category " + std::to_string(r.category) + (r.failed ? " failed" : "") +
                     (r.weight ? " weight " + Num(*r.weight) : ""));
    results.push_back(r);
  }
  // The span does not own the ids, so they are turned into text during the call instead of being
  // kept.
  void OnEarlyStop(int16_t last, float running, std::span<const int16_t> skipped) override {
    std::string text = "stop after " + std::to_string(last) + " skipping";
    for (int16_t id : skipped) text += " " + std::to_string(id);
    events.push_back(text);
    stop_running = running;
  }
  void OnTotal(float t, bool junk) override {
    events.push_back(junk ? "junk" : "not junk");
    total = t;
  }

  std::vector<std::string> events;
  int16_t sender = 0;
  std::map<int16_t, float> hit_sums;
  std::map<int16_t, float> sums;
  std::vector<CategoryResult> results;
  // These two start at -1 so that a callback that was not made cannot be mistaken for one that
  // reported 0.
  float stop_running = -1.0f;
  float total = -1.0f;
};

class VerdictObserverTest : public ::testing::Test {
 protected:
  VerdictObserverTest() { test::SetAllWeights(env.settings, "5"); }

  // The defaults matter to the sender tests: "ann" is in both the address and the name,
  // "example.com" only in the address.
  test::Ref<test::MemoryItem> Mail(std::string subject, std::string body, std::string html = "",
                                   std::string address = "ann@example.com",
                                   std::string name = "Ann Example") {
    return test::AddMail(env.inbox, std::move(subject), std::move(body), std::move(address),
                         std::move(name), std::move(html));
  }

  // Everything outside the verdict that a verdict can change or read.
  struct Trace {
    Verdict verdict;
    std::vector<std::string> boxes;
    int yields;
    std::vector<std::string> reads;
  };
  // Judges on a state of its own, with copies of the fixture's phrases and lists, so that one run
  // leaves nothing in the state for the next. Settings go through a recorder, while the user
  // interface and the message loop are the fixture's, where boxes and yields can be counted.
  Trace Judge(host::Ref<host::MailItem> item, VerdictObserver* observer) {
    test::RecordingSettings recording(env.settings);
    Services services{recording, env.ui, env.loop, env.shell, env.host.components(), {}, ""};
    AddinState st(services);
    st.PhraseTable = s.PhraseTable;
    st.PhraseCount = s.PhraseCount;
    st.BannedList = s.BannedList;
    st.BannedCount = s.BannedCount;
    st.AllowedList = s.AllowedList;
    st.AllowedCount = s.AllowedCount;
    // Boxes and yields add up over the whole test, so the boxes are cleared and the yield count is
    // noted before judging; only what this run causes ends up in the trace.
    env.ui.boxes.clear();
    const int before = env.loop.yields();
    Trace trace;
    trace.verdict = JudgeMail(st, item, observer);
    trace.boxes = env.ui.BoxTexts();
    trace.yields = env.loop.yields() - before;
    trace.reads = recording.reads;
    return trace;
  }

  test::TestEnvironment env;
  AddinState s{env.services};
};

TEST_F(VerdictObserverTest, ReportsEveryStepInOrderAndChangesNothing) {
  // The records are deliberately not in the order of their categories: hits name the record's
  // place in the table, counted from 1, while the verdict goes through categories 8, 7, 2 to 6, 1
  // and 0. The scores are 3 x 0.5 + 0.1 x 2.8 + 0.5 x 1.4 = 2.48 before category 0, which is below
  // 3, so every category is searched.
  SetPhraseTable(
      s, {{"free gift", 0.5f, 8}, {"Casino", 0.5f, 1}, {"meeting", -0.25f, 0}, {"cash", 0.1f, 3}});
  // Saved over the fixture's 5, so that "cash" shows the factor 2.8 where weight 5 gives 1.4.
  SaveWeight(env.settings, keys::kMoney, "10");
  // Each matching entry is reported for each field it matches: "example.com" once, "nobody" not at
  // all, the empty entry twice. The result is still a single -1000, not the sum of the five
  // reported matches, which would be 1000.
  s.BannedList = {"example.com", "nobody", ""};
  s.BannedCount = 3;
  s.AllowedList = {"ANN"};
  s.AllowedCount = 1;
  auto item = Mail("Free gift", "a free gift, casino cash and a meeting");

  Recorder recorder;
  // The same mail is judged with and without an observer. The order of the settings reads is
  // compared too, so an observer may not cause an extra read or move one.
  const Trace watched = Judge(item, &recorder);
  const Trace plain = Judge(item, nullptr);
  EXPECT_EQ(watched.verdict.total, plain.verdict.total);
  EXPECT_EQ(watched.verdict.CategoryScore, plain.verdict.CategoryScore);
  EXPECT_EQ(watched.boxes, plain.boxes);
  EXPECT_EQ(watched.yields, plain.yields);
  EXPECT_EQ(watched.reads, plain.reads);

  const std::vector<std::string> expected = {
      "banned 1 'example.com' address 'ann@example.com' 1000",
      "banned 3 '' address 'ann@example.com' 1000",
      "banned 3 '' text 'Ann Example' 1000",
      "allowed 1 'ANN' address 'ann@example.com' -1000",
      "allowed 1 'ANN' text 'Ann Example' -1000",
      "sender -1000",
      "hit 8 #1 'free gift' body",
      "hit 8 #1 'free gift' subject",
      "hit 8 #1 'free gift' subject",
      "score 8",
      "category 8",
      "score 7",
      "category 7 weight 5",
      "score 2",
      "category 2 weight 5",
      "hit 3 #4 'cash' body x2.8",
      "score 3",
      "category 3 weight 10",
      "score 4",
      "category 4 weight 5",
      "score 5",
      "category 5 weight 5",
      "score 6",
      "category 6 weight 5",
      "hit 1 #2 'Casino' body x1.4",
      "score 1",
      "category 1 weight 5",
      "hit 0 #3 'meeting' body",
      "score 0",
      "category 0",
      "not junk",
  };
  EXPECT_EQ(recorder.events, expected);
  EXPECT_EQ(recorder.total, watched.verdict.total);
  EXPECT_EQ(recorder.sender, watched.verdict.sender);
  // The phrase score is the sum before weighting and must agree with both the single hits and the
  // reported sum; a category without hits gives 0 from either map. The weighted score is compared
  // with the verdict, which keeps category 0 in a field of its own.
  for (const CategoryResult& r : recorder.results) {
    EXPECT_EQ(r.phrase_score, recorder.hit_sums[r.category]) << r.category;
    EXPECT_EQ(r.phrase_score, recorder.sums[r.category]) << r.category;
    const float in_verdict =
        r.category == 0 ? watched.verdict.category0 : watched.verdict.CategoryScore[r.category];
    EXPECT_EQ(r.score, in_verdict) << r.category;
  }
}

TEST_F(VerdictObserverTest, TheHtmlBodyAndTheEarlyStopAreNamed) {
  // 2.0 + 1.0 x 1.4 = 3.4 reaches the limit after category 7. "adult" does occur in the mail, but
  // its category 2 is among those skipped, so no hit may be reported for it. Category 0 is still
  // searched after the stop.
  SetPhraseTable(s, {{"<b>winner", 2.0f, 8}, {"prize", 1.0f, 7}, {"adult", 1.0f, 2}});
  Recorder recorder;
  const Verdict v = JudgeMail(s, Mail("", "", "<b>WINNER</b> of a prize, adult"), &recorder);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"sender 0", "hit 8 #1 '<b>winner' html", "score 8",
                                      "category 8", "hit 7 #2 'prize' html x1.4", "score 7",
                                      "category 7 weight 5", "stop after 7 skipping 2 3 4 5 6 1",
                                      "score 0", "category 0", "junk"}));
  EXPECT_EQ(recorder.stop_running, 3.4f);
  EXPECT_EQ(recorder.total, v.total);
}

TEST_F(VerdictObserverTest, AFailingCallIsReportedWithItsFailure) {
  SetPhraseTable(s, {{"spam", 1.0f, 8}});
  auto item = Mail("spam", "spam");
  // Every category needs the subject, so all nine fail, each with a box of its own, and the
  // verdict still runs to its end.
  item->faults().Fail(Op::kSubject, err::kRefused);
  Recorder recorder;
  const Verdict v = JudgeMail(s, item, &recorder);
  ASSERT_EQ(recorder.results.size(), 9u);
  for (const CategoryResult& r : recorder.results) {
    EXPECT_TRUE(r.failed) << r.category;
    EXPECT_EQ(r.phrase_score, 0.0f);
  }
  // The event before this one is the sender's result. No hit comes between them although the body
  // contains "spam", so a failed search reports no hits and a score of 0.
  EXPECT_EQ(recorder.events[1], "score 8 failed 287");
  EXPECT_EQ(env.ui.boxes.size(), 9u);
  EXPECT_EQ(recorder.total, v.total);
}

TEST_F(VerdictObserverTest, NestedVerdictsAreNotReported) {
  SetPhraseTable(s, {{"alpha", 1.0f, 8}});
  auto outer = Mail("", "alpha");
  auto inner = Mail("", "alpha alpha");
  // Runs a second verdict on the same state at the outer one's first yield, without an observer.
  // Its mail hits the same phrase and would write the same lines, so a count of 2 below would mean
  // that the outer observer had heard the inner verdict.
  env.loop.PostAtYield(1, [&] { JudgeMail(s, inner); });
  Recorder recorder;
  JudgeMail(s, outer, &recorder);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "hit 8 #1 'alpha' body"), 1);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "not junk"), 1);
}

TEST_F(VerdictObserverTest, CheckSenderAndGetPhraseScoreReportOnTheirOwn) {
  s.BannedList = {"example"};
  s.BannedCount = 1;
  SetPhraseTable(s, {{"casino", 1.0f, 1}});
  auto item = Mail("casino", "");
  Recorder recorder;
  // Address and name both match and both are reported, yet the score is 1000 and not 2000.
  EXPECT_EQ(CheckSender(s, item, &recorder), 1000);
  // The subject counts twice, so one occurrence gives 2 x 1.0 = 2.0. Called alone, the function
  // returns the unweighted sum and its hits carry no factor, although category 1 has weight 5
  // here.
  EXPECT_EQ(GetPhraseScore(s, item, 1, &recorder), 2.0f);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"banned 1 'example' address 'ann@example.com' 1000",
                                      "banned 1 'example' text 'Ann Example' 1000", "sender 1000",
                                      "hit 1 #1 'casino' subject", "hit 1 #1 'casino' subject",
                                      "score 1"}));
}

}  // namespace
}  // namespace qz
