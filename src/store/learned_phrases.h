#ifndef QUENZIL_STORE_LEARNED_PHRASES_H_
#define QUENZIL_STORE_LEARNED_PHRASES_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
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
// ScoreOfLearnedText(LearnedScoreText(score)), bit for bit, mostly without
// writing and reading the text (the learner scores thousands of weights per
// message).
float LearnedScore(double score);

// The file, line by line: "score category phrase", the three fields separated
// by one blank each; the phrase is the rest of the line, blanks included, and
// is not empty. The score is a decimal number (as LearnedScoreText writes it;
// read with ScoreOfLearnedText), the category "8" or "0". Lines starting with
// "#" and empty lines are skipped; a UTF-8 byte order mark at the start is
// ignored. There is no count line.
//
// The records of the learned phrase file at `path`, in file order (Phrase,
// Score as ScoreOfLearnedText reads it, Category). A missing file holds none.
// A line that is not valid UTF-8 or not a record as above fails with
// err::kInvalidFileFormat, whose description names the file and the line ("The
// learned phrase file \"...\" is damaged: line 7 ..."); other read failures
// are TextFileReader's.
std::vector<PhraseRecord> ReadLearnedPhrases(std::string_view path);

// Replaces the file at `path` whole and atomically (TextFileWriter: CR LF
// line ends, old or new file, never half) with a comment saying what the
// file is, then one line per record in the order given. Fails with
// err::kInvalidPropertyValue, writing nothing, for a record the file cannot
// hold: a category other than 8 and 0, an empty phrase, one that holds CR or
// LF or is not valid UTF-8, a score that is not finite.
void WriteLearnedPhrases(std::string_view path, const std::vector<PhraseRecord>& records);

// At most `room` of `records` (none when room <= 0): when there are more, the
// ones with the largest scores by magnitude are kept (the earlier one of two
// equal ones), in their order. Every loader of learned records caps them so,
// so a table built in memory and one loaded from the file agree.
std::vector<PhraseRecord> FitLearnedRecords(std::vector<PhraseRecord> records, int room);

// The learned records LoadPhraseTable appends: those of the learned phrase
// file in s.DataFolder, at most `room` of them (FitLearnedRecords); none when
// learning is off (LearningEnabled). Never fails: a file that cannot be used
// gives no records and a message box (OK, titled kLearningTitle) naming it.
// A damaged one (err::kInvalidFileFormat) is first kept aside (KeepFileAside
// with the label "damaged"), so it is reported once and never overwritten;
// one that cannot be read stays where it is.
std::vector<PhraseRecord> LoadLearnedPhrases(AddinState& s, int room);

// Tells the user, in a message box (OK, titled kLearningTitle), that the
// learning file at `path` cannot be used, with `failure`'s description and
// then `consequence`. A damaged file (err::kInvalidFileFormat, whose description
// names it) is first kept aside (KeepFileAside, label "damaged") and the box
// says where; any other failure is said to be one of reading the file.
void ReportUnusableLearningFile(AddinState& s, const std::string& path, const Failure& failure,
                                std::string_view consequence);

// The title of the learning's message boxes: notices, not failures of the
// command that shows them.
inline constexpr std::string_view kLearningTitle = "Quenzil Learning";

}  // namespace qz

#endif  // QUENZIL_STORE_LEARNED_PHRASES_H_
