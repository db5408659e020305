#ifndef QUENZIL_LEARNING_COMMON_PHRASES_H_
#define QUENZIL_LEARNING_COMMON_PHRASES_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/object_model.h"
#include "learning/candidates.h"

// Phrases too common in normal mail to be learned. The verdict finds a
// phrase anywhere in a text, so a candidate of a spam message such as "http",
// "and" or "pro" (inside "problem") also fires in most normal messages: a
// lesson on spam that gives it weight junks normal mail, and the few normal
// messages a user corrects cannot take that back. The learner skips the
// candidates on a list of them, measured on the training mail and kept with
// the program (common-phrases.txt, built in).
namespace qz::learning {

// A message's texts as the verdict reads them, lower-cased: the subject, and
// the plain body, or the HTML body when the plain one is empty.
struct MessageTexts {
  std::string subject;
  std::string body;
};
MessageTexts TextsOf(host::MailItem& item);

// A set of phrases looked up without a copy.
class PhraseSet {
 public:
  PhraseSet() = default;
  explicit PhraseSet(const std::vector<std::string>& phrases);
  bool Contains(std::string_view phrase) const { return phrases_.find(phrase) != phrases_.end(); }
  size_t size() const { return phrases_.size(); }

 private:
  TextSet phrases_;
};

// The candidates of `messages` (under `limits`, those `guard` lets through)
// that occur anywhere in the subject or the body of at least `share` (0..1)
// of the `normal` messages, as the verdict would find them; sorted.
std::vector<std::string> CommonPhrases(const std::vector<MessageTexts>& messages,
                                       const std::vector<MessageTexts>& normal, double share,
                                       const CandidateLimits& limits, const FragmentGuard& guard);

// The list kept with the program, and the set of it.
const std::vector<std::string>& BuiltInCommonPhrases();
const PhraseSet& BuiltInCommonPhraseSet();

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_COMMON_PHRASES_H_
