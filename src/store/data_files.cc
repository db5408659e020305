/*
 * Reads and writes text files that open with a count line, followed by one line per list entry or
 * three per custom filter. A reader takes the count in its constructor and then hands out lines
 * from one shared position, so the order of calls decides what each call returns. Writers check
 * sizes before they open the file and finish with Commit.
 */
#include "store/data_files.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "store/categories.h"

namespace qz {

int16_t ParseListCount(std::string_view line, CountLineForm form) {
  std::string_view text = line;
  if (form == CountLineForm::kField) {
    text = TrimLeadingBlanks(text);
    // Without a comma, find gives npos and substr takes the rest of the line: both "12,5" and "12"
    // leave "12".
    text = text.substr(0, text.find(','));
  }
  // A negative count would make a later rewrite announce fewer entries than
  // it holds; the file simply holds none.
  return std::max<int16_t>(0, Whole16(text));
}

ListFileReader::ListFileReader(std::string_view path, CountLineForm form) : file_(path) {
  const std::string line = file_.ReadLine();
  try {
    count_ = ParseListCount(line, form);
  } catch (Failure& failure) {
    // The failure is caught by reference and rethrown with a bare throw, so the caller gets the
    // same error number with the file and the offending line added.
    failure.AddDetail(file_.path() + ": the count on its first line, \"" + line +
                      "\", is beyond the " + Decimal(kMaxWhole16) + " entries a list can hold");
    throw;
  }
}

// read_ serves only the message here and is not compared with count_. A caller must stop at
// count() itself, as ReadListFile does, or it receives the lines beyond the count as entries.
std::string ListFileReader::ReadEntry() {
  if (file_.AtEnd()) {
    // read_ has not been raised yet, so it is the number of entries really delivered: a count of 3
    // over two lines reports "2 of the 3" on the third call.
    RaiseWithDetail(err::kInputPastEndOfFile, file_.path() + " holds " + Decimal(read_) +
                                                  " of the " + Decimal(count_) +
                                                  " entries its first line announces");
  }
  ++read_;
  return file_.ReadLine();
}

std::string KeepCopyOf(std::string_view path) {
  // The path is resolved before the suffix is added, so every candidate name is built on the same
  // spelling as the file being copied.
  const std::string original = ResolvePath(path);
  std::string copy = original + ".bak";
  for (int n = 2; PlainFileExists(copy); ++n) {
    copy = original + ".bak" + std::to_string(n);
  }
  CopyFileWhole(original, copy);
  return copy;
}

std::string KeptCopyNotice(std::string_view path, std::string_view copy) {
  return "A copy of " + std::string(path) + " was kept as " + std::string(copy) +
         " before it was written again: not all of its lines were read.";
}

// This leaves the reader at the end of the file, so a ReadEntry after it fails. It does not change
// read_.
std::vector<std::string> ListFileReader::ReadRest() {
  std::vector<std::string> lines;
  while (!file_.AtEnd()) lines.push_back(file_.ReadLine());
  return lines;
}

std::vector<std::string> ReadListFile(std::string_view path, CountLineForm form) {
  ListFileReader reader(path, form);
  // No reserve(count): a lying count line must not cost memory.
  std::vector<std::string> entries;
  for (int i = 0; i < reader.count(); ++i) entries.push_back(reader.ReadEntry());
  return entries;
}

namespace {

// Each writer calls this before it creates its TextFileWriter, so a list that is too long leaves
// the existing file alone. 32767 entries pass and 32768 fail.
void CheckListSize(std::string_view path, size_t entries) {
  if (entries <= static_cast<size_t>(kMaxWhole16)) return;
  RaiseWithDetail(err::kOverflow, ResolvePath(path) + " would hold " +
                                      Decimal(static_cast<int64_t>(entries)) +
                                      " entries; a list holds at most " + Decimal(kMaxWhole16));
}

}  // namespace

void WriteListFileCommandForm(std::string_view path, const std::vector<std::string>& entries) {
  CheckListSize(path, entries.size());
  TextFileWriter file(ResolvePath(path));
  file.WriteLine(" " + Decimal(static_cast<int64_t>(entries.size())) + " ");
  for (const std::string& entry : entries) file.WriteLine(entry);
  file.Commit();
}

void WriteListFileDialogForm(std::string_view path, const std::vector<std::string>& box_items) {
  // These views point into box_items, which outlives them, so no text is copied.
  std::vector<std::string_view> entries;
  if (box_items.empty() || box_items.front() != kNoAddresses) {
    for (const std::string& item : box_items) {
      if (item != kNoAddresses) entries.push_back(item);
    }
  }
  // The size is checked after the placeholders are dropped, because only written entries count.
  // The items "a", "No Addresses", "b" give a count of 2.
  CheckListSize(path, entries.size());
  TextFileWriter file(ResolvePath(path));
  file.WriteLine(Decimal(static_cast<int64_t>(entries.size())));
  for (std::string_view entry : entries) file.WriteLine(entry);
  file.Commit();
}

CustomFilterFileReader::CustomFilterFileReader(std::string_view path) : file_(path) {
  const std::string line = file_.ReadLine();
  const std::string_view count = TrimBlanks(line);
  // The minus sign is tested separately, so "-1" is refused as a bad format and never becomes a
  // count.
  if (!IsDecimalText(count, false) || count.front() == '-') {
    RaiseWithDetail(err::kInvalidFileFormat,
                    file_.path() + ", line 1: \"" + line + "\" is not a number of filters");
  }
  count_ = Whole32(count);
}

CustomFilterFileReader::Filter CustomFilterFileReader::ReadFilter() {
  Filter filter;
  // The three reads must stay in this order, since only a line's position tells text, category and
  // weight apart.
  filter.text = file_.ReadLine();
  filter.category = file_.ReadLine();
  filter.weight = file_.ReadLine();
  return filter;
}

std::string CustomFilterFileLine(std::string_view node_text) {
  constexpr std::string_view kCategoryMarker = "Category: ";
  std::string line(node_text);
  // A name becomes an id only on a line that carried the marker. A filter whose own text is
  // "Casino Ads" therefore stays as it is, and "Category: Other" becomes "Other" because no id
  // matches.
  if (line.find(kCategoryMarker) != std::string::npos) {
    line = ReplaceAll(line, kCategoryMarker, "");
    if (auto id = CategoryIdTextOfName(line)) line = std::string(*id);
  }
  return ReplaceAll(line, "Weight: ", "");
}

void WriteCustomFilterFile(std::string_view path, const std::vector<std::string>& node_texts) {
  // Four nodes give 1.33, rounded to 1, so three lines are written and the fourth node is left
  // out. Five give 1.67, rounded to 2, which needs six nodes and fails below.
  const double count = RoundHalfEven(static_cast<double>(node_texts.size()) / 3.0);
  const size_t lines = static_cast<size_t>(count) * 3;
  // This has to come before the loop, which indexes node_texts up to lines - 1, and before the
  // writer is created.
  if (lines > node_texts.size()) Raise(err::kSubscriptOutOfRange);
  TextFileWriter file(ResolvePath(path));
  file.WriteLine(Decimal(static_cast<int64_t>(count)));
  for (size_t i = 0; i < lines; ++i) file.WriteLine(CustomFilterFileLine(node_texts[i]));
  file.Commit();
}

std::string DataFilePath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += name;
  return path;
}

}  // namespace qz
