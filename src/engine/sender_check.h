#ifndef QUENZIL_ENGINE_SENDER_CHECK_H_
#define QUENZIL_ENGINE_SENDER_CHECK_H_

#include <cstdint>
#include <string>

#include "engine/verdict_observer.h"
#include "host/object_model.h"
#include "store/state.h"

// The sender side of the verdict: the sender's identity through the
// mail-item component (s.env.components) and its match against BannedList
// and AllowedList.
namespace qz {

// The sender's e-mail address: a new MailItemWrapper given the item, its
// property host::kPrSenderEmailAddress. Failures of the component or the
// host (err::kCannotCreateObject, err::kRefused, ...) reach the caller.
std::string GetSenderAddress(AddinState& s, host::Ref<host::MailItem> item);

// The second sender text, the sender's display name, through a new
// MailItemWrapper. Failures reach the caller.
std::string GetSenderText(AddinState& s, host::Ref<host::MailItem> item);

// 1000 when the sender is banned and not allowed, -1000 when allowed, 0
// otherwise. An entry matches a sender text when its lower-cased form occurs
// in the lower-cased sender text; an empty sender text matches nothing and
// an empty entry matches every non-empty sender text. The address and the
// second text are both matched against both lists, the allowed list last, so
// a sender on both lists is allowed. Never yields; failures reach the caller.
// When `observer` is set, every matching entry and the result are reported
// to it (VerdictObserver), with no other difference.
int16_t CheckSender(AddinState& s, host::Ref<host::MailItem> item,
                    VerdictObserver* observer = nullptr);

}  // namespace qz

#endif  // QUENZIL_ENGINE_SENDER_CHECK_H_
