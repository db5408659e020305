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
// against 3.0. Every number shown is the verdict's own value, written so
// that it reads back as the same single-precision number. Failures that
// reach JudgeMail's caller reach this one's.
Explanation Explain(AddinState& s, host::Ref<host::MailItem> item);

// A score as the shortest decimal text that reads back as the same
// single-precision value ("4.2", "-995.8").
std::string ScoreText(float value);

}  // namespace qz

#endif  // QUENZIL_ENGINE_VERDICT_EXPLANATION_H_
