/*
 * Turns phrase records into lines of shifted code-page bytes and back, and reads and writes the
 * same records as tab-separated plain text. Reading lowers the bytes first and converts to UTF-8
 * second; writing does the two steps in the opposite order. PhraseFileReader takes the count in
 * its constructor, after which the caller reads that many records and then calls ExpectEnd.
 * ReadPhraseFileLines keeps the fields as text instead of parsing them. The plain reader and the
 * scrambling writer share UnscramblableCharacter, so a text refused by one is refused by the
 * other.
 */
#include "store/phrase_file.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"

namespace qz {

std::string DecodePhraseLine(std::string_view line) {
  // In place, byte by byte: every phrase file line passes here.
  std::string result(line);
  for (char& c : result) {
    // Where char is signed, byte 233 would read as -23 and be refused as too low; as unsigned it
    // becomes 228.
    const int code = static_cast<unsigned char>(c);
    if (code < kPhraseLineOffset) Raise(err::kInvalidProcedureCall);
    c = static_cast<char>(code - kPhraseLineOffset);
  }
  return result;
}

std::string EncodePhraseLine(std::string_view line) {
  std::string result;
  result.reserve(line.size());
  for (char c : line) {
    const int code = static_cast<unsigned char>(c);
    // 250 is the highest byte that fits, becoming 255. 251 would wrap to 0, which DecodePhraseLine
    // refuses.
    if (code > 255 - kPhraseLineOffset) Raise(err::kInvalidProcedureCall);
    result += static_cast<char>(code + kPhraseLineOffset);
  }
  return result;
}

PhraseFileReader::PhraseFileReader(std::string_view path) : file_(path) {
  const std::string line = ReadDecodedLine();
  const std::string_view count(TrimBlanks(line));
  // The sign is tested apart from the digits, so even "-0" is refused as a count.
  if (!IsDecimalText(count, false) || count.front() == '-') {
    Damaged("the first line, \"" + line + "\", is not a number of records");
  }
  count_ = Whole16(count);
}

// Names the line read last, so a field must be checked before the next line is read.
void PhraseFileReader::Damaged(const std::string& what) const {
  RaiseWithDetail(err::kInvalidFileFormat,
                  file_.path() + ", line " + std::to_string(line_) + ": " + what);
}

std::string PhraseFileReader::ReadDecodedLine() {
  // Descrambling works on the code page's byte values, so the conversion to
  // UTF-8 comes after it.
  const std::string raw = file_.ReadRawLine();
  // Counted only once the read has succeeded, so a read past the end leaves the number at the last
  // line there was.
  ++line_;
  try {
    return AnsiToUtf8(DecodePhraseLine(raw));
  } catch (Failure& failure) {
    // The failure is caught by reference and thrown on, so the caller gets the number it was
    // raised with, not kInvalidFileFormat, plus the place.
    failure.AddDetail(file_.path() + ", line " + std::to_string(line_) +
                      ": a byte that cannot be descrambled (the file is not a phrase file)");
    throw;
  }
}

PhraseRecord PhraseFileReader::ReadRecord() {
  PhraseRecord record;
  record.Phrase = std::string(TrimBlanks(ReadDecodedLine()));
  const std::string score = ReadDecodedLine();
  if (!IsDecimalText(TrimBlanks(score), true)) {
    Damaged("the score \"" + score + "\" is not a decimal number");
  }
  record.Score = ToSingle(Number(score));
  const std::string category = ReadDecodedLine();
  if (!IsDecimalText(TrimBlanks(category), false)) {
    Damaged("the category \"" + category + "\" is not a whole number");
  }
  record.Category = Whole16(category);
  return record;
}

std::string UnscramblableCharacter(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    // DecodeUtf8 moves i past the character, which is why the loop has no step of its own and
    // start is kept.
    const int32_t code_point = DecodeUtf8(utf8, i);
    const std::string_view character = utf8.substr(start, i - start);
    if (code_point < 0) {
      return "the byte " + Decimal(static_cast<unsigned char>(utf8[start])) + " is not UTF-8 text";
    }
    const std::string bytes = Utf8ToAnsi(character);
    // The round trip finds characters the code page lacks: a substitute byte would come back as a
    // different character.
    if (AnsiToUtf8(bytes) != character) {
      return "the character \"" + std::string(character) + "\" is not in the code page " +
             AnsiCodePage();
    }
    for (char byte : bytes) {
      const int code = static_cast<unsigned char>(byte);
      // The same limit as in EncodePhraseLine. In Windows-1252 "ú" is 250 and passes, while "û" is
      // 251 and does not.
      if (code > 255 - kPhraseLineOffset) {
        return "the character \"" + std::string(character) + "\" (code " + Decimal(code) + " in " +
               AnsiCodePage() + ") cannot be scrambled: the highest code that can is " +
               Decimal(255 - kPhraseLineOffset);
      }
    }
  }
  return "";
}

void PhraseFileReader::ExpectEnd() {
  if (!file_.RestIsEmpty()) {
    Damaged("lines follow the last of the " + Decimal(count_) +
            " records its first line announces");
  }
}

namespace {

std::string ScrambledLine(std::string_view utf8) {
  // Tested ahead of EncodePhraseLine, which would raise the same number without saying which
  // character is at fault.
  if (std::string problem = UnscramblableCharacter(utf8); !problem.empty()) {
    Raise(err::kInvalidProcedureCall, "\"" + std::string(utf8) + "\": " + problem);
  }
  return EncodePhraseLine(Utf8ToAnsi(utf8));
}

}  // namespace

