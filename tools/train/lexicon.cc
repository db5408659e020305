/*
 * Reads a topic lexicon line by line into sections of terms and gives a phrase the category of the
 * first section holding a term that occurs in it. Parsing keeps the file's order and the lookup
 * walks sections and terms in that same order, so moving a section can change results. Terms are
 * lower-cased while the phrase is compared as it comes, so callers must pass lower-case phrases.
 */
#include "lexicon.h"

#include <fstream>
#include <sstream>

#include "learning/candidates.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::train {
namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// `term` occurs in `phrase` as a word: where a word starts (or the term
// starts with a mark, which is its own boundary) and where it ends, or
// before an inflection ("loans"), or before anything when it is a stem.
bool OccursAsWord(const TopicLexicon::Term& term, std::string_view phrase) {
  const std::string& t = term.text;
  // Moves on by one character after a rejected hit, so a later one still counts: "win" in "twin
  // win" fails at 1, where a letter precedes it, and matches at 5.
  for (size_t at = phrase.find(t); at != std::string_view::npos; at = phrase.find(t, at + 1)) {
    if (at > 0 && IsAlnum(phrase[at - 1]) && IsAlnum(t[0])) continue;
    size_t end = at + t.size();
    if (term.stem || !IsAlnum(t.back())) return true;
    // The tail runs to the end of the word, apostrophes included: "loan" in "loan's" leaves "'s"
    // for IsInflection to decide.
    size_t rest = end;
    while (rest < phrase.size() && (IsAlnum(phrase[rest]) || phrase[rest] == '\'')) ++rest;
    std::string_view tail = phrase.substr(end, rest - end);
    if (tail.empty() || learning::IsInflection(tail)) return true;
  }
  return false;
}

}  // namespace

bool IsWeighted(int16_t category) { return category >= 1 && category <= 7; }

TopicLexicon TopicLexicon::Parse(std::string_view text) {
  TopicLexicon lexicon;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed.front() == '[') {
      int id = -1;
      // The length test guards index 2, and the check on the character after the digit keeps "[12
      // x]" from being read as section 1.
      if (trimmed.size() >= 3 && trimmed.back() == ']' && trimmed[1] >= '1' && trimmed[1] <= '7' &&
          (trimmed[2] == ' ' || trimmed[2] == ']')) {
        id = trimmed[1] - '0';
      }
      if (id < 0)
        Raise(err::kInvalidPropertyValue,
              "lexicon line " + Decimal(number) + ": a section is [id name], id 1 to 7");
      lexicon.sections_.push_back({static_cast<int16_t>(id), {}});
      continue;
    }
    if (lexicon.sections_.empty()) {
      Raise(err::kInvalidPropertyValue,
            "lexicon line " + Decimal(number) + ": a term before the first section");
    }
    Term term{LowerCase(trimmed), false};
    // A lone "*" stays a literal term, since an empty stem would occur in every phrase.
    if (term.text.size() > 1 && term.text.back() == '*') {
      term.text.pop_back();
      term.stem = true;
    }
    lexicon.sections_.back().terms.push_back(std::move(term));
  }
  return lexicon;
}

TopicLexicon TopicLexicon::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Raise(err::kFileNotFound, "cannot read the lexicon " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

int16_t TopicLexicon::CategoryOf(std::string_view phrase) const {
  for (const Section& section : sections_) {
    for (const Term& term : section.terms) {
      if (OccursAsWord(term, phrase)) return section.category;
    }
  }
  return category::kSpamSign;
}

}  // namespace qz::train
