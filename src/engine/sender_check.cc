#include "engine/sender_check.h"

#include <algorithm>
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

// One pass of CheckSender: every entry of `list` against one sender text,
// all entries, no early exit. Occurs() gives the rules: an empty sender
// matches nothing, an empty entry every other sender.
bool Pass(const std::vector<std::string>& list, int16_t count, SenderListKind kind,
          SenderField field, const std::string& sender, VerdictObserver* observer) {
  const std::string lowered_sender = LowerCase(sender);
  const size_t n = count < 0 ? 0 : std::min(list.size(), static_cast<size_t>(count));
  bool matched = false;
  for (size_t i = 0; i < n; ++i) {
    if (!Occurs(LowerCase(list[i]), lowered_sender)) continue;
    matched = true;
    if (observer == nullptr) continue;
    observer->OnSenderMatch({kind, static_cast<int>(i + 1), list[i], field, sender,
                             static_cast<int16_t>(kind == SenderListKind::kBanned ? 1000 : -1000)});
  }
  return matched;
}

}  // namespace

int16_t CheckSender(AddinState& s, host::Ref<host::MailItem> item, VerdictObserver* observer) {
  const std::string address = GetSenderAddress(s, item);
  const std::string text = GetSenderText(s, item);
  // The four passes in order, the allowed ones last, so that they win.
  int16_t result = 0;
  const auto kBanned = SenderListKind::kBanned;
  const auto kAllowed = SenderListKind::kAllowed;
  if (Pass(s.BannedList, s.BannedCount, kBanned, SenderField::kAddress, address, observer)) {
    result = 1000;
  }
  if (Pass(s.BannedList, s.BannedCount, kBanned, SenderField::kText, text, observer)) {
    result = 1000;
  }
  if (Pass(s.AllowedList, s.AllowedCount, kAllowed, SenderField::kAddress, address, observer)) {
    result = -1000;
  }
  if (Pass(s.AllowedList, s.AllowedCount, kAllowed, SenderField::kText, text, observer)) {
    result = -1000;
  }
  if (observer != nullptr) observer->OnSenderResult(result);
  return result;
}

}  // namespace qz