void WritePhraseFile(std::string_view path, const std::vector<PhraseLines>& records) {
  if (records.size() > static_cast<size_t>(kMaxWhole16)) Raise(err::kOverflow);
  // Everything is scrambled before the file is opened, so a record that
  // cannot be written leaves no file behind.
  std::vector<std::string> lines;
  // The count is scrambled like the other lines: "12" is stored as "67".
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

// The plain form, the source of the shipped phrase file.

namespace {

[[noreturn]] void BadLine(size_t line_number, const std::string& what) {
  Raise(err::kInvalidProcedureCall, "Line " + std::to_string(line_number) + ": " + what);
}

}  // namespace

std::vector<PhraseLines> ReadPhraseFileLines(std::string_view path) {
  TextFileReader file(path);
  auto next = [&file] { return AnsiToUtf8(DecodePhraseLine(file.ReadRawLine())); };
  const int16_t count = std::max<int16_t>(0, Whole16(next()));
  std::vector<PhraseLines> records;
  for (int i = 0; i < count; ++i) {
    PhraseLines record;
    // Each call of next() takes one line from the file, so these three statements must keep the
    // order in which WritePhraseFile writes the fields.
    record.phrase = next();
    record.score = next();
    record.category = next();
    records.push_back(std::move(record));
  }
  if (!file.AtEnd()) {
    Raise(err::kInvalidProcedureCall,
          "Lines follow the last of the " + Decimal(count) + " records");
  }
  return records;
}

std::vector<PhraseLines> ReadPlainPhraseFile(std::string_view path) {
  TextFileReader file(path);
  std::vector<PhraseLines> records;
  // The number goes up on skipped lines too, so it matches what a text editor shows.
  for (size_t number = 1; !file.AtEnd(); ++number) {
    const std::string line = file.ReadRawLine();
    // Comes before the comment test, so comment lines must be valid UTF-8 as well.
    if (!IsValidUtf8(line)) BadLine(number, "not UTF-8 text");
    if (line.empty() || line.front() == '#') continue;
    const size_t first_tab = line.find('\t');
    const size_t second_tab =
        first_tab == std::string::npos ? std::string::npos : line.find('\t', first_tab + 1);
    if (second_tab == std::string::npos) {
      BadLine(number, "a record is a score, a category and a phrase, separated by tabs");
    }
    // The struct starts with the phrase, the line with the score. For "2.5", "3" and "free offer"
    // the tabs are at 3 and 5, so the category is one character from 4 and the phrase starts at 6.
    PhraseLines record{line.substr(second_tab + 1), line.substr(0, first_tab),
                       line.substr(first_tab + 1, second_tab - first_tab - 1)};
    // A record with a fourth field ends up here, since everything after the second tab was taken
    // as the phrase.
    if (record.phrase.find('\t') != std::string::npos) {
      BadLine(number, "the phrase \"" + record.phrase + "\" holds a tab");
    }
    // ReadRecord trims the phrase, so blanks at its ends would be lost on loading.
    if (TrimBlanks(record.phrase) != record.phrase) {
      BadLine(number, "the phrase \"" + record.phrase + "\" has blanks at its ends");
    }
    if (!IsDecimalText(record.score, true)) {
      BadLine(number, "the score \"" + record.score + "\" is not a decimal number");
    }
    // Six characters are enough for "-32768" and too few to overflow an int, so the length test
    // must stay ahead of std::stoi. It also refuses padded numbers such as "0000012".
    if (!IsDecimalText(record.category, false) || record.category.size() > 6 ||
        std::stoi(record.category) < -32768 || std::stoi(record.category) > 32767) {
      BadLine(number, "the category \"" + record.category + "\" is not a 16-bit whole number");
    }
    // Checked here, where the line is known, rather than only when the file
    // is written.
    for (const std::string* field : {&record.score, &record.category, &record.phrase}) {
      if (std::string problem = UnscramblableCharacter(*field); !problem.empty()) {
        BadLine(number, problem);
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

void WritePlainPhraseFile(std::string_view path, const std::vector<PhraseLines>& records,
                          std::string_view comment) {
  // A tab would read back as a further field and a line end would split the record, so all phrases
  // are checked before the file is opened.
  for (const PhraseLines& record : records) {
    if (record.phrase.find_first_of("\t\r\n") != std::string::npos) {
      Raise(err::kInvalidProcedureCall,
            "the phrase \"" + record.phrase + "\" holds a tab or a line end");
    }
  }
  TextFileWriter file(path);
  // Takes one line off the front per round: "a", an empty line and "b" give "# a", "#" and "# b".
  // A line end that closes the comment adds no line.
  while (!comment.empty()) {
    const size_t end = comment.find('\n');
    const std::string_view text = comment.substr(0, end);
    file.WriteRawLine(text.empty() ? "#" : "# " + std::string(text));
    // Without a line end, end + 1 would wrap to 0, nothing would be removed and the loop would
    // never finish.
    comment.remove_prefix(end == std::string_view::npos ? comment.size() : end + 1);
  }
  for (const PhraseLines& record : records) {
    // Score first and phrase last, the order ReadPlainPhraseFile splits by, not that of the
    // scrambled file.
    file.WriteRawLine(record.score + "\t" + record.category + "\t" + record.phrase);
  }
  file.Commit();
}

}  // namespace qz
