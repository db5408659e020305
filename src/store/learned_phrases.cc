/*
 * Converts learned phrase records to text lines and back, and limits how many are used. Scores are
 * cut to the digits the text form keeps, so a score computed in memory equals the one read back
 * later. Loading runs from the learning setting through the line parser to the size limit, and a
 * Failure on the way ends in a message box and an empty result. Writing checks the whole batch
 * before it opens the file.
 */
#include "store/learned_phrases.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <utility>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "store/data_files.h"
#include "store/settings_keys.h"

namespace qz {

// Six significant digits in plain decimals (no exponent, whatever the
// locale), trailing zeros dropped: "0.84", "-1.25", "12.3457".
std::string LearnedScoreText(double score) {
  // This must come before log10, which gives minus infinity for zero; converting that to int would
  // be undefined.
  if (!std::isfinite(score) || std::fabs(score) < 1e-12) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(score))));
  // The decimals are chosen to leave six significant digits. For 0.84 the magnitude is -1, so six
  // decimals give "0.840000", trimmed below to "0.84". For 1234567 the magnitude is 6 and the
  // clamp gives 0 decimals, so every whole digit is kept.
  const int decimals = std::clamp(5 - magnitude, 0, 17);
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, score, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  // Zeros may be dropped only after a decimal point; without this test "100" would shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") return "0";
  return text;
}

float ScoreOfLearnedText(std::string_view text) { return ToSingle(Number(text)); }

// The text holds `score` rounded to `decimals` places: the whole number
// nearest to score * 10^decimals, over 10^decimals. That product has six
// digits before the point, so its rounding error is far below 10^-6; the
// nearest whole number is the text's unless the product is that close to a
// half, when the text decides. Both the division and the number reader round
// correctly, so the double is the reader's.
float LearnedScore(double score) {
  if (!std::isfinite(score) || std::fabs(score) < 1e-12) return 0.0f;
  // The zero cutoff, magnitude and decimals must match those in LearnedScoreText. If one function
  // changes alone, scores in memory drift from those reloaded from the file.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(score))));
  const int decimals = std::clamp(5 - magnitude, 0, 17);
  const double scale = std::pow(10.0, decimals);
  const double product = score * scale;
  const double whole = std::nearbyint(product);
  // The text also decides for scores that need more than 15 decimals (magnitudes below 1e-10) and
  // for products of 1e15 and up. An example of the near-half case is 2.000005: five decimals make
  // the product about 200000.5.
  if (decimals > 15 || std::fabs(std::fabs(product - std::trunc(product)) - 0.5) < 1e-6 ||
      std::fabs(product) >= 1e15) {
    return ScoreOfLearnedText(LearnedScoreText(score));
  }
  if (whole == 0.0) return 0.0f;
  return ToSingle(whole / scale);
}

// ---------------------------------------------------------------------------
// The file's reader and writer.

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Being noreturn, this lets the parser below carry on after a failed check without a return of its
// own. Line numbers start at 1.
[[noreturn]] void Damaged(const std::string& path, int line, std::string_view what) {
  Raise(err::kInvalidFileFormat, "The learned phrase file \"" + path + "\" is damaged: line " +
                                     Decimal(line) + " " + std::string(what) + ".");
}

// A score as LearnedScoreText writes it and a person may: an optional sign,
// digits with at most one full stop among them; no exponent, which the
// number reader would silently stop at.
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
      return false;
    }
  }
  // Requiring a digit turns away "", "-" and ".", while "5." and ".5" pass.
  return digits > 0;
}

// Mirrors what ReadLearnedPhrases accepts: a line break would split one record into two lines, and
// an empty phrase would be reported as damage at the next load.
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
  // Comments and empty lines are counted too, so the number in a message matches what a text
  // editor shows.
  for (int line = 1; !file.AtEnd(); ++line) {
    std::string text = file.ReadRawLine();  // UTF-8 as it stands
    // The mark has to go before the "#" test, or a first line that is a comment would be parsed as
    // a record.
    if (line == 1 && text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    if (!IsValidUtf8(text)) Damaged(name, line, "is not valid UTF-8");
    if (text.empty() || text[0] == '#') continue;
    const size_t first = text.find(' ');
    // When there is no first blank, npos is passed on instead of searching from npos + 1, which
    // would wrap round to 0. In "0.84 8 free money" the blanks are at 4 and 6, so the category is
    // "8" and the phrase starts at 7.
    const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second == std::string::npos || second + 1 >= text.size()) {
      Damaged(name, line, "is not \"score category phrase\"");
    }
    // Both views point into text, which must stay unchanged until they have been used.
    const std::string_view score(text.data(), first);
    const std::string_view category(text.data() + first + 1, second - first - 1);
    if (!IsScoreText(score)) Damaged(name, line, "has no number for its score");
    if (category != "8" && category != "0")
      Damaged(name, line, "has a category other than 8 and 0");
    PhraseRecord record;
    try {
      record.Score = ScoreOfLearnedText(score);
    } catch (const Failure&) {
      Damaged(name, line, "has a score out of range");
    }
    record.Category = category == "8" ? 8 : 0;
    record.Phrase = text.substr(second + 1);
    records.push_back(std::move(record));
  }
  return records;
}

void WriteLearnedPhrases(std::string_view path, const std::vector<PhraseRecord>& records) {
  // All records are checked before the writer exists, so one bad record at the end cannot leave
  // earlier ones written.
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
  // A negative room must be caught here, since the casts to size_t below would make it huge.
  if (room <= 0) return {};
  if (records.size() <= static_cast<size_t>(room)) return records;
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Positions are sorted instead of records, so file order can be restored afterwards. Scores 1,
  // -2, 0.5, -1 with room 2 rank as positions 1, 0, 3, 2; the first two are kept and sorted back
  // to 0, 1, giving 1, -2. The stable sort is what prefers position 0 to position 3 on equal
  // magnitude.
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

void ReportUnusableLearningFile(AddinState& s, const std::string& path, const Failure& failure,
                                std::string_view consequence) {
  std::string text = failure.description();
  if (failure.number() == err::kInvalidFileFormat) {
    // Moving the file can fail as well; that failure is caught and added to the text, so the user
    // still gets the box.
    try {
      text += std::string(kCrLf) + "It was kept as \"" + KeepFileAside(path, "damaged") + "\".";
    } catch (const Failure& kept) {
      text += std::string(kCrLf) + "It could not be kept aside (" + kept.description() + ").";
    }
  } else {
    text = "The file \"" + ResolvePath(path) + "\" cannot be read: " + text + ".";
  }
  text += std::string(kCrLf) + std::string(consequence);
  s.env.ui.MsgBox(text, MsgBoxButtons::kOkOnly, kLearningTitle);
}

std::vector<PhraseRecord> LoadLearnedPhrases(AddinState& s, int room) {
  // With learning off the file is not even opened, so a damaged one is neither moved nor reported.
  if (!LearningEnabled(s.env.settings)) return {};
  const std::string path = DataFilePath(s.DataFolder, kLearnedPhraseFileName);
  try {
    return FitLearnedRecords(ReadLearnedPhrases(path), room);
  } catch (const Failure& failure) {
    ReportUnusableLearningFile(s, path, failure, "The filter works on without learned phrases.");
    return {};
  }
}

}  // namespace qz
