#include "lexicon.h"

#include <fstream>
#include <sstream>

#include "platform/failure.h"
#include "platform/text.h"

namespace qz::train {
namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// `term` occurs in `phrase` where a word starts (or the term itself starts
// with a mark, which is its own boundary).
bool OccursAtWordStart(std::string_view term, std::string_view phrase) {
  for (size_t at = phrase.find(term); at != std::string_view::npos;
       at = phrase.find(term, at + 1)) {
    if (at == 0 || !IsAlnum(phrase[at - 1]) || !IsAlnum(term[0])) return true;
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
      if (trimmed.size() >= 3 && trimmed.back() == ']' && trimmed[1] >= '1' && trimmed[1] <= '7' &&
          (trimmed[2] == ' ' || trimmed[2] == ']')) {
        id = trimmed[1] - '0';
      }
      if (id < 0) Raise(err::kInvalidPropertyValue, "lexicon line " + Decimal(number) +
                                                        ": a section is [id name], id 1 to 7");
      lexicon.sections_.push_back({static_cast<int16_t>(id), {}});
      continue;
    }
    if (lexicon.sections_.empty()) {
      Raise(err::kInvalidPropertyValue,
            "lexicon line " + Decimal(number) + ": a term before the first section");
    }
    lexicon.sections_.back().terms.push_back(LowerCase(trimmed));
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
    for (const std::string& term : section.terms) {
      if (OccursAtWordStart(term, phrase)) return section.category;
    }
  }
  return category::kSpamSign;
}

}  // namespace qz::train
