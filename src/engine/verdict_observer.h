#ifndef QUENZIL_ENGINE_VERDICT_OBSERVER_H_
#define QUENZIL_ENGINE_VERDICT_OBSERVER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/failure.h"

// Watching one verdict as it is made, to explain it ("why is this junk?").
//
// JudgeMail, IsJunkMail, CheckSender and GetPhraseScore take an optional
// VerdictObserver. When it is null they behave exactly as without one; when
// it is set they call it at the points below, in the order the verdict does
// its work, and change nothing else: the same texts are read, the same
// weights, the same sums in the same order, the same boxes and yields. An
// observer only ever sees what the verdict it was handed to does: verdicts
// that run nested inside it (during its yields) get no observer.
//
// The numbers handed over are the verdict's own values, not recomputed: the
// total in OnTotal is bit for bit the one IsJunkMail compares with 3.0, and
// the phrase hits of one category, added in the order they are reported,
// give bit for bit that category's unweighted sum.
//
// Every callback has an empty default, so an observer overrides only what it
// shows. Callbacks must not throw, and must not change the phrase table, the
// sender lists or the settings; the string views they receive are valid only
// during the call.
namespace qz {

// Which list a sender entry belongs to.
enum class SenderListKind { kBanned, kAllowed };
// Which of the two sender texts an entry matched.
enum class SenderField { kAddress, kText };
// Where in the message a phrase was found. kHtmlBody is reported when the
// body was empty and the HTML body was searched in its place.
enum class TextPart { kBody, kHtmlBody, kSubject };

// One sender-list entry that matched.
struct SenderMatch {
  SenderListKind list;
  int index = 0;            // position in BannedList or AllowedList, from 1
  std::string_view entry;   // the entry as the list holds it
  SenderField field;        // the address or the second sender text
  std::string_view sender;  // that sender text, as the host gave it
  int16_t points = 0;       // 1000 for a banned entry, -1000 for an allowed one
};

// One addition to a category's sum. A phrase found in the subject is added
// twice, and so reported twice.
struct PhraseHit {
  std::string_view phrase;  // as the phrase table holds it (custom filters upper-cased)
  int record = 0;           // position in the phrase table, from 1
  TextPart where;
  float score = 0.0f;  // the record's score, added once by this hit
  int16_t category = 0;
  // (weight * 0.2) * 1.4 when JudgeMail scores a weighted category; empty for
  // the unweighted categories 0 and 8 and when GetPhraseScore is called on
  // its own. Shown for explanation: the weighted score itself is computed as
  // (sum * (weight * 0.2)) * 1.4 and is best read from CategoryResult.score.
  std::optional<double> weight_factor;
};

// What one category contributed to a verdict.
struct CategoryResult {
  int16_t category = 0;
  float phrase_score = 0.0f;            // GetPhraseScore's unweighted sum (0 after a failure)
  bool failed = false;                  // GetPhraseScore reported a failure and scored 0
  std::optional<double> weight;         // the number read from the weight key (weighted only)
  std::optional<double> weight_factor;  // (weight * 0.2) * 1.4 (weighted only)
  float score = 0.0f;  // what enters the total: CategoryScore[id], or category 0's sum
};

class VerdictObserver {
 public:
  virtual ~VerdictObserver() = default;

  // CheckSender: every entry that matches, in the order of the four passes
  // (banned against the address, banned against the second text, allowed
  // against the address, allowed against the second text), each pass over
  // all entries.
  virtual void OnSenderMatch(const SenderMatch& /*match*/) {}
  // CheckSender's result: 1000, -1000 or 0.
  virtual void OnSenderResult(int16_t /*result*/) {}

  // GetPhraseScore: every addition to the sum, in the order it is made,
  // before the host is let to process its messages for that hit.
  virtual void OnPhraseHit(const PhraseHit& /*hit*/) {}
  // GetPhraseScore is done with `category`: `failure` is null when it
  // returns `sum`, and names what went wrong (after its box was shown) when
  // it returns 0 instead.
  virtual void OnPhraseScore(int16_t /*category*/, float /*sum*/, const Failure* /*failure*/) {}

  // JudgeMail: one call per category it scored, in its order: 8, the
  // weighted categories it reached, 0.
  virtual void OnCategory(const CategoryResult& /*result*/) {}
  // JudgeMail stopped the weighted categories early: the phrase scores so
  // far (`running`, category 8 and the weighted ones reached) reached 3.0
  // after `last_category`; `skipped` lists, in order, the weighted
  // categories neither searched nor weighed.
  virtual void OnEarlyStop(int16_t /*last_category*/, float /*running*/,
                           std::span<const int16_t> /*skipped*/) {}
  // JudgeMail's total and verdict: total >= 3.0 is junk.
  virtual void OnTotal(float /*total*/, bool /*junk*/) {}
};

}  // namespace qz

#endif  // QUENZIL_ENGINE_VERDICT_OBSERVER_H_
