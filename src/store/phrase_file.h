#ifndef QUENZIL_STORE_PHRASE_FILE_H_
#define QUENZIL_STORE_PHRASE_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "store/state.h"

// The built-in phrase file ("Orvane.Dat"): every line scrambled by raising
// each byte of its code-page form by kPhraseLineOffset. Descrambled, line 1
// is the number of records N, then three lines per record: the phrase, its
// score (a decimal number, may have a fraction), its category id (a whole
// number).
namespace qz {

// The scrambling offset K, shared by every writer and reader of phrase files.
inline constexpr int kPhraseLineOffset = 5;

// Descrambles one line of code-page bytes: every byte lowered by K. A byte
// below K fails with err::kInvalidProcedureCall. The empty line gives the
// empty text.
std::string DecodePhraseLine(std::string_view line);
// Scrambles one line of code-page bytes: every byte raised by K. A byte above
// 255 - K fails with err::kInvalidProcedureCall.
std::string EncodePhraseLine(std::string_view line);

// Reads a phrase file record by record. The file is made by our own writer
// only, so it is read strictly: whatever that writer never writes is damage
// and fails with err::kInvalidFileFormat, the failure's detail naming the
// file and the line, rather than being read as "0" (a count of "garbage"
// would otherwise give an empty table that judges nothing).
class PhraseFileReader {
 public:
  // Opens the file and reads its count line: a whole number from 0 to 32767
  // in decimal digits, blanks around it allowed (err::kOverflow beyond
  // 32767; err::kInvalidFileFormat for anything else, a negative number
  // included).
  explicit PhraseFileReader(std::string_view path);
  int16_t count() const { return count_; }
  // The next record: the phrase stripped of blanks at both ends, the score
  // (a decimal number, blanks around it allowed) as ToSingle(Number()), the
  // category (a whole number) as Whole16() (err::kOverflow). The texts are
  // converted from the code page to UTF-8 after descrambling.
  // err::kInputPastEndOfFile when the file ends first; err::kInvalidFileFormat
  // for a score or category that is not such a number.
  PhraseRecord ReadRecord();
  // After the last record: err::kInvalidFileFormat when any line but empty
  // ones follows (a count line damaged into a smaller number).
  void ExpectEnd();

 private:
  std::string ReadDecodedLine();
  [[noreturn]] void Damaged(const std::string& what) const;
  TextFileReader file_;
  int16_t count_ = 0;
  int64_t line_ = 0;  // the number of the line read last
};

// One record of a phrase file as its three text lines (UTF-8), unscrambled.
struct PhraseLines {
  std::string phrase;
  std::string score;
  std::string category;
};

// Why `utf8` cannot be a line of a phrase file, naming the first character
// that cannot be (one the code page lacks, or whose code-page byte is above
// 255 - K, such as "ü" in Windows-1252); the empty text when it can.
std::string UnscramblableCharacter(std::string_view utf8);

// Writes a phrase file: the count line and three scrambled lines per record,
// the texts converted from UTF-8 to the code page. err::kOverflow for more
// than 32767 records; err::kInvalidProcedureCall (nothing written) for a
// character the code page cannot hold or a byte that cannot be scrambled.
void WritePhraseFile(std::string_view path, const std::vector<PhraseLines>& records);

// The descrambled text lines of every record of a phrase file, as they stand
// (nothing trimmed or parsed). Fails as PhraseFileReader does, and with
// err::kInvalidProcedureCall when lines follow the last record.
std::vector<PhraseLines> ReadPhraseFileLines(std::string_view path);

// The plain form of a phrase file, the readable source a phrase file is made
// from: UTF-8 text, one record per line in table order, its three fields
// separated by one tab each: the score (a decimal number: digits with an
// optional minus sign and fraction), the category id (a whole number from
// -32768 to 32767) and the phrase, which runs to the end of the line and may
// hold blanks but no tab; the fields are exactly the lines of the phrase file
// after descrambling. Empty lines, and lines whose first character is '#',
// are comments. ReadPlainPhraseFile checks it strictly and fails with
// err::kInvalidProcedureCall and a description naming the line ("Line 7:
// ...") when a record has not three fields, the phrase has blanks at its
// ends, the score or the category is not such a number, or a field holds a
// character that cannot be scrambled (UnscramblableCharacter).
std::vector<PhraseLines> ReadPlainPhraseFile(std::string_view path);
// Writes the plain form: every line of `comment` (may be empty) as a comment
// line starting with "# ", then one line per record. The phrases must not
// hold a tab or a line end (err::kInvalidProcedureCall, nothing written).
void WritePlainPhraseFile(std::string_view path, const std::vector<PhraseLines>& records,
                          std::string_view comment = {});

}  // namespace qz

#endif  // QUENZIL_STORE_PHRASE_FILE_H_
