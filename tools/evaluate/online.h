#ifndef QUENZIL_TOOLS_EVALUATE_ONLINE_H_
#define QUENZIL_TOOLS_EVALUATE_ONLINE_H_

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation.h"
#include "learning/common_phrases.h"
#include "learning/learner.h"
#include "stream.h"

// The filter as a user meets it over time: a stream of labelled mail, each
// message judged as it arrives and then corrected as a user would, the
// corrections going to the learner so that the next verdicts see them.
namespace qz::eval {

enum class Feedback {
  kOnError,  // only the mistakes are corrected ("train on error")
  kFull,     // every message is corrected with its label ("full feedback")
};

struct OnlineOptions {
  Feedback feedback = Feedback::kOnError;
  // A normal message the filter junked also has its author put on the Allow
  // Sender list, by the add-in's own "Allow Sender" button.
  bool allow_authors = false;
  // The corrections are the sender lists' alone, as before the filter
  // learned: a missed spam's author banned ("Ban Sender"), a junked normal
  // message's author allowed ("Allow Sender"), with learning off.
  bool senders_only = false;
  learning::LearnerOptions learner;
  CleanOptions clean;  // the phrase file to start from, where homes are made
  // When not empty, the learned phrase file the run ends with is written
  // there, for a person to read.
  std::string records_file;
};

struct OnlineFigures {
  int32_t spam = 0;                    // spam messages in the stream
  int32_t ham = 0;                     // normal messages in the stream
  int32_t spam_caught = 0;             // spam judged junk
  int32_t ham_junked = 0;              // normal mail judged junk
  int32_t not_judged = 0;              // items that are no mail (never judged, never junk)
  int32_t learned = 0;                 // messages handed to the learner
  uint64_t updates = 0;                // weight updates the learner made
  int32_t authors_allowed = 0;         // entries the Allow Sender list gained
  size_t records = 0;                  // learned records in the table at the end
  size_t features = 0;                 // phrases the learner holds a weight for
  std::vector<double> judge_seconds;   // each verdict
  std::vector<double> learn_seconds;   // each call of the learner
  std::vector<double> update_seconds;  // each of those calls that changed weights
  bool failed = false;                 // the session did not start, or a failure was reported
  std::string problems;
};

// Called after each message with its place in the stream, its label and the
// verdict's total and decision (for tests and traces).
using VerdictTrace =
    std::function<void(size_t position, const StreamMessage& message, float total, bool junk)>;

// Runs `stream` through the command line's session on an EvaluationHome
// whose Inbox holds the stream's messages: each mail item is judged with
// JudgeMail on the session's AddinState, as a clean judges it, then
// corrected per `options` with Learner::Learn (its true label, its
// MessageKey); the learned records join the phrase table at once.
OnlineFigures RunOnline(const std::vector<StreamMessage>& stream, const OnlineOptions& options,
                        const VerdictTrace& trace = {});

// The texts of the mail among `files` as the verdict reads them, each read
// by the command line's session as RunOnline reads it (items that are no
// mail are left out); false, with what went wrong in `problems`, when the
// session did not start or a message could not be read.
bool ReadTexts(const std::vector<std::string>& files, const CleanOptions& options,
               std::vector<learning::MessageTexts>& texts, std::string& problems);

// A list of phrases as common-phrases.txt holds them: one a line, blanks
// around it dropped, "#" comments and blank lines skipped. Throws Failure
// when the file cannot be read.
std::vector<std::string> ReadPhraseList(const std::string& path);

// "train on error", "full feedback", "train on error + allow", ...
std::string ProtocolName(const OnlineOptions& options);
// The protocol's short name: "error", "full", "error+allow", "full+allow",
// "senders".
std::string ProtocolTag(const OnlineOptions& options);
// Sets options' feedback and allow_authors from a short name; false when it
// is none.
bool ParseProtocol(std::string_view tag, OnlineOptions& options);

// The median of `values` (0 for none).
double Median(std::vector<double> values);

// One line per run for people, or a tab-separated table with a header line.
void PrintOnline(const std::vector<std::pair<std::string, OnlineFigures>>& runs, bool tsv,
                 std::ostream& out);

}  // namespace qz::eval

#endif  // QUENZIL_TOOLS_EVALUATE_ONLINE_H_
