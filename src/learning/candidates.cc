/*
 * Cuts text into candidate phrases and tells which of them would also match inside longer,
 * ordinary words. One byte classifier, KindOf, decides what a word is for the tokenizer, for Words
 * and for the guard, so a change to it shifts all three together. The pieces handed out are views,
 * valid only while the caller's text lives. FragmentGuard does its heavy work once, in the
 * constructor, and afterwards answers by set lookups alone. Nothing here folds case, so text and
 * vocabulary must be lower-cased beforehand.
 */
#include "learning/candidates.h"

#include <algorithm>
#include <array>

namespace qz::learning {
namespace {

enum class Kind { kWord, kMark, kSeparator };

Kind KindOf(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
    return Kind::kWord;
  }
  // The blank, control characters, 0x7f and bytes from 0x80 up fall through to separator.
  if (c > ' ' && c < 0x7f) return Kind::kMark;
  return Kind::kSeparator;
}

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Token {
  size_t begin;
  size_t end;
  Kind kind;
};

// A mark token that may not start or end a phrase: plain sentence
// punctuation, which would only make copies of the phrase without it.
bool IsWeakMark(std::string_view mark) {
  // True when every character is in the set: "..." is weak, "!)" is not because of the "!".
  return mark.find_first_not_of(".,;'\"()-_*") == std::string_view::npos;
}

// Words are glued to non-ASCII letters: "caf" of "café" is no token.
bool TouchesForeign(std::string_view text, const Token& t) {
  // Relies on unsigned bytes: where char is signed, a plain char would never reach 0x80.
  auto foreign = [](unsigned char c) { return c >= 0x80; };
  return (t.begin > 0 && foreign(static_cast<unsigned char>(text[t.begin - 1]))) ||
         (t.end < text.size() && foreign(static_cast<unsigned char>(text[t.end])));
}

// Compared with the whole remainder of a word. The bare "d" and "r" serve words that end in "e",
// as in "saved" and "saver".
constexpr std::array<std::string_view, 12> kInflections = {"s",  "es",  "ed", "d",  "ing", "ings",
                                                           "er", "ers", "r",  "rs", "ly",  "'s"};

// Empty when the text starts with a mark, as "$100" does.
std::string_view FirstWord(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && KindOf(static_cast<unsigned char>(s[n])) == Kind::kWord) ++n;
  return s.substr(0, n);
}

std::string_view LastWord(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && KindOf(static_cast<unsigned char>(s[n - 1])) == Kind::kWord) --n;
  return s.substr(n);
}

}  // namespace

bool IsInflection(std::string_view rest) {
  return std::find(kInflections.begin(), kInflections.end(), rest) != kInflections.end();
}

// Tries each token as a start and extends it to the right. "free, now" gives "free", "free, now"
// and "now": "free," is held back because it ends in a weak mark.
void ForEachCandidate(std::string_view text, const CandidateLimits& limits,
                      const std::function<void(std::string_view)>& found) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < text.size();) {
    Kind kind = KindOf(static_cast<unsigned char>(text[i]));
    size_t j = i + 1;
    while (j < text.size() && KindOf(static_cast<unsigned char>(text[j])) == kind) ++j;
    // Separators are not stored; they show up later as the gap between two tokens' offsets.
    if (kind != Kind::kSeparator) tokens.push_back({i, j, kind});
    i = j;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& first = tokens[i];
    if (TouchesForeign(text, first)) continue;
    if (first.kind == Kind::kMark &&
        (first.end - first.begin > static_cast<size_t>(limits.max_mark_run) ||
         IsWeakMark(text.substr(first.begin, first.end - first.begin)))) {
      continue;
    }
    int words = 0;
    for (size_t j = i; j < tokens.size() && j < i + limits.max_tokens; ++j) {
      const Token& t = tokens[j];
      if (j > i) {
        size_t gap = t.begin - tokens[j - 1].end;
        // A single tab or line end also leaves a gap of 1, hence the test for a real blank.
        bool joined = gap == 0 || (gap == 1 && text[tokens[j - 1].end] == ' ');
        if (!joined) break;
      }
      // Ends the extension, since every longer candidate from this start would contain the same
      // token.
      if (TouchesForeign(text, t)) break;
      std::string_view piece = text.substr(t.begin, t.end - t.begin);
      if (t.kind == Kind::kWord) {
        if (++words > limits.max_words) break;
      } else if (piece.size() > static_cast<size_t>(limits.max_mark_run)) {
        break;
      }
      size_t bytes = t.end - first.begin;
      // The length only grows, so too long ends the loop while too short goes on: "$" is skipped,
      // then "$100" is reported.
      if (bytes > static_cast<size_t>(limits.max_bytes)) break;
      if (bytes < static_cast<size_t>(limits.min_bytes)) continue;
      if (t.kind == Kind::kMark && IsWeakMark(piece)) continue;
      found(text.substr(first.begin, bytes));
    }
  }
}

