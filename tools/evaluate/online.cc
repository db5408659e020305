// The stream runs in one session of the command line's own composition, as
// `quenzil clean` runs: the Maildir host, the add-in loaded into it, the
// verdict on the session's AddinState. The learner is held in memory and
// hands its records to that state after each lesson, which is what the
// program does after writing them.
#include "online.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "cli/command_line.h"
#include "cli/session.h"
#include "engine/verdict.h"
#include "learning/teach.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "store/learned_phrases.h"
#include "store/phrase_table.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"

namespace qz::eval {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a run cannot distort the
// result.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The sender button `caption` pressed on `item` alone in the folder shown;
// the lists are read again so that the next verdict sees the new entry.
void PressSenderButton(cli::Session& session, host::Ref<host::Item> item,
                       std::string_view caption) {
  host::Ref<host::CommandBarControl> button = session.Button(caption);
  if (button.IsNothing()) {
    // RunOnline catches this for the message at hand, so a missing button marks the run as failed
    // but does not stop the stream.
    throw Failure(err::kObjectRequired, "no \"" + std::string(caption) + "\" button");
  }
  // The selection must be made before the click, since the item reaches the button only through
  // it.
  session.host().SetSelection({item});
  session.host().Click(button);
  LoadSenderLists(session.state());
}

// "Allow Sender" pressed on `item` alone in the folder shown, as a user
// answering a junked normal message does; the lists are read again so that
// the next verdict sees the new entry. The button also teaches the message
// as normal mail, through the learner of the files in the data folder; the
// stream's learner has learned it already, as the program's one learner
// would have (the same lesson again changes nothing), so its records are put
// back. The entries the list gained.
int32_t AllowAuthor(cli::Session& session, host::Ref<host::Item> item,
                    const learning::Learner& learner) {
  AddinState& s = session.state();
  // The count is taken before the press, so the result is the list's growth: 4 entries before and
  // 5 after give 1, an unchanged list gives 0.
  const int32_t before = s.AllowedCount;
  PressSenderButton(session, item, "Allow Sender");
  // Has to follow the press; done earlier, the button's own lesson would have the last word on the
  // records in the state.
  SetLearnedPhrases(s, learner.Records());
  return s.AllowedCount - before;
}

}  // namespace

// Results are appended to `texts`, and items that are no mail leave no gap, so positions in
// `texts` need not match positions in `files`.
bool ReadTexts(const std::vector<std::string>& files, const CleanOptions& options,
               std::vector<learning::MessageTexts>& texts, std::string& problems) {
  EvaluationHome home(files, options);
  if (!home.ok()) {
    problems = home.problem() + "\n";
    return false;
  }
  const cli::Arguments args = home.Arguments();  // the session keeps a reference
  std::ostringstream out, err;
  bool ok = true;
  {
    cli::Session session(args, out, err);
    if (!session.Start("")) {
      problems = err.str();
      return false;
    }
    for (const std::string& path : home.messages()) {
      // Caught per message: one that cannot be read makes the result false, but the rest are still
      // read, so false can come with a partly filled `texts`.
      try {
        host::Ref<host::Item> item = session.host().ItemForFile(path);
        if (item.IsNothing() || item->Kind() != host::ItemKind::kMail) continue;
        texts.push_back(learning::TextsOf(*item->AsMailItem()));
      } catch (const Failure& e) {
        err << path << ": " << e.description() << "\n";
        ok = false;
      }
    }
  }
  problems = err.str();
  return ok;
}

std::vector<std::string> ReadPhraseList(const std::string& path) {
  std::vector<std::string> phrases;
  TextFileReader file(path);
  while (!file.AtEnd()) {
    const std::string line = file.ReadRawLine();
    // The view points into `line` and is valid only for this round; emplace_back makes the copy
    // that is kept. Trimming comes before the "#" test, so an indented comment is skipped too,
    // while "a # b" stays a phrase as a whole.
    const std::string_view phrase = TrimBlanks(line);
    if (!phrase.empty() && phrase[0] != '#') phrases.emplace_back(phrase);
  }
  return phrases;
}

std::string ProtocolName(const OnlineOptions& options) {
  // Tested first, because senders_only overrides the other two choices in the name, just as it
  // replaces the learner in RunOnline.
  if (options.senders_only) return "Ban / Allow Sender on error";
  std::string name = options.feedback == Feedback::kFull ? "full feedback" : "train on error";
  if (options.allow_authors) name += " + allow";
  return name;
}

// ParseProtocol compares against these strings, so a tag changed here changes what it accepts:
// kFull with allow_authors gives "full+allow".
std::string ProtocolTag(const OnlineOptions& options) {
  if (options.senders_only) return "senders";
  std::string tag = options.feedback == Feedback::kFull ? "full" : "error";
  if (options.allow_authors) tag += "+allow";
  return tag;
}

