#include "store/phrase_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "store/categories.h"
#include "store/data_files.h"
#include "store/learned_phrases.h"
#include "store/phrase_file.h"

namespace qz {

void SetPhraseTable(AddinState& s, std::vector<PhraseRecord> records) {
  if (records.size() > 32767) Raise(err::kOverflow);
  s.PhraseCount = static_cast<int16_t>(records.size());
  s.LearnedCount = 0;
  s.PhraseTable = std::move(records);
  ++s.PhraseTableVersion;
  s.PreparedPhrases.reset();
}

void SetLearnedPhrases(AddinState& s, std::vector<PhraseRecord> learned) {
  const size_t kept = s.PhraseTable.size() -
                      std::min<size_t>(s.PhraseTable.size(), std::max<int16_t>(0, s.LearnedCount));
  if (kept + learned.size() > 32767) Raise(err::kOverflow);
  s.PhraseTable.resize(kept);
  s.PhraseTable.insert(s.PhraseTable.end(), std::make_move_iterator(learned.begin()),
                       std::make_move_iterator(learned.end()));
  s.PhraseCount = static_cast<int16_t>(s.PhraseTable.size());
  s.LearnedCount = static_cast<int16_t>(learned.size());
  ++s.LearnedPhrasesVersion;  // the engine keeps what it prepared of the rest
}

void LoadPhraseTable(AddinState& s) {
  // The new table is built aside and published once, so that a verdict
  // running in a yield below never sees it half built.
  std::vector<PhraseRecord> table;
  size_t announced = 0;
  try {
    {
      PhraseFileReader phrases(DataFilePath(s.DataFolder, kPhraseFileName));
      announced = static_cast<size_t>(phrases.count());
      for (int i = 0; i < phrases.count(); ++i) {
        s.env.loop.DoEvents();
        table.push_back(phrases.ReadRecord());
      }
    }
    CustomFilterFileReader custom(DataFilePath(s.DataFolder, kCustomFilterFileName));
    const int64_t total = static_cast<int64_t>(announced) + custom.count();
    if (total > 32767) Raise(err::kOverflow);
    announced = static_cast<size_t>(total);
    for (int32_t i = 0; i < custom.count(); ++i) {
      s.env.loop.DoEvents();
      CustomFilterFileReader::Filter filter = custom.ReadFilter();
      PhraseRecord record;
      record.Phrase = UpperCase(TrimBlanks(filter.text));
      record.Category = VerdictCategoryOfFilterId(Whole16(filter.category));
      record.Score = ToSingle(Number(filter.weight));
      table.push_back(std::move(record));
    }
  } catch (...) {
    // The announced total stays; records not read are empty and score
    // nothing.
    table.resize(announced);
    SetPhraseTable(s, std::move(table));
    s.LearnedCount = 0;
    throw;
  }
  std::vector<PhraseRecord> learned =
      LoadLearnedPhrases(s, kMaxPhraseRecords - static_cast<int>(table.size()));
  const auto learned_count = static_cast<int16_t>(learned.size());
  for (PhraseRecord& record : learned) table.push_back(std::move(record));
  SetPhraseTable(s, std::move(table));
  s.LearnedCount = learned_count;
}

}  // namespace qz
