#include "store/learned_phrases.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "platform/failure.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "store/data_files.h"
#include "store/settings_keys.h"

namespace qz {

// Stand-ins for the learner's score text until it lands: the shortest
// decimal text of the single-precision value, and that text read back.
std::string LearnedScoreText(double score) {
  char text[40];
  auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<float>(score));
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

float ScoreOfLearnedText(std::string_view text) {
  float value = 0.0f;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<float>::infinity();
  return value;
}

// ---------------------------------------------------------------------------
// The file's reader and writer.

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void Damaged(const std::string& path, int line, std::string_view what) {
  Raise(err::kBadFileFormat, "The learned phrase file \"" + path + "\" is damaged: line " +
                                 Decimal(line) + " " + std::string(what) + ".");
}

// A score as a person may write it: an optional sign, digits with at most
// one full stop among them, and an exponent.
bool IsScoreText(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

bool IsWritablePhrase(std::string_view phrase) {
  return !phrase.empty() && phrase.find_first_of("\r\n") == std::string_view::npos &&
         IsValidUtf8(phrase);
}

}  // namespace

std::vector<PhraseRecord> ReadLearnedPhrases(std::string_view path) {
  std::vector<PhraseRecord> records;
  if (!PlainFileExists(path)) return records;
  TextFileReader file(path);
  const std::string name = ResolvePath(path);
  for (int line = 1; !file.AtEnd(); ++line) {
    std::string text = file.ReadRawLine();  // UTF-8 as it stands
    if (line == 1 && text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    if (!IsValidUtf8(text)) Damaged(name, line, "is not valid UTF-8");
    if (text.empty() || text[0] == '#') continue;
    const size_t first = text.find(' ');
    const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second == std::string::npos || second + 1 >= text.size()) {
      Damaged(name, line, "is not \"score category phrase\"");
    }
    const std::string_view score(text.data(), first);
    const std::string_view category(text.data() + first + 1, second - first - 1);
    if (!IsScoreText(score)) Damaged(name, line, "has no number for its score");
    if (category != "8" && category != "0")
      Damaged(name, line, "has a category other than 8 and 0");
    PhraseRecord record;
    record.Score = ScoreOfLearnedText(score.starts_with('+') ? score.substr(1) : score);
    if (!std::isfinite(record.Score)) Damaged(name, line, "has a score out of range");
    record.Category = category == "8" ? 8 : 0;
    record.Phrase = text.substr(second + 1);
    records.push_back(std::move(record));
  }
  return records;
}

void WriteLearnedPhrases(std::string_view path, const std::vector<PhraseRecord>& records) {
  for (const PhraseRecord& r : records) {
    if ((r.Category != 8 && r.Category != 0) || !IsWritablePhrase(r.Phrase) ||
        !std::isfinite(r.Score)) {
      Raise(err::kInvalidPropertyValue, "A learned phrase cannot be written: \"" + r.Phrase + "\"");
    }
  }
  TextFileWriter file(path);
  file.WriteRawLine(
      "# Quenzil's learned phrases: score, category (8 junk, 0 normal mail), phrase.");
  file.WriteRawLine("# Written from OrvaneLearn.State; learning again rewrites this file.");
  for (const PhraseRecord& r : records) {
    file.WriteRawLine(LearnedScoreText(r.Score) + (r.Category == 8 ? " 8 " : " 0 ") + r.Phrase);
  }
  file.Commit();
}

std::vector<PhraseRecord> FitLearnedRecords(std::vector<PhraseRecord> records, int room) {
  if (room <= 0) return {};
  if (records.size() <= static_cast<size_t>(room)) return records;
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::fabs(records[a].Score) > std::fabs(records[b].Score);
  });
  order.resize(static_cast<size_t>(room));
  std::sort(order.begin(), order.end());
  std::vector<PhraseRecord> kept;
  kept.reserve(order.size());
  for (size_t i : order) kept.push_back(std::move(records[i]));
  return kept;
}

std::vector<PhraseRecord> LoadLearnedPhrases(AddinState& s, int room) {
  if (!LearningEnabled(s.env.settings)) return {};
  const std::string path = DataFilePath(s.DataFolder, kLearnedPhraseFileName);
  try {
    return FitLearnedRecords(ReadLearnedPhrases(path), room);
  } catch (const Failure& failure) {
    std::string text = failure.description();
    if (failure.number() == err::kBadFileFormat) {
      try {
        text += std::string(kCrLf) + "It was kept as \"" + KeepFileAside(path, "damaged") + "\".";
      } catch (const Failure& kept) {
        text += std::string(kCrLf) + "It could not be kept aside (" + kept.description() + ").";
      }
    } else {
      text = "The learned phrase file \"" + ResolvePath(path) + "\" cannot be read: " + text + ".";
    }
    text += std::string(kCrLf) + "The filter works on without learned phrases.";
    s.env.ui.MsgBox(text, MsgBoxButtons::kOkOnly, kLearningTitle);
    return {};
  }
}

}  // namespace qz
