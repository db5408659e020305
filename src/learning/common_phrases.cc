/*
 * Finds the candidate phrases of one group of messages that also turn up in a given share of
 * normal mail, and serves phrase sets for lookup. Candidates are gathered without repeats, one
 * matcher built from them scans each normal message, and the counts per message decide what is
 * returned.
 */
#include "learning/common_phrases.h"

#include <algorithm>

#include "engine/phrase_matcher.h"
#include "platform/text.h"

namespace qz::learning {

MessageTexts TextsOf(host::MailItem& item) {
  std::string body = item.Body();
  if (body.empty()) body = item.HTMLBody();
  return {LowerCase(item.Subject()), LowerCase(body)};
}

PhraseSet::PhraseSet(const std::vector<std::string>& phrases)
    : phrases_(phrases.begin(), phrases.end()) {}

std::vector<std::string> CommonPhrases(const std::vector<MessageTexts>& messages,
                                       const std::vector<MessageTexts>& normal, double share,
                                       const CandidateLimits& limits, const FragmentGuard& guard) {
  std::vector<std::string> candidates;
  {
    // Holds views into the strings of `messages`, not copies. A candidate the guard refuses is
    // remembered too, so it is tested once.
    std::unordered_set<std::string_view> seen;
    for (const MessageTexts& m : messages) {
      for (const std::string* text : {&m.subject, &m.body}) {
        ForEachCandidate(*text, limits, [&](std::string_view c) {
          if (seen.insert(c).second && !guard.FiresInsideWords(c)) candidates.emplace_back(c);
        });
      }
    }
  }
  // The matcher reports positions in `candidates`, so that order must stay fixed from here on.
  const PhraseMatcher matcher(candidates);
  std::vector<uint32_t> messages_with(candidates.size(), 0);
  std::vector<uint32_t> found;
  std::vector<uint8_t> counted(candidates.size(), 0);
  for (const MessageTexts& m : normal) {
    found.clear();
    matcher.Find(m.subject, found);
    matcher.Find(m.body, found);
    for (uint32_t i : found) {
      if (counted[i]) continue;
      counted[i] = 1;
      ++messages_with[i];
    }
    // Clears just the marks this message set; a phrase in both subject and body has counted once.
    for (uint32_t i : found) counted[i] = 0;
  }
  // (The share of the count, less a hair so that 2 % of 1,300 is 26.)
  const double needed = std::max(1.0, share * static_cast<double>(normal.size()) - 1e-9);
  std::vector<std::string> common;
  for (size_t i = 0; i < candidates.size(); ++i) {
    // A share of 0.02 over 1,010 messages needs 20.2, so 21. The floor of 1 drops candidates never
    // found, even when `normal` is empty.
    if (messages_with[i] >= needed) common.push_back(candidates[i]);
  }
  std::sort(common.begin(), common.end());
  return common;
}

const PhraseSet& BuiltInCommonPhraseSet() {
  static const PhraseSet set(BuiltInCommonPhrases());
  return set;
}

}  // namespace qz::learning
