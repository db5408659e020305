// What learning costs, on the corpus's training messages with the shipped
// phrase table and first-run weights:
//
//  1. Learning one message against judging it. The stream alternates junk
//     and normal messages; each message is judged (JudgeMail) and learned
//     (Learner::Learn, every message fed back, plus the preparation of the
//     changed table that the next verdict would otherwise pay), the two in
//     turn first. Once with the learner's defaults (most messages are
//     judged right by a thick margin and change nothing), once with every
//     message changing the weights. Target: learning costs at most 3 times
//     judging, median over the messages.
//  2. The verdict with a learned table of kLearnedRecordCap records against
//     the shipped table alone, the two in turn on each message of
//     train-hold: the records learned from train-fit (every message an
//     update), filled up if need be with its most frequent candidate
//     phrases; and, for the size alone, made-up phrases that hardly occur.
//     Target: at most 2 times.
//
//   learning_cost_bench CORPUS [MESSAGES [defaults|update]]
// CORPUS holds the Maildirs train-spam/ and train-ham/ (only read); MESSAGES
// (default 2000) bounds the stream; "defaults" runs only the stream with the
// learner's defaults, "update" only the one in which every message changes
// the weights (for a profiler). Pin it to one core with taskset.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/verdict.h"
#include "host/maildir/message_parser.h"
#include "learning/candidates.h"
#include "learning/learner.h"
#include "platform/text.h"
#include "store/learned_phrases.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"
#include "support/environment.h"

