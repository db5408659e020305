#ifndef QUENZIL_STORE_LEARNED_PHRASES_H_
#define QUENZIL_STORE_LEARNED_PHRASES_H_

#include <string>
#include <string_view>
#include <vector>

#include "store/state.h"

// The learned phrase file: the phrases the filter learned from its user's
// corrections, beside the five data files in the data folder. Our own file,
// so unlike the others it is UTF-8 (learned phrases come from mail in every
// script); like them it has CR LF line ends and is replaced whole and
// atomically. One record per line, "score category phrase", readable and
// editable by a person; lines starting with "#" are comments. A missing file
// holds no records.
namespace qz {

inline constexpr std::string_view kLearnedPhraseFileName = "OrvaneLearn.Dat";
// At most this many learned records, so the phrase table stays within its
// 16-bit count with room for the built-in phrases and custom filters.
inline constexpr int kLearnedRecordCap = 20000;

// The score as the file writes it, and the single-precision value a reader
// gets back from that text: ScoreOfLearnedText(LearnedScoreText(x)) is the
// value every verdict uses, in memory and after a reload alike.
std::string LearnedScoreText(double score);
float ScoreOfLearnedText(std::string_view text);

}  // namespace qz

#endif  // QUENZIL_STORE_LEARNED_PHRASES_H_