bool ParseProtocol(std::string_view tag, OnlineOptions& options) {
  if (tag == "senders") {
    // With kOnError, RunOnline presses a sender button only where the verdict was wrong.
    options.feedback = Feedback::kOnError;
    options.allow_authors = false;
    options.senders_only = true;
    return true;
  }
  // Builds each combination and compares its tag, so the spellings live in ProtocolTag alone.
  // "full+allow" matches at the fourth candidate; an unknown tag matches none and leaves `options`
  // untouched.
  for (Feedback feedback : {Feedback::kOnError, Feedback::kFull}) {
    for (bool allow : {false, true}) {
      OnlineOptions candidate;
      candidate.feedback = feedback;
      candidate.allow_authors = allow;
      if (ProtocolTag(candidate) != tag) continue;
      options.feedback = feedback;
      options.allow_authors = allow;
      return true;
    }
  }
  return false;
}

// Taken by value because nth_element reorders its input; the caller's timings stay in the order
// they were measured.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  double median = values[middle];
  if (values.size() % 2 == 0) {
    // After nth_element nothing before `middle` is larger than the value there, so the largest of
    // that part is the lower middle value. For {4, 1, 3, 2} the upper is 3 and the lower is 2,
    // giving 2.5.
    median = (median + *std::max_element(values.begin(), values.begin() + middle)) / 2.0;
  }
  return median;
}

// Plays the stream in order: judge, count, trace, then correct, so each verdict depends on the
// corrections before it and never on its own label. Reordering the stream can change the figures.
OnlineFigures RunOnline(const std::vector<StreamMessage>& stream, const OnlineOptions& options,
                        const VerdictTrace& trace) {
  OnlineFigures f;
  std::vector<std::string> files;
  for (const StreamMessage& m : stream) {
    files.push_back(m.path);
    (m.spam ? f.spam : f.ham)++;
  }
  EvaluationHome home(files, options.clean);
  if (!home.ok()) {
    f.failed = true;
    f.problems = home.problem() + "\n";
    return f;
  }
  const cli::Arguments args = home.Arguments();
  std::ostringstream out, err;
  {
    cli::Session session(args, out, err);
    if (!session.Start("")) {
      f.failed = true;
      f.problems = err.str();
      return f;
    }
    AddinState& s = session.state();
    // Starts with no records, so whatever it knows at the end was learned from this stream.
    learning::Learner learner({}, options.learner);
    // Written before the first button press, so that the sender buttons add to the lists without
    // teaching the message as well.
    if (options.senders_only) SaveQzSetting(s.env.settings, keys::kLearning, "0");
    bool lists_read = true;
    try {
      // As a clean does before its first verdict.
      LoadSenderLists(s);
    } catch (const Failure& e) {
      err << "the sender lists: " << e.description() << "\n";
      f.failed = true;
      // Skips the whole stream, since verdicts without the lists would not be comparable; the
      // closing figures are still filled in.
      lists_read = false;
    }
    // A message that fails is reported and the stream goes on.
    for (size_t i = 0; i < stream.size() && lists_read; ++i) {
      const StreamMessage& message = stream[i];
      // Relies on the home keeping its messages in the order of `files`, which was built from the
      // stream: index i is the same message in both.
      const std::string& path = home.messages()[i];
      try {
        host::Ref<host::Item> item = session.host().ItemForFile(path);
        if (item.IsNothing() || item->Kind() != host::ItemKind::kMail) {
          // Such an item gets no verdict, no trace call and no correction.
          f.not_judged++;
          continue;
        }
        host::Ref<host::MailItem> mail = item->AsMailItem();
        // Started after the item has been fetched, so opening the file is not part of the judging
        // time.
        const Clock::time_point judging = Clock::now();
        const Verdict verdict = JudgeMail(s, mail);
        f.judge_seconds.push_back(SecondsSince(judging));
        if (message.spam && verdict.junk) f.spam_caught++;
        if (!message.spam && verdict.junk) f.ham_junked++;
        // Called before the correction, so a trace is delivered even if learning from this message
        // fails afterwards.
        if (trace) trace(i, message, verdict.total, verdict.junk);
        // Equal means the verdict was right: spam judged junk, or normal mail not judged junk.
        // With kOnError both go on to the next message uncorrected.
        if (options.feedback == Feedback::kOnError && verdict.junk == message.spam) continue;
        if (options.senders_only) {
          // The press may lengthen either list, so the sum is compared. In this mode
          // authors_allowed therefore includes banned entries as well.
          const int32_t before = s.BannedCount + s.AllowedCount;
          PressSenderButton(session, item, message.spam ? "Ban Sender" : "Allow Sender");
          f.authors_allowed += s.BannedCount + s.AllowedCount - before;
          // Counts a button press here, not a lesson; learn_seconds stays empty in this mode and
          // its median prints as 0.
          f.learned++;
          continue;
        }

        // Worked out before the clock starts, which keeps it out of the learning time.
        const std::string key = learning::KeyOf(*mail);
        const Clock::time_point learning = Clock::now();
        const learning::LearnOutcome outcome = learner.Learn(
            s, mail, message.spam ? learning::Label::kJunk : learning::Label::kNormal, key);
        f.learn_seconds.push_back(SecondsSince(learning));
        // A subset of learn_seconds: calls that left the weights alone would otherwise hide the
        // cost of a real update in the median.
        if (outcome.updated) f.update_seconds.push_back(f.learn_seconds.back());
        f.learned++;
        // Must come after Learn, because AllowAuthor puts back learner.Records(), which has to
        // contain this lesson already.
        if (options.allow_authors && verdict.junk && !message.spam) {
          f.authors_allowed += AllowAuthor(session, item, learner);
        }
      } catch (const Failure& e) {
        err << path << ": " << e.description() << "\n";
        // What was counted before the failure stays: a message that was judged but could not be
        // learned still has its verdict in the figures.
        f.failed = true;
      }
    }
    // Written once, after the last message. A failed write is reported and marks the run, but the
    // figures are still returned.
    if (!options.records_file.empty()) {
      try {
        WriteLearnedPhrases(options.records_file, learner.Records());
      } catch (const Failure& e) {
        err << options.records_file << ": " << e.description() << "\n";
        f.failed = true;
      }
    }
    f.updates = learner.state().updates;
    f.records = learner.Records().size();
    f.features = learner.state().features.size();
    f.failed = f.failed || session.Status() != cli::kExitOk;
  }
  // Unlike CleanAndCount, text on the error stream is passed on only when the run failed.
  if (f.failed) f.problems = err.str();
  return f;
}

