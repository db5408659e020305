#ifndef QUENZIL_STORE_DATA_FILES_H_
#define QUENZIL_STORE_DATA_FILES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

// The five data files of the data folder and the readers and writers of the
// sender list files and the custom filter file. Every reader and writer of
// these files in the system goes through here. Paths are the data folder
// (ending in kPathSeparator) followed by a file name; names are matched
// without regard to case (ResolvePath), so "addban.dat" and "AddBan.Dat" are
// one file. Writers replace a file whole and atomically, every line ending in
// CR LF. Failures are Failure exceptions: err::kFileNotFound for a missing
// file, err::kInputPastEndOfFile when a file holds fewer lines than its count
// promises, err::kOverflow for a count outside its range.
namespace qz {

inline constexpr std::string_view kPhraseFileName = "Orvane.Dat";
inline constexpr std::string_view kCustomFilterFileName = "OrvaneCust.Dat";
inline constexpr std::string_view kBanFileName = "AddBan.Dat";
inline constexpr std::string_view kAllowFileName = "AddAllow.Dat";
inline constexpr std::string_view kContactFileName = "AddContact.Dat";
// The spellings the Settings dialog uses for two of them (the same files).
inline constexpr std::string_view kDialogBanFileName = "addban.dat";
inline constexpr std::string_view kDialogAllowFileName = "addallow.dat";

// The five files that must all be present in the data folder, in the order
// they are checked.
inline constexpr std::array<std::string_view, 5> kRequiredDataFiles = {
    kBanFileName, kAllowFileName, kContactFileName, kPhraseFileName, kCustomFilterFileName};

// The placeholder entry of an empty sender list box.
inline constexpr std::string_view kNoAddresses = "No Addresses";

// How a reader takes the count line of a sender list file apart.
enum class CountLineForm {
  // LoadSenderLists and the Ban and Allow commands: blanks before the count
  // are skipped and the field ends at the first comma or the end of the line.
  kField,
  // The Settings dialog: the whole line.
  kWholeLine,
};

// The count of a sender list file's count line: Whole16() of the field or
// the line, err::kOverflow outside -32768..32767 (so "2000000000" fails).
// A negative count reads as 0: the file holds no entries.
int16_t ParseListCount(std::string_view line, CountLineForm form);

// Reads a sender list file entry by entry, so a caller can act on each entry
// as it comes (a list box fills up to the failing line). Entries are whole
// lines, unchanged: no blanks stripped, case kept, "*" kept.
class ListFileReader {
 public:
  // Opens the file and reads its count line (ParseListCount).
  ListFileReader(std::string_view path, CountLineForm form);
  int16_t count() const { return count_; }
  // The next entry; err::kInputPastEndOfFile when the file ends before
  // count() entries were read (the detail names the file and the count).
  std::string ReadEntry();
  // The lines after the entries read so far, to the end of the file: after
  // count() entries, the lines the count line leaves out (an entry added by
  // hand without raising the count), which no reader takes as entries.
  std::vector<std::string> ReadRest();
  // After count() entries: true when lines that are not empty follow them,
  // entries written by hand that the count leaves out (a count line smaller
  // than the list, or not a number). A rewrite from what was read would drop
  // them, so the writer keeps a copy first (KeepCopyOf).
  bool LinesBeyondCount() { return !file_.RestIsEmpty(); }
  const std::string& path() const { return file_.path(); }

 private:
  TextFileReader file_;
  int16_t count_ = 0;
  int16_t read_ = 0;
};

// All count() entries of a sender list file (lines after them are ignored).
// Memory grows with the lines actually read, never with the count alone.
std::vector<std::string> ReadListFile(std::string_view path, CountLineForm form);

// Copies the data file at `path` (as it is spelt on disk) beside it, as
// "<name>.bak", or "<name>.bak2", "<name>.bak3", ... when that is taken, so
// no earlier copy is lost; returns the copy's path. Fails as CopyFileWhole.
std::string KeepCopyOf(std::string_view path);
// The notice given when a copy was kept before a rewrite: "A copy of <path>
// was kept as <copy> before it was written again: not all of its lines were
// read." (lines beyond its count, or a line that failed).
std::string KeptCopyNotice(std::string_view path, std::string_view copy);

// The Ban and Allow commands' writer: line 1 is the count with one blank
// before and one after the digits (" 3 "), then every entry in order.
// err::kOverflow (nothing written) when there are more than 32767 entries.
void WriteListFileCommandForm(std::string_view path, const std::vector<std::string>& entries);

// The Settings dialog's writer, from the items of its list box: when the
// first item is kNoAddresses, line 1 is "0" and nothing follows; otherwise
// every item but those equal to kNoAddresses, in box order, after a count
// line of plain decimal digits giving the number of items written (so the
// count always matches the lines that follow).
void WriteListFileDialogForm(std::string_view path, const std::vector<std::string>& box_items);

// Reads the custom filter file: line 1 the number of filters (Whole32(),
// err::kOverflow outside 32 bits, a negative number reads as 0), then three
// lines per filter as read: the filter text, the category line, the weight
// line.
class CustomFilterFileReader {
 public:
  struct Filter {
    std::string text;
    std::string category;
    std::string weight;
  };
  // The count line must be a whole number in decimal digits (blanks around
  // it allowed), as the Settings dialog writes it: anything else fails with
  // err::kInvalidFileFormat (the detail names the file), since reading it as
  // 0 would load none of the user's filters and the next save would drop
  // them all.
  explicit CustomFilterFileReader(std::string_view path);
  int32_t count() const { return count_; }
  // The next filter's three lines; err::kInputPastEndOfFile when the file
  // ends first.
  Filter ReadFilter();
  // As ListFileReader::LinesBeyondCount.
  bool LinesBeyondCount() { return !file_.RestIsEmpty(); }

 private:
  TextFileReader file_;
  int32_t count_ = 0;
};

// The line the Settings dialog writes for one node of its filter tree: every
// "Category: " removed and, when that happened and the rest is one of the
// seven category names, the name replaced by its id "1" to "7"; then every
// "Weight: " removed. "Category: Casino Ads" -> "2", "Weight: 3" -> "3".
std::string CustomFilterFileLine(std::string_view node_text);

// The Settings dialog's writer of the custom filter file, from the texts of
// its filter tree's nodes in node order (three per filter): line 1 is the
// node count divided by 3, rounded half to even, in plain decimal; then
// CustomFilterFileLine() of each of the first three times that many nodes.
// err::kSubscriptOutOfRange (nothing written) when that needs more nodes
// than there are.
void WriteCustomFilterFile(std::string_view path, const std::vector<std::string>& node_texts);

// The data file `name` in `folder` (which ends in kPathSeparator).
std::string DataFilePath(std::string_view folder, std::string_view name);

}  // namespace qz

#endif  // QUENZIL_STORE_DATA_FILES_H_
