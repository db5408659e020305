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
