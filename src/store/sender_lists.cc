#include "store/sender_lists.h"

#include <utility>

#include "platform/failure.h"
#include "platform/text.h"
#include "store/data_files.h"
#include "platform/number.h"

namespace qz {

namespace {

std::vector<std::string> ReadWithoutStars(const std::string& path) {
  std::vector<std::string> entries = ReadListFile(path, CountLineForm::kField);
  for (std::string& entry : entries) entry = ReplaceAll(entry, "*", "");
  return entries;
}

}  // namespace

void LoadSenderLists(AddinState& s) {
  // All three files are read before either list changes, so a failure leaves
  // the lists as they were rather than a list that disagrees with its count.
  std::vector<std::string> banned = ReadWithoutStars(DataFilePath(s.DataFolder, kBanFileName));
  std::vector<std::string> allowed = ReadWithoutStars(DataFilePath(s.DataFolder, kAllowFileName));
  std::vector<std::string> contacts =
      ReadListFile(DataFilePath(s.DataFolder, kContactFileName), CountLineForm::kField);
  if (allowed.size() + contacts.size() > static_cast<size_t>(kMaxWhole16)) Raise(err::kOverflow);
  for (std::string& contact : contacts) allowed.push_back(std::move(contact));

  s.BannedCount = static_cast<int16_t>(banned.size());
  s.BannedList = std::move(banned);
  s.AllowedCount = static_cast<int16_t>(allowed.size());
  s.AllowedList = std::move(allowed);
}

}  // namespace qz
