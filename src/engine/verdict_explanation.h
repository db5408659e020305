#ifndef QUENZIL_ENGINE_VERDICT_EXPLANATION_H_
#define QUENZIL_ENGINE_VERDICT_EXPLANATION_H_

#include <string>

#include "engine/verdict.h"
#include "host/object_model.h"
#include "store/state.h"

namespace qz {

// A verdict together with the account of how it came about.
struct Explanation {
  Verdict verdict;              // what JudgeMail returned
  float observed_total = 0.0f;  // the total the verdict reported to its observer
  bool total_seen = false;
  std::string text;  // the account, one fact a line
};

// Judges `item` with JudgeMail, watching it as it works (VerdictObserver),
// and writes down: every sender-list entry that matched (with its +1000 or
// -1000) and the sender check's result; every phrase hit (the phrase, where
// it was found, its score, its category and that category's weight factor;
// a learned phrase, one of the table's last LearnedCount records, is marked
// "learned: ");
// each category's score; the early stop when it happened; and the total
// against 3.0. Scores are shown for a person to read, with two decimals
// (ScoreForPeople); a phrase found in the subject, which counts twice, is
// listed once with "×2". The last line, the total, gives the verdict's exact
// value as well, written so that it reads back as the same single-precision
// number. Failures that reach JudgeMail's caller reach this one's.
Explanation Explain(AddinState& s, host::Ref<host::MailItem> item);

// A score as the shortest decimal text that reads back as the same
// single-precision value ("4.2", "-995.8"), for machines.
std::string ScoreText(float value);

// A score as people read it: two decimals, rounded ("4.67", "-997.00",
// "0.00" for anything that rounds to zero, whatever its sign); from a
// billion on, in exponent form ("4.20e+37").
std::string ScoreForPeople(float value);

}  // namespace qz

#endif  // QUENZIL_ENGINE_VERDICT_EXPLANATION_H_