void PrintOnline(const std::vector<std::pair<std::string, OnlineFigures>>& runs, bool tsv,
                 std::ostream& out) {
  char line[512];
  if (tsv) {
    out << "protocol\tspam\tspam_caught\tham\tham_junked\tnot_judged\tlearned\tupdates\t"
           "authors_allowed\trecords\tfeatures\tjudge_ms\tlearn_ms\tupdate_ms\n";
  }
  for (const auto& [name, f] : runs) {
    // From seconds to milliseconds: a median of 0.0042 prints as 4.200. A run without samples
    // gives 0.
    const double judge_ms = 1000.0 * Median(f.judge_seconds);
    const double learn_ms = 1000.0 * Median(f.learn_seconds);
    const double update_ms = 1000.0 * Median(f.update_seconds);
    if (tsv) {
      std::snprintf(line, sizeof line,
                    "%s\t%d\t%d\t%d\t%d\t%d\t%d\t%llu\t%d\t%zu\t%zu\t%.3f\t%.3f\t%.3f\n",
                    name.c_str(), f.spam, f.spam_caught, f.ham, f.ham_junked, f.not_judged,
                    f.learned, static_cast<unsigned long long>(f.updates), f.authors_allowed,
                    f.records, f.features, judge_ms, learn_ms, update_ms);
      out << line;
      // Leaves out the lines meant for people, so the table keeps exactly one row per run.
      continue;
    }
    std::snprintf(line, sizeof line,
                  "%-24s spam caught %4d of %4d (%6.2f %%)   normal junked %3d of %4d (%4.2f %%)\n",
                  name.c_str(), f.spam_caught, f.spam,
                  f.spam ? 100.0 * f.spam_caught / f.spam : 0.0, f.ham_junked, f.ham,
                  f.ham ? 100.0 * f.ham_junked / f.ham : 0.0);
    out << line;
    // The empty name is padded to the same 24 columns, which lines this row up under the one
    // above.
    std::snprintf(line, sizeof line,
                  "%-24s learned %d messages, %llu updates, %zu records (%zu phrases weighed), "
                  "%d authors allowed; median ms: judge %.3f, learn %.3f (%.3f when it updates)\n",
                  "", f.learned, static_cast<unsigned long long>(f.updates), f.records, f.features,
                  f.authors_allowed, judge_ms, learn_ms, update_ms);
    out << line;
    if (f.not_judged > 0) {
      std::snprintf(line, sizeof line, "%-24s %d items are no mail and were not judged\n", "",
                    f.not_judged);
      out << line;
    }
    // The flag can be set with no text to show, for instance by the session's status, so the
    // heading is never left without a line.
    if (f.failed) out << "problems:\n" << (f.problems.empty() ? "a failure box\n" : f.problems);
  }
}

}  // namespace qz::eval
