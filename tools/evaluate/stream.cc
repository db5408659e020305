/*
 * Turns mail into a labelled stream sorted by sending time. For each path, the header section is
 * scanned for its date field, the folded value is joined, and the text is stripped of comments,
 * cut into tokens and read left to right by position. Calendar arithmetic then gives seconds since
 * 1970 in UTC. Failures on the way come back as an empty optional, which becomes time 0 only when
 * the stream is built. The helpers keep no state between calls, but some rely on checks their
 * caller has already made.
 */
#include "stream.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <tuple>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qz::eval {
namespace {

// The text without its comments: parenthesised, possibly nested, with "\"
// quoting the next character.
std::string WithoutComments(std::string_view text) {
  std::string out;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash quotes only inside a comment, so "(a\)b)" is one comment. Outside it is kept and
    // becomes a token of its own.
    if (c == '\\' && depth > 0) {
      ++i;
    } else if (c == '(') {
      ++depth;
      // The blank keeps the neighbours apart: "10(x)20" must give two tokens, not "1020".
      out += ' ';
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      // A ")" with no open comment also lands here and stays in the text, while an unclosed "("
      // drops everything after it.
      out += c;
    }
  }
  return out;
}

// Runs of letters, runs of digits and the single characters , : + -; blanks
// separate, anything else is a token of its own that no rule accepts.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    // The character functions are undefined for negative values, which a plain char above 127 may
    // have.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (std::isalpha(c)) {
      while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
    } else if (std::isdigit(c)) {
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    }
    tokens.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return tokens;
}

// The upper bound keeps a later conversion to a number in range; a minimum of 1 rejects the empty
// token that stands for a missing one.
bool IsDigits(const std::string& token, size_t min_length, size_t max_length) {
  return token.size() >= min_length && token.size() <= max_length &&
         std::all_of(token.begin(), token.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool IsLetters(const std::string& token) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c));
  });
}

// 1..12 for a month's name, 0 otherwise.
int MonthOf(const std::string& token) {
  static const std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3 || !IsLetters(token)) return 0;
  const std::string head = LowerCase(token.substr(0, 3));
  for (size_t m = 0; m < kMonths.size(); ++m) {
    if (head == kMonths[m]) return static_cast<int>(m) + 1;
  }
  return 0;
}

bool IsDayName(const std::string& token) {
  static const std::array<const char*, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  if (token.size() < 3 || !IsLetters(token)) return false;
  const std::string head = LowerCase(token.substr(0, 3));
  return std::find_if(kDays.begin(), kDays.end(), [&](const char* d) { return head == d; }) !=
         kDays.end();
}

// Minutes east of UTC of a named zone.
int NamedZoneMinutes(const std::string& token) {
  const std::string name = LowerCase(token);
  static const std::array<std::pair<const char*, int>, 11> kZones = {{{"ut", 0},
                                                                      {"gmt", 0},
                                                                      {"z", 0},
                                                                      {"est", -300},
                                                                      {"edt", -240},
                                                                      {"cst", -360},
                                                                      {"cdt", -300},
                                                                      {"mst", -420},
                                                                      {"mdt", -360},
                                                                      {"pst", -480},
                                                                      {"pdt", -420}}};
  for (const auto& [zone, minutes] : kZones) {
    if (name == zone) return minutes;
  }
  // Unknown names count as UTC rather than making the date invalid.
  return 0;
}

bool IsLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
  static const std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1..12, since it indexes the table directly.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  year -= month <= 2 ? 1 : 0;
  // Division truncates towards zero, so negative years are shifted first to round down.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // March is month 0 here: 1 March gives day 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01 the year is 1969, era 4, day of era 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// The whole number of a token of digits (at most a few, so it fits).
int64_t Digits(const std::string& token) { return Whole32(token); }

}  // namespace

