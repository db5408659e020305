/*
 * Keeps one table of phrase records in the add-in state, with the learned records as its last
 * LearnedCount entries. LoadPhraseTable gathers the records from the data files and publishes them
 * through SetPhraseTable, while SetLearnedPhrases and ChangeLearnedPhrases touch only the tail.
 * Each of the three setters checks the 32767 limit before it changes the state and then raises a
 * version number: PhraseTableVersion for a whole new table, LearnedPhrasesVersion for a new tail.
 * PhraseCount and LearnedCount must follow every change of the table.
 */
#include "store/phrase_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "store/categories.h"
#include "store/data_files.h"
#include "store/learned_phrases.h"
#include "store/phrase_file.h"

namespace qz {

void SetPhraseTable(AddinState& s, std::vector<PhraseRecord> records) {
  if (records.size() > 32767) Raise(err::kOverflow);
  s.PhraseTableLoaded = true;
  // A table that is now whole ends the refusal an earlier failed load left behind.
  s.PhraseTableUnusable.reset();
  s.PhraseCount = static_cast<int16_t>(records.size());
  // All records count as not learned at first; a caller whose table ends in learned ones must set
  // LearnedCount afterwards, as LoadPhraseTable does.
  s.LearnedCount = 0;
  s.PhraseTable = std::move(records);
  ++s.PhraseTableVersion;
}

void SetLearnedPhrases(AddinState& s, std::vector<PhraseRecord> learned) {
  // A negative LearnedCount is taken as 0 and one above the table size as that size, so the
  // subtraction cannot wrap.
  const size_t kept = s.PhraseTable.size() -
                      std::min<size_t>(s.PhraseTable.size(), std::max<int16_t>(0, s.LearnedCount));
  if (kept + learned.size() > 32767) Raise(err::kOverflow);
  s.PhraseTable.resize(kept);
  s.PhraseTable.insert(s.PhraseTable.end(), std::make_move_iterator(learned.begin()),
                       std::make_move_iterator(learned.end()));
  s.PhraseCount = static_cast<int16_t>(s.PhraseTable.size());
  s.LearnedCount = static_cast<int16_t>(learned.size());
  ++s.LearnedPhrasesVersion;  // the engine keeps what it prepared of the rest
  // The old list led to an earlier version and does not describe the step to this one.
  s.LearnedChanges.clear();
}

// Works in two passes: the first checks every change and works out the final size without touching
// the state, the second applies them. Positions refer to the learned records as they were before
// the call, not as shifted by earlier changes in the list.
void ChangeLearnedPhrases(AddinState& s, std::vector<LearnedRecordChange> changes) {
  const size_t count = std::min<size_t>(s.PhraseTable.size(), std::max<int16_t>(0, s.LearnedCount));
  const size_t begin = s.PhraseTable.size() - count;
  size_t size = s.PhraseTable.size();
  bool moves = false;  // some record comes or goes: the ones after it move
  for (size_t i = 0; i < changes.size(); ++i) {
    const LearnedRecordChange& c = changes[i];
    const bool in_order = i == 0 || c.position > changes[i - 1].position ||
                          (c.position == changes[i - 1].position && !changes[i - 1].removes);
    // With 4 learned records, positions 0 to 3 can be removed or replaced, while position 4 can
    // only take a record added at the end.
    if (c.position > count || (c.removes && c.position == count) || !in_order) {
      Raise(err::kInvalidProcedureCall);
    }
    // A change that both removes and brings a record is a replacement and leaves the size alone;
    // only one without the other shifts the records behind it.
    if (c.removes != c.record.has_value()) {
      moves = true;
      // The -1 becomes the largest size_t, and adding that wraps round to one less, as intended.
      size += c.record ? 1 : -1;
    }
  }
  if (size > 32767) Raise(err::kOverflow);
  if (!moves) {
    // With nothing shifting, each position still points at its old record and can be overwritten
    // directly.
    for (LearnedRecordChange& c : changes) {
      if (c.record) s.PhraseTable[begin + c.position] = std::move(*c.record);
    }
  } else {
    // The records from the first change on, moved aside and back.
    const size_t first = begin + (changes.empty() ? count : changes.front().position);
    std::vector<PhraseRecord> rest(std::make_move_iterator(s.PhraseTable.begin() + first),
                                   std::make_move_iterator(s.PhraseTable.end()));
    s.PhraseTable.resize(first);
    // Reserves the final size once, so the appends below do not reallocate.
    s.PhraseTable.reserve(size);
    size_t next = first - begin;  // the old position of rest's next record
    auto keep_until = [&](size_t position) {
      for (; next < position; ++next) {
        s.PhraseTable.push_back(std::move(rest[next - (first - begin)]));
      }
    };
    // Example: the learned records are A B C D, and the changes add X at 1, remove 1 and add Y at
    // 3. A stays put and B C D are set aside; X is appended, B is skipped, C is kept, Y is
    // appended and D follows, giving A X C Y D.
    for (LearnedRecordChange& c : changes) {
      keep_until(c.position);
      if (c.removes) ++next;
      if (c.record) s.PhraseTable.push_back(std::move(*c.record));
    }
    keep_until(count);
  }
  s.PhraseCount = static_cast<int16_t>(s.PhraseTable.size());
  s.LearnedCount = static_cast<int16_t>(s.PhraseTable.size() - begin);
  // The records' contents have moved into the table, but each optional still has a value, so the
  // list still tells where and how the table changed.
  s.LearnedChanges = std::move(changes);
  // The changes lead from the version just before this one to this one, so they are of use only to
  // a reader that stands exactly there.
  s.LearnedChangesTo = ++s.LearnedPhrasesVersion;
}

namespace {

// What a user can do about a file that failed to load, and what the filter
// does meanwhile.
std::string Remedy(const AddinState& s, std::string_view file_name, bool kept_old_table) {
  const std::string path = ResolvePath(DataFilePath(s.DataFolder, file_name));
  std::string text = kept_old_table ? "The filter goes on with the phrase table it loaded before. "
                                    : "No mail is judged until the phrase table loads. ";
  if (file_name == kPhraseFileName) {
    text += "Restore " + path;
    if (!s.env.shipped_data_folder.empty()) {
      text += ", for instance by copying " + DataFilePath(s.env.shipped_data_folder, file_name) +
              " over it";
    } else {
      text += " from the program's shipped data";
    }
  } else {
    text += "Restore " + path +
            " from a copy, or replace it by a file holding the single line 0 (no filters of "
            "your own)";
  }
  return text + ", then start the program again or save the Settings.";
}

// The failure as raised, with what went wrong and what to do on a line of
// its own each.
Failure Explained(const Failure& failure, const std::string& remedy) {
  Failure explained(failure.number(), failure.description());
  std::string detail = failure.detail();
  explained.AddDetail(detail.empty() ? remedy : detail + "\n" + remedy);
  return explained;
}

}  // namespace

void LoadPhraseTable(AddinState& s) {
  // The new table is built aside and published only when it is whole, so
  // that a verdict running in a yield below never sees it half built and a
  // file that fails half way never leaves half a table behind.
  std::vector<PhraseRecord> table;
  // Tells the handler below which file was being read, so it must change before the next file is
  // opened.
  std::string_view reading = kPhraseFileName;
  int16_t built_in = 0;
  try {
    {
      PhraseFileReader phrases(DataFilePath(s.DataFolder, kPhraseFileName));
      built_in = phrases.count();
      table.reserve(static_cast<size_t>(phrases.count()));  // at most 32767
      for (int i = 0; i < phrases.count(); ++i) {
        s.env.loop.DoEvents();
        table.push_back(phrases.ReadRecord());
      }
      phrases.ExpectEnd();
    }
    reading = kCustomFilterFileName;
    CustomFilterFileReader custom(DataFilePath(s.DataFolder, kCustomFilterFileName));
    // Added in 64 bits and checked before any filter is read: 30000 phrases and 5000 filters are
    // each within the limit, but not together.
    const int64_t total = static_cast<int64_t>(table.size()) + custom.count();
    if (total > 32767) {
      RaiseWithDetail(err::kOverflow, "the phrase file and the custom filters hold " +
                                          Decimal(total) +
                                          " records together; a table holds at most 32767");
    }
    // A negative total cast to size_t would ask for an enormous table, hence the floor of 0.
    table.reserve(static_cast<size_t>(std::max<int64_t>(total, 0)));
    for (int32_t i = 0; i < custom.count(); ++i) {
      s.env.loop.DoEvents();
      CustomFilterFileReader::Filter filter = custom.ReadFilter();
      PhraseRecord record;
      // The built-in phrases are not upper-cased here; ReadRecord only trims them.
      record.Phrase = UpperCase(TrimBlanks(filter.text));
      record.Category = VerdictCategoryOfFilterId(Whole16(filter.category));
      record.Score = ToSingle(Number(filter.weight));
      table.push_back(std::move(record));
    }
  } catch (const Failure& failure) {
    const bool keep = s.PhraseTableLoaded;
    Failure explained = Explained(failure, Remedy(s, reading, keep));
    // Kept for verdicts that come later, with the same detail as the failure thrown now. With an
    // older table in place the state is left as it was.
    if (!keep) s.PhraseTableUnusable = Failure(err::kNoPhraseTable).AddDetail(explained.detail());
    throw explained;
  }
  // Outside the try, so a failure here would not get a remedy for the wrong file. The room left
  // cannot be negative, as the sum was checked above: 32000 records leave 767.
  std::vector<PhraseRecord> learned =
      LoadLearnedPhrases(s, kMaxPhraseRecords - static_cast<int>(table.size()));
  const auto learned_count = static_cast<int16_t>(learned.size());
  for (PhraseRecord& record : learned) table.push_back(std::move(record));
  SetPhraseTable(s, std::move(table));
  // Must follow SetPhraseTable, which sets it to 0. Left at 0, the next SetLearnedPhrases would
  // keep the old learned records and add the new ones behind them.
  s.LearnedCount = learned_count;
  // Looks at the phrase file alone, so the notice appears even when custom or learned records fill
  // the table.
  if (built_in == 0 && !s.EmptyPhraseFileReported) {
    // Set before the box opens, so a load that runs while it is showing does not open a second
    // one.
    s.EmptyPhraseFileReported = true;
    s.env.ui.MsgBox("The phrase file " + ResolvePath(DataFilePath(s.DataFolder, kPhraseFileName)) +
                        " holds no phrases: only the sender lists and your own filters judge "
                        "mail.",
                    MsgBoxButtons::kOkOnly, kDialogTitle);
  }
}

}  // namespace qz