std::vector<std::string_view> Candidates(std::string_view text, const CandidateLimits& limits) {
  std::vector<std::string_view> out;
  ForEachCandidate(text, limits, [&](std::string_view c) { out.push_back(c); });
  // std::unique drops only neighbouring repeats, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (KindOf(c) != Kind::kWord) {
      ++i;
      continue;
    }
    size_t j = i;
    bool letters = true;
    while (j < text.size() && KindOf(static_cast<unsigned char>(text[j])) == Kind::kWord) {
      letters = letters && IsLetter(static_cast<unsigned char>(text[j]));
      ++j;
    }
    Token t{i, j, Kind::kWord};
    // A run with a digit is dropped whole, so "covid19" does not yield "covid". The apostrophe is
    // a mark, so "don't" yields "don".
    if (letters && j - i >= 3 && !TouchesForeign(text, t)) out.push_back(text.substr(i, j - i));
    i = j;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Stores every proper piece of each word, n(n+1)/2 - 1 of them for n letters before repeats and
// inflections drop out. For "offers", the prefixes "offer", "offe" and "off" are left out, since
// "s", "rs" and "ers" are inflections, while "of" is stored.
FragmentGuard::FragmentGuard(const std::vector<std::string>& ordinary_words,
                             const std::vector<std::string>& common_words)
    : common_(common_words.begin(), common_words.end()) {
  for (const std::string& w : ordinary_words) {
    for (size_t i = 0; i < w.size(); ++i) {
      for (size_t j = i + 1; j <= w.size(); ++j) {
        if (i == 0 && j == w.size()) continue;
        std::string part = w.substr(i, j - i);
        if (i > 0) {
          inner_.insert(part);
          if (j == w.size()) suffixes_.insert(part);
        } else if (!IsInflection(std::string_view(w).substr(j))) {
          prefixes_.insert(part);
        }
      }
    }
  }
}

bool FragmentGuard::FiresInsideWords(std::string_view candidate) const {
  const std::string_view first = FirstWord(candidate);
  const std::string_view last = LastWord(candidate);
  if (first.size() == candidate.size()) {  // a single word
    // A common word is excused only at a word's start. With "carefree" in the vocabulary, "free"
    // is caught through inner_ even if it is common.
    return inner_.count(first) > 0 || (prefixes_.count(first) > 0 && common_.count(first) == 0);
  }
  // The rest of the phrase must follow directly, so its first word can only match the tail of a
  // longer word: "rapist now" matches in "therapist now". The last word likewise matches only a
  // beginning.
  if (!first.empty() && suffixes_.count(first) > 0 && common_.count(first) == 0) return true;
  if (!last.empty() && prefixes_.count(last) > 0 && common_.count(last) == 0) return true;
  return false;
}

const FragmentGuard& BuiltInFragmentGuard() {
  // Built on first use and then shared. With common_ empty, no stored prefix or suffix is excused.
  static const FragmentGuard guard(BuiltInOrdinaryWords(), {});
  return guard;
}

}  // namespace qz::learning
