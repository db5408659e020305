#ifndef QUENZIL_LEARNING_CANDIDATES_H_
#define QUENZIL_LEARNING_CANDIDATES_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Candidate phrases: the pieces of a lower-cased text that could become
// phrases of the table. A text is cut into tokens: runs of letters and
// digits (words), runs of other printable ASCII characters (marks), and
// everything else (line ends, tabs, runs of blanks, non-ASCII characters),
// which separates. A candidate is a run of whole tokens, joined either
// directly (a word and a mark: "free!", "$100") or by one blank, so that it
// occurs in the text exactly as it will be searched.
namespace qz::learning {

// Hashes a text given as any string type, so that sets and maps of strings
// are searched with a view and no copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

struct CandidateLimits {
  int min_bytes = 3;   // shorter phrases fire everywhere
  int max_bytes = 40;  // longer ones are sentences, not phrases
  int max_words = 3;
  int max_tokens = 6;
  int max_mark_run = 4;  // marks longer than this are rules and art
};

// The distinct candidates of `text`, sorted. Views into `text`.
std::vector<std::string_view> Candidates(std::string_view text, const CandidateLimits& limits);

// Calls `found` with every candidate of `text` in the order they start in it
// (those starting at the same token shortest first), repeats included.
void ForEachCandidate(std::string_view text, const CandidateLimits& limits,
                      const std::function<void(std::string_view)>& found);

// True when `rest`, following a word, only inflects it ("s", "ed", "ing", ...).
bool IsInflection(std::string_view rest);

// The words (runs of ASCII letters, at least three) of `text`, distinct.
std::vector<std::string_view> Words(std::string_view text);

// Guards against phrases that fire inside ordinary words: built from a
// vocabulary of ordinary words, it tells whether a candidate could match a
// piece of a longer word ("cialis" inside "specialist", "rapist" inside
// "therapist"). A piece at the start of a word counts as well ("anal" in
// "analysis") unless the rest is an inflection ("offer" in "offers") or the
// piece is a common word itself ("free" in "freedom" fires on a word that
// keeps its meaning). A phrase of several words can only run into longer
// words at its two ends.
class FragmentGuard {
 public:
  FragmentGuard(const std::vector<std::string>& ordinary_words,
                const std::vector<std::string>& common_words);

  // True when `candidate` can fire inside one of the ordinary words.
  bool FiresInsideWords(std::string_view candidate) const;

 private:
  TextSet inner_;     // substrings not at a word start
  TextSet suffixes_;  // proper suffixes of words
  TextSet prefixes_;  // proper prefixes not followed by an inflection
  TextSet common_;
};

// The ordinary words that hold a word of junk mail inside them, kept with the
// program (ordinary-words.txt, built in), lower-cased.
const std::vector<std::string>& BuiltInOrdinaryWords();

// The guard over the built-in ordinary words, with no common words: what a
// phrase learned at run time must not fire inside.
const FragmentGuard& BuiltInFragmentGuard();

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_CANDIDATES_H_
