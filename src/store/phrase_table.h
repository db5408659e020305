#ifndef QUENZIL_STORE_PHRASE_TABLE_H_
#define QUENZIL_STORE_PHRASE_TABLE_H_

#include <vector>

#include "platform/number.h"
#include "store/state.h"

// modDB: building the phrase table from the data files.
namespace qz {

// The phrase table's 16-bit limit on its records.
inline constexpr int kMaxPhraseRecords = kMaxWhole16;

// Rebuilds PhraseTable and PhraseCount from the phrase file and the custom
// filter file in s.DataFolder: the built-in records first, then one record
// per custom filter (its text stripped of blanks and upper-cased, its
// category line as Whole16() turned into a verdict id by
// VerdictCategoryOfFilterId, its weight line as the score). Lets the host
// process its pending window messages once per record; a verdict that runs
// meanwhile goes on scoring the previous table, which stays in place until
// the new one is complete.
//
// Then, unless learning is off, the learned records (LoadLearnedPhrases: as
// many as fit below 32767 records in all), which become the table's last
// LearnedCount records; a learned phrase file that is missing, empty or
// cannot be used adds none, so the table is exactly the one without it.
//
// No error handler: a missing file, a short file (err::kInputPastEndOfFile),
// a count or id outside 16 bits or a table of more than 32767 records
// (err::kOverflow), a phrase file byte that cannot be descrambled, or a
// phrase or custom filter file that is not one (err::kInvalidFileFormat,
// PhraseFileReader, CustomFilterFileReader) reaches the caller, with the
// number and description it had and a detail naming the file, what is wrong
// and what the filter does now. A table that failed to load is never used in
// part: the table that loaded whole before stays, or, when there is none,
// s.PhraseTableUnusable is set (the verdict then refuses to judge) and the
// detail says how to restore the file (the shipped phrase file's folder,
// when the program ships one). A phrase file of no records loads (the
// sender lists and the custom filters still judge), reported once per
// add-in as a notice titled "Quenzil 1.5".
void LoadPhraseTable(AddinState& s);

// Replaces PhraseTable and PhraseCount (the size of `records`, which must not
// exceed 32767) whole, so that the next verdict prepares the new table.
// Tests and LoadPhraseTable use it; a verdict already running keeps the
// table it started with.
void SetPhraseTable(AddinState& s, std::vector<PhraseRecord> records);

// Replaces the learned records at the end of the table (the last
// LearnedCount records) by `learned`, keeping the built-in records and the
// custom filters before them; err::kOverflow (nothing changed) when the table
// would exceed 32767 records. A verdict afterwards is bit for bit the one
// SetPhraseTable with the same records gives, and costs little more when only
// a few learned records changed since the last call.
void SetLearnedPhrases(AddinState& s, std::vector<PhraseRecord> learned);

// Changes the learned records by `changes`, sorted by position (at one
// position, the records that come before it first, then at most one change
// that removes the record there); the table is then the one
// SetLearnedPhrases with the changed records gives, and so is the verdict,
// which takes only the changes into what it prepared. Costs about what the
// changes and the records after the first of them take to move.
// err::kOverflow when the table would exceed 32767 records,
// err::kInvalidProcedureCall when a change lies outside the learned records
// or out of order; nothing changed in either case.
void ChangeLearnedPhrases(AddinState& s, std::vector<LearnedRecordChange> changes);

}  // namespace qz

#endif  // QUENZIL_STORE_PHRASE_TABLE_H_
