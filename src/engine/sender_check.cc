#include "engine/sender_check.h"

#include <vector>

#include "platform/text.h"

namespace qz {

std::string GetSenderAddress(AddinState& s, host::Ref<host::MailItem> item) {
  host::Ref<host::MailItemWrapper> wrapper = s.env.components.CreateMailItemWrapper();
  wrapper->SetItem(item);
  return wrapper->GetProperty(host::kPrSenderEmailAddress);
}

std::string GetSenderText(AddinState& s, host::Ref<host::MailItem> item) {
  host::Ref<host::MailItemWrapper> wrapper = s.env.components.CreateMailItemWrapper();
  wrapper->SetItem(item);
  return wrapper->SenderName();
}

namespace {

// True when some entry of `lowered_entries` matches `lowered_sender`.
bool AnyEntryMatches(const std::vector<std::string>& lowered_entries,
                     const std::string& lowered_sender) {
  // Occurs() gives the rules: an empty sender matches nothing, an empty
  // entry every other sender.
  for (const std::string& entry : lowered_entries) {
    if (Occurs(entry, lowered_sender)) return true;
  }
  return false;
}

std::vector<std::string> Lowered(const std::vector<std::string>& list, int16_t count) {
  std::vector<std::string> lowered;
  const size_t n = count < 0 ? 0 : std::min(list.size(), static_cast<size_t>(count));
  lowered.reserve(n);
  for (size_t i = 0; i < n; ++i) lowered.push_back(LowerCase(list[i]));
  return lowered;
}

}  // namespace

int16_t CheckSender(AddinState& s, host::Ref<host::MailItem> item) {
  const std::string address = LowerCase(GetSenderAddress(s, item));
  const std::string text = LowerCase(GetSenderText(s, item));
  const std::vector<std::string> banned = Lowered(s.BannedList, s.BannedCount);
  const std::vector<std::string> allowed = Lowered(s.AllowedList, s.AllowedCount);
  // The allowed passes come last and win.
  if (AnyEntryMatches(allowed, address) || AnyEntryMatches(allowed, text)) return -1000;
  if (AnyEntryMatches(banned, address) || AnyEntryMatches(banned, text)) return 1000;
  return 0;
}

}  // namespace qz
