#ifndef QUENZIL_TOOLS_TRAIN_LEXICON_H_
#define QUENZIL_TOOLS_TRAIN_LEXICON_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::train {

// Phrase file category ids, named by the weight key that scores them.
namespace category {
constexpr int16_t kNormalMail = 0;  // unweighted, negative scores
constexpr int16_t kCasino = 1;
constexpr int16_t kAdult = 2;
constexpr int16_t kMoney = 3;
constexpr int16_t kFree = 4;
constexpr int16_t kDebt = 5;
constexpr int16_t kPersonal = 6;
constexpr int16_t kGeneral = 7;
constexpr int16_t kSpamSign = 8;  // unweighted, positive scores
}  // namespace category

// True for the seven categories a weight applies to.
bool IsWeighted(int16_t category);

// A curated topic lexicon: terms filed under the weighted categories. The
// text form is one section per category, a line "[id name]" followed by one
// term per line; blank lines and lines starting with '#' are comments. A
// term matches a whole word, or one with an inflection added ("loan" files
// "loans", "win" does not file "windows"); a term ending in '*' is a stem
// and matches every word it begins ("gambl*" files "gambling").
// Sections are tried in file order, so a more specific topic listed first
// wins ("free casino bonus" is casino, not free offers).
class TopicLexicon {
 public:
  // Parses the text form; a Failure names the first bad line.
  static TopicLexicon Parse(std::string_view text);
  static TopicLexicon FromFile(const std::string& path);

  // The weighted category of a spam phrase: the first section with a term
  // that occurs in the phrase as a word; kSpamSign when none.
  int16_t CategoryOf(std::string_view phrase) const;

  struct Term {
    std::string text;  // lower-cased, without the '*'
    bool stem = false;
  };

 private:
  struct Section {
    int16_t category;
    std::vector<Term> terms;
  };
  std::vector<Section> sections_;
};

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_LEXICON_H_
