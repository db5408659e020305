#include "store/sender_lists.h"

#include <utility>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "store/data_files.h"

namespace qz {

namespace {

// The count() entries of a list file; its path goes to `unread` when lines
// that are not empty follow them.
std::vector<std::string> ReadEntries(const std::string& path, bool drop_stars,
                                     std::vector<std::string>& unread) {
  ListFileReader reader(path, CountLineForm::kField);
  std::vector<std::string> entries;
  for (int i = 0; i < reader.count(); ++i) {
    std::string entry = reader.ReadEntry();
    entries.push_back(drop_stars ? ReplaceAll(entry, "*", "") : std::move(entry));
  }
  if (reader.LinesBeyondCount()) unread.push_back(reader.path());
  return entries;
}

}  // namespace

void LoadSenderLists(AddinState& s) {
  // All three files are read before either list changes, so a failure leaves
  // the lists as they were rather than a list that disagrees with its count.
  std::vector<std::string> unread;
  std::vector<std::string> banned =
      ReadEntries(DataFilePath(s.DataFolder, kBanFileName), true, unread);
  std::vector<std::string> allowed =
      ReadEntries(DataFilePath(s.DataFolder, kAllowFileName), true, unread);
  std::vector<std::string> contacts =
      ReadEntries(DataFilePath(s.DataFolder, kContactFileName), false, unread);
  if (allowed.size() + contacts.size() > static_cast<size_t>(kMaxWhole16)) {
    RaiseWithDetail(err::kOverflow,
                    ResolvePath(DataFilePath(s.DataFolder, kAllowFileName)) + " and " +
                        ResolvePath(DataFilePath(s.DataFolder, kContactFileName)) + " hold " +
                        Decimal(static_cast<int64_t>(allowed.size() + contacts.size())) +
                        " entries together; at most " + Decimal(kMaxWhole16) + " are allowed");
  }
  for (std::string& contact : contacts) allowed.push_back(std::move(contact));

  s.BannedCount = static_cast<int16_t>(banned.size());
  s.BannedList = std::move(banned);
  s.AllowedCount = static_cast<int16_t>(allowed.size());
  s.AllowedList = std::move(allowed);

  // Said once per file: the lists are read before every scan and every
  // new message.
  for (const std::string& path : unread) {
    if (!s.ReportedListFiles.insert(path).second) continue;
    s.env.ui.MsgBox(path +
                        " holds lines beyond the count on its first line; only the entries "
                        "that count names are used. Correct the count to use them all.",
                    MsgBoxButtons::kOkOnly, kDialogTitle);
  }
}

}  // namespace qz
