#ifndef QUENZIL_ENGINE_VERDICT_H_
#define QUENZIL_ENGINE_VERDICT_H_

#include <array>
#include <cstdint>

#include "engine/verdict_observer.h"
#include "host/object_model.h"
#include "store/state.h"

// Scoring one message against the phrase table, and the verdict.
namespace qz {

// A total at or above it is junk; also the early stop of the weighted
// categories.
inline constexpr float kJunkThreshold = 3.0f;

// The unweighted single-precision sum of the scores of the phrases of
// category `category` found in the item, in table order: a phrase found in
// the body adds its score once, found in the subject twice. The body is
// searched, or the HTML body (markup and all) when the body is empty; the
// texts are read from the host afresh at every call and compared lower-cased.
// An empty phrase occurs in every non-empty text. Lets the host process its
// pending window messages (s.env.loop) after every hit, so nested events can
// run; the table it started with stays in use until it returns.
//
// Never fails: any failure (the host refusing a text, a single-precision
// overflow of the sum) is shown in its own OK box titled "Quenzil" with
// ErrorText("GetPhraseScore", ...), and the call returns 0.
//
// When `observer` is set, every hit and the result are reported to it
// (VerdictObserver), with no other difference.
float GetPhraseScore(AddinState& s, host::Ref<host::MailItem> item, int16_t category,
                     VerdictObserver* observer = nullptr);

// What one verdict found; IsJunkMail returns `junk`.
struct Verdict {
  int16_t sender = 0;  // CheckSender's result
  // CategoryScore[n] is the score of category id n for n = 1..8 (index 0 is
  // unused); weighted categories after the early stop stay 0.
  std::array<float, 9> CategoryScore{};
  float category0 = 0.0f;  // GetPhraseScore for category 0
  float total = 0.0f;
  bool junk = false;
};

// The verdict on one mail item: CheckSender, then category 8, then the
// weighted categories in the order General, Adult, Money, Free, Debt,
// Personal, Casino, each score times (weight * 0.2) * 1.4 computed in double
// and stored in single precision, the weight read from the settings store
// at this moment. Once category 8 and the weighted scores so far reach 3.0
// (Casino not counted) the remaining weighted categories are neither
// searched nor their weights read. Then category 0; the total is the
// sender's result plus category 0 plus CategoryScore[1..8] in index order,
// all in single precision, and the item is junk when it reaches 3.0.
// Failures of CheckSender and single-precision overflows (err::kOverflow)
// reach the caller. While no phrase table can be used
// (s.PhraseTableUnusable, LoadPhraseTable) nothing is judged: the call fails
// with err::kNoPhraseTable at once, its detail naming the file to restore.
//
// When `observer` is set, the sender check, every phrase hit, every category
// scored, the early stop and the total are reported to it as they happen
// (VerdictObserver), with no other difference; verdicts nested in this one's
// yields are not reported.
Verdict JudgeMail(AddinState& s, host::Ref<host::MailItem> item,
                  VerdictObserver* observer = nullptr);

// JudgeMail(s, item, observer).junk.
bool IsJunkMail(AddinState& s, host::Ref<host::MailItem> item, VerdictObserver* observer = nullptr);

}  // namespace qz

#endif  // QUENZIL_ENGINE_VERDICT_H_
