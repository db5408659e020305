#include "store/phrase_file.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"

namespace qz {

std::string DecodePhraseLine(std::string_view line) {
  std::string result;
  result.reserve(line.size());
  for (char c : line) {
    const int code = static_cast<unsigned char>(c);
    if (code < kPhraseLineOffset) Raise(err::kInvalidProcedureCall);
    result += static_cast<char>(code - kPhraseLineOffset);
  }
  return result;
}

std::string EncodePhraseLine(std::string_view line) {
  std::string result;
  result.reserve(line.size());
  for (char c : line) {
    const int code = static_cast<unsigned char>(c);
    if (code > 255 - kPhraseLineOffset) Raise(err::kInvalidProcedureCall);
    result += static_cast<char>(code + kPhraseLineOffset);
  }
  return result;
}

PhraseFileReader::PhraseFileReader(std::string_view path) : file_(path) {
  // A negative count cannot size a table; such a file holds no records.
  count_ = std::max<int16_t>(0, Whole16(ReadDecodedLine()));
}

std::string PhraseFileReader::ReadDecodedLine() {
  // Descrambling works on the code page's byte values, so the conversion to
  // UTF-8 comes after it.
  return AnsiToUtf8(DecodePhraseLine(file_.ReadRawLine()));
}

PhraseRecord PhraseFileReader::ReadRecord() {
  PhraseRecord record;
  record.Phrase = std::string(TrimBlanks(ReadDecodedLine()));
  record.Score = ToSingle(Number(ReadDecodedLine()));
  record.Category = Whole16(ReadDecodedLine());
  return record;
}

namespace {

std::string ScrambledLine(std::string_view utf8) {
  std::string bytes = Utf8ToAnsi(utf8);
  if (!IsValidUtf8(utf8) || AnsiToUtf8(bytes) != utf8) {
    Raise(err::kInvalidProcedureCall,
          "The code page cannot hold every character of \"" + std::string(utf8) + "\"");
  }
  return EncodePhraseLine(bytes);
}

}  // namespace

void WritePhraseFile(std::string_view path, const std::vector<PhraseLines>& records) {
  if (records.size() > 32767) Raise(err::kOverflow);
  // Everything is scrambled before the file is opened, so a record that
  // cannot be written leaves no file behind.
  std::vector<std::string> lines;
  lines.push_back(ScrambledLine(Decimal(static_cast<int64_t>(records.size()))));
  for (const PhraseLines& record : records) {
    lines.push_back(ScrambledLine(record.phrase));
    lines.push_back(ScrambledLine(record.score));
    lines.push_back(ScrambledLine(record.category));
  }
  TextFileWriter file(ResolvePath(path));
  for (const std::string& line : lines) file.WriteRawLine(line);
  file.Commit();
}

}  // namespace qz

namespace qz {

namespace {

[[noreturn]] void BadLine(size_t line_number, const std::string& what) {
  Raise(err::kInvalidProcedureCall, "Line " + std::to_string(line_number) + ": " + what);
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// [-]digits[.digits]
bool IsDecimal(std::string_view text, bool fraction_allowed) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return IsDigits(text);
  return fraction_allowed && IsDigits(text.substr(0, dot)) && IsDigits(text.substr(dot + 1));
}

}  // namespace

std::vector<PhraseLines> ReadPhraseFileLines(std::string_view path) {
  TextFileReader file(path);
  auto next = [&file] { return AnsiToUtf8(DecodePhraseLine(file.ReadRawLine())); };
  const int16_t count = std::max<int16_t>(0, Whole16(next()));
  std::vector<PhraseLines> records;
  for (int i = 0; i < count; ++i) {
    PhraseLines record;
    record.phrase = next();
    record.score = next();
    record.category = next();
    records.push_back(std::move(record));
  }
  if (!file.AtEnd()) {
    Raise(err::kInvalidProcedureCall, "Lines follow the last of the " + Decimal(count) + " records");
  }
  return records;
}

std::vector<PhraseLines> ReadPlainPhraseFile(std::string_view path) {
  TextFileReader file(path);
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.push_back(file.ReadRawLine());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsValidUtf8(lines[i])) BadLine(i + 1, "not UTF-8 text");
  }
  if (lines.empty() || !IsDigits(lines[0])) BadLine(1, "the count of records is missing");
  const size_t records_in_file = (lines.size() - 1) / 3;
  if (lines[0] != std::to_string(records_in_file) || (lines.size() - 1) % 3 != 0) {
    BadLine(1, "the count " + lines[0] + " disagrees with the " + std::to_string(lines.size() - 1) +
                   " lines that follow (three per record)");
  }
  std::vector<PhraseLines> records;
  for (size_t r = 0; r < records_in_file; ++r) {
    const size_t first = 1 + 3 * r;  // index of the phrase line
    PhraseLines record{lines[first], lines[first + 1], lines[first + 2]};
    if (TrimBlanks(record.phrase) != record.phrase) {
      BadLine(first + 1, "the phrase \"" + record.phrase + "\" has blanks at its ends");
    }
    if (!IsDecimal(record.score, true)) {
      BadLine(first + 2, "the score \"" + record.score + "\" is not a decimal number");
    }
    if (!IsDecimal(record.category, false) || record.category.size() > 6 ||
        std::stoi(record.category) < -32768 || std::stoi(record.category) > 32767) {
      BadLine(first + 3, "the category \"" + record.category + "\" is not a 16-bit whole number");
    }
    records.push_back(std::move(record));
  }
  return records;
}

void WritePlainPhraseFile(std::string_view path, const std::vector<PhraseLines>& records) {
  TextFileWriter file(path);
  file.WriteRawLine(Decimal(static_cast<int64_t>(records.size())));
  for (const PhraseLines& record : records) {
    file.WriteRawLine(record.phrase);
    file.WriteRawLine(record.score);
    file.WriteRawLine(record.category);
  }
  file.Commit();
}

}  // namespace qz