namespace {

using namespace qz;
using Clock = std::chrono::steady_clock;

struct Message {
  host::maildir::ParsedMessage parsed;
  learning::Label label;
};

std::vector<Message> ReadFolder(const std::filesystem::path& maildir, learning::Label label) {
  std::vector<std::string> paths;
  for (const char* sub : {"cur", "new"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(maildir / sub, ec)) {
      if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Message> messages;
  for (const std::string& path : paths) {
    Message m{{}, label};
    if (host::maildir::ParseMessageFile(path, host::maildir::FolderKind::kMail, m.parsed) != 0) {
      continue;
    }
    if (m.parsed.kind == host::ItemKind::kMail) messages.push_back(std::move(m));
  }
  return messages;
}

// Junk and normal in turn while both last: the Maildirs <part>-spam and
// <part>-ham.
std::vector<Message> Stream(const std::filesystem::path& corpus, const std::string& part,
                            size_t limit) {
  std::vector<Message> spam = ReadFolder(corpus / (part + "-spam"), learning::Label::kJunk);
  std::vector<Message> ham = ReadFolder(corpus / (part + "-ham"), learning::Label::kNormal);
  std::vector<Message> stream;
  for (size_t i = 0; stream.size() < limit && (i < spam.size() || i < ham.size()); ++i) {
    if (i < spam.size()) stream.push_back(std::move(spam[i]));
    if (i < ham.size() && stream.size() < limit) stream.push_back(std::move(ham[i]));
  }
  return stream;
}

struct Mailbox : test::TestEnvironment {
  AddinState s{services};
  host::Ref<host::MailItem> empty;
  Mailbox() {
    for (std::string_view key : keys::kWeightKeys) SaveWeight(settings, key, "5");
    s.DataFolder = QZ_SOURCE_DIR "/data/";
    LoadPhraseTable(s);
    empty = inbox->Deliver({.subject = "", .body = "x"});
  }
  host::Ref<host::MailItem> Deliver(const Message& m) {
    return inbox->Deliver({.subject = m.parsed.subject,
                           .body = m.parsed.body,
                           .html_body = m.parsed.html_body,
                           .sender_address = m.parsed.sender_address,
                           .sender_name = m.parsed.sender_name});
  }
};

template <typename F>
double Seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void Report(const char* what, const std::vector<double>& ratios) {
  std::printf("  %-34s min %.2f  median %.2f  p90 %.2f  (%zu messages)\n", what,
              Quantile(ratios, 0.0), Quantile(ratios, 0.5), Quantile(ratios, 0.9), ratios.size());
}

// The first measurement, learning one message against judging it; returns
// the learner's records.
std::vector<PhraseRecord> LearningAgainstJudging(const std::vector<Message>& stream,
                                                 const learning::LearnerOptions& options,
                                                 const char* protocol) {
  Mailbox box;
  learning::Learner learner({}, options);
  JudgeMail(box.s, box.empty);  // the table prepared before anything is timed
  std::vector<double> all, updated, judge_us, learn_us;
  for (size_t i = 0; i < stream.size(); ++i) {
    const Message& m = stream[i];
    host::Ref<host::MailItem> item = box.Deliver(m);
    const std::string key =
        learning::MessageKey(m.parsed.message_id, m.parsed.subject, m.parsed.body);
    double judge = 0.0, learn = 0.0;
    bool changed = false;

    // The verdict keeps its last search of a text: another message judged
    // before each side, so that neither finds the other's.
    auto judge_it = [&] {
      GetPhraseScore(box.s, box.empty, 8);
      judge = Seconds([&] { JudgeMail(box.s, item); });
    };
    auto learn_it = [&] {
      GetPhraseScore(box.s, box.empty, 8);
      learn = Seconds([&] {
        changed = learner.Learn(box.s, item, m.label, key).updated;
        GetPhraseScore(box.s, box.empty, 8);  // the changed table prepared
      });
    };
    if (i % 2 == 0) {
      judge_it();
      learn_it();
    } else {
      learn_it();
      judge_it();
    }
    all.push_back(learn / judge);
    if (changed) updated.push_back(learn / judge);
    judge_us.push_back(judge * 1e6);
    learn_us.push_back(learn * 1e6);
  }
  std::printf(
      "Learning one message / judging it (%s, %zu messages, %d records"
      " at the end, %zu features):\n",
      protocol, stream.size(), box.s.LearnedCount, learner.state().features.size());
  Report("every message", all);
  Report("messages that changed weights", updated);
  std::printf("  median judge %.0f us, median learn %.0f us\n", Quantile(judge_us, 0.5),
              Quantile(learn_us, 0.5));
  return learner.Records();
}

// Fills `records` up to the cap with the stream's most frequent candidates.
void FillUp(const std::vector<Message>& stream, std::vector<PhraseRecord>& records) {
  std::unordered_map<std::string, int> count;
  const learning::CandidateLimits limits;
  for (const Message& m : stream) {
    for (const std::string& text :
         {LowerCase(m.parsed.subject),
          LowerCase(m.parsed.body.empty() ? m.parsed.html_body : m.parsed.body)}) {
      for (std::string_view c : learning::Candidates(text, limits)) ++count[std::string(c)];
    }
  }
  std::vector<std::pair<int, std::string>> by_count;
  for (auto& [phrase, n] : count) by_count.push_back({-n, phrase});
  std::sort(by_count.begin(), by_count.end());
  std::unordered_map<std::string, bool> have;
  for (const PhraseRecord& r : records) have[r.Phrase] = true;
  for (size_t i = 0; i < by_count.size() && records.size() < size_t{kLearnedRecordCap}; ++i) {
    const std::string& phrase = by_count[i].second;
    if (have.count(phrase) != 0) continue;
    const bool junk = i % 2 == 0;
    records.push_back({phrase, junk ? 0.05f : -0.05f, static_cast<int16_t>(junk ? 8 : 0)});
  }
}

void LearnedTableAgainstNone(const std::vector<PhraseRecord>& records,
                             const std::vector<Message>& stream, const char* what) {
  Mailbox none, learned;
  SetLearnedPhrases(learned.s, records);
  // Both tables prepared before anything is timed.
  JudgeMail(none.s, none.empty);
  JudgeMail(learned.s, learned.empty);
  std::vector<double> ratios;
  double none_total = 0.0, learned_total = 0.0;
  const int none_yields = none.loop.yields(), learned_yields = learned.loop.yields();
  for (size_t i = 0; i < stream.size(); ++i) {
    host::Ref<host::MailItem> a = none.Deliver(stream[i]);
    host::Ref<host::MailItem> b = learned.Deliver(stream[i]);
    double t_none = 0.0, t_learned = 0.0;
    auto run_none = [&] { t_none = Seconds([&] { JudgeMail(none.s, a); }); };
    auto run_learned = [&] { t_learned = Seconds([&] { JudgeMail(learned.s, b); }); };
    if (i % 2 == 0) {
      run_none();
      run_learned();
    } else {
      run_learned();
      run_none();
    }
    ratios.push_back(t_learned / t_none);
    none_total += t_none;
    learned_total += t_learned;
  }
  std::printf(
      "Verdict with %d learned records (%s) / with none (%d phrases before them),"
      " on %zu messages not learned from:\n",
      learned.s.LearnedCount, what, learned.s.PhraseCount - learned.s.LearnedCount, stream.size());
  Report("per message", ratios);
  std::printf(
      "  whole stream %.2f; phrase hits per message %.0f with the learned records, %.0f"
      " without\n",
      learned_total / none_total,
      static_cast<double>(learned.loop.yields() - learned_yields) / stream.size(),
      static_cast<double>(none.loop.yields() - none_yields) / stream.size());
}

// Made-up phrases of two or three made-up words, as the engine's own verdict
// bench uses: the cost of the table's size alone, with hardly a hit.
std::vector<PhraseRecord> MadeUpRecords(size_t count) {
  std::mt19937 rng(11);
  auto word = [&] {
    std::string w;
    const int length = 3 + static_cast<int>(rng() % 7);
    for (int k = 0; k < length; ++k) w += static_cast<char>('a' + rng() % 26);
    return w;
  };
  std::vector<PhraseRecord> records;
  for (size_t i = 0; i < count; ++i) {
    std::string p = word();
    for (int extra = 1 + static_cast<int>(rng() % 2); extra > 0; --extra) p += " " + word();
    const bool junk = i % 2 == 0;
    records.push_back({p, junk ? 0.05f : -0.05f, static_cast<int16_t>(junk ? 8 : 0)});
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: learning_cost_bench CORPUS [MESSAGES [defaults|update]]\n");
    return 2;
  }
  const size_t limit = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 2000;
  const std::string part = argc > 3 ? argv[3] : "";
  const std::vector<Message> stream = Stream(argv[1], "train", limit);
  if (stream.empty()) {
    std::fprintf(stderr, "no messages under %s/train-spam and train-ham\n", argv[1]);
    return 2;
  }
  // Every message fed back with the learner's defaults, and then with every
  // one changing the weights (no margin is thick enough), the most a
  // correction costs.
  learning::LearnerOptions every;
  every.thick_threshold = std::numeric_limits<double>::infinity();
  every.step = 10.0;
  if (part != "update") LearningAgainstJudging(stream, {}, "full feedback, default options");
  if (part != "defaults") {
    LearningAgainstJudging(stream, every, "full feedback, every message an update, step 10");
  }
  if (!part.empty()) return 0;
  // The learned table from one part of the training messages, judging the
  // others, which it has not seen.
  const std::vector<Message> fit = Stream(argv[1], "train-fit", limit);
  const std::vector<Message> hold = Stream(argv[1], "train-hold", limit);
  if (fit.empty() || hold.empty()) {
    std::fprintf(stderr, "no messages under %s/train-fit-* or train-hold-*\n", argv[1]);
    return 2;
  }
  std::vector<PhraseRecord> records =
      LearningAgainstJudging(fit, every, "train-fit, every message an update, step 10");
  FillUp(fit, records);
  LearnedTableAgainstNone(records, hold, "learned from train-fit");
  LearnedTableAgainstNone(MadeUpRecords(kLearnedRecordCap), hold, "made-up phrases");
  return 0;
}