std::optional<int64_t> ParseMailDate(std::string_view text) {
  const std::vector<std::string> t = Tokens(WithoutComments(text));
  size_t i = 0;
  // Past the last token this yields an empty string, which fails every check below, so truncated
  // dates need no bounds tests.
  auto at = [&](size_t k) -> const std::string& {
    static const std::string kNone;
    return k < t.size() ? t[k] : kNone;
  };
  if (IsDayName(at(i))) {
    ++i;
    if (at(i) == ",") ++i;
  }
  if (!IsDigits(at(i), 1, 2)) return std::nullopt;
  const int day = static_cast<int>(Digits(at(i++)));
  const int month = MonthOf(at(i++));
  if (month == 0) return std::nullopt;
  if (!IsDigits(at(i), 2, 4)) return std::nullopt;
  const std::string& year_text = at(i++);
  int64_t year = Digits(year_text);
  // The number of digits decides, not the value: "02" is 2002 and "99" is 1999, but "0002" stays
  // year 2.
  if (year_text.size() == 2) year += year < 50 ? 2000 : 1900;
  if (year_text.size() == 3) year += 1900;

  if (!IsDigits(at(i), 1, 2) || at(i + 1) != ":" || !IsDigits(at(i + 2), 2, 2)) return std::nullopt;
  const int64_t hour = Digits(at(i));
  const int64_t minute = Digits(at(i + 2));
  i += 3;
  int64_t second = 0;
  if (at(i) == ":") {
    if (!IsDigits(at(i + 1), 2, 2)) return std::nullopt;
    second = Digits(at(i + 1));
    i += 2;
  }

  int64_t zone = 0;  // minutes east of UTC
  if (at(i) == "+" || at(i) == "-") {
    if (!IsDigits(at(i + 1), 4, 4)) return std::nullopt;
    const int64_t hhmm = Digits(at(i + 1));
    if (hhmm / 100 > 23 || hhmm % 100 > 59) return std::nullopt;
    // "-0700" gives 7 * 60 + 0 = 420, negated to -420.
    zone = (hhmm / 100 * 60 + hhmm % 100) * (at(i) == "-" ? -1 : 1);
  } else if (IsLetters(at(i))) {
    // Tokens after this point are never looked at, so trailing text does not spoil a date.
    zone = NamedZoneMinutes(at(i));
  }

  // The day can be checked only now that month and year are known. Second 60 is let through for
  // leap seconds and counts as the next minute's first second.
  if (month < 1 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  // Local time minus the offset is UTC: 10:00 at -0700 becomes 17:00.
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - zone * 60;
}

std::optional<int64_t> MessageDate(const std::string& path) {
  try {
    TextFileReader reader(path);
    std::string field;  // the Date field being read, folded lines joined
    bool in_date = false;
    while (!reader.AtEnd()) {
      const std::string line = reader.ReadRawLine();
      if (line.empty()) break;  // the end of the header section
      // Continuation lines are handled before the colon search, so a folded line containing
      // "Date:" is not taken for a field.
      if (line[0] == ' ' || line[0] == '\t') {
        if (in_date) field += line;
        continue;
      }
      // The next field ends the date, so the first Date field wins even if it turns out
      // unreadable.
      if (in_date) break;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      if (LowerCase(name) == "date") {
        in_date = true;
        field = line.substr(colon + 1);
      }
    }
    if (!in_date) return std::nullopt;
    return ParseMailDate(field);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::vector<StreamMessage> DateOrderedStream(const std::vector<std::string>& spam,
                                             const std::vector<std::string>& ham) {
  std::vector<StreamMessage> stream;
  for (bool is_spam : {true, false}) {
    for (const std::string& path : is_spam ? spam : ham) {
      // Dates before 1970 are negative and therefore sort ahead of undated messages.
      stream.push_back({path, is_spam, MessageDate(path).value_or(0)});
    }
  }
  auto key = [](const StreamMessage& m) {
    // The file name is a temporary and is held by value; the path is only referenced, which avoids
    // a copy per comparison.
    return std::make_tuple(m.time, std::filesystem::path(m.path).filename().string(),
                           std::cref(m.path));
  };
  std::sort(stream.begin(), stream.end(),
            [&](const StreamMessage& a, const StreamMessage& b) { return key(a) < key(b); });
  return stream;
}

}  // namespace qz::eval
