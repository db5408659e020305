// New mail: the Inbox's ItemAdd and the application's NewMail and Quit.
#include <cstdint>
#include <string>

#include "addin/connect.h"
#include "engine/folder_location.h"
#include "engine/verdict.h"
#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"

namespace qz {

namespace {

// How long an added item waits for the host's NewMail.
constexpr uint32_t kNewMailWaitMs = 1000;

}  // namespace

void Connect::oHostApp_NewMail() {
  NewMailSignal = true;
  NewMailPending = true;
}

void Connect::oHostApp_Quit() {}

void Connect::myOlItems_ItemAdd(host::Ref<host::Item> item) {
  if (s_.MoveInProgress) return;
  Steps steps([this](const Failure& f, int /*line*/) {
    // Another kind of item, or the host's own exception on the item: the
    // item is simply not judged. So is every item while no phrase table can
    // be used: start-up has said why, once, and the mail stays in the Inbox.
    if (f.number() == err::kTypeMismatch || f.number() == err::kHostException ||
        f.number() == err::kNoPhraseTable) {
      return Resume::kNext;
    }
    std::string text = "There was an error in OlItems_ItemAdd";
    text += kCrLf;
    text += Decimal(f.number());
    text += kCrLf;
    text += f.description();
    ReportFailure(s_.env.ui, text, f);
    return Resume::kNext;
  });
  steps(2, [&] { LoadSenderLists(s_); });
  steps(3, [&] {
    MessageLoop& loop = s_.env.loop;
    const uint32_t start = loop.TickCount();
    do {
      loop.DoEvents();
      // Unsigned difference: right across the tick count's wrap.
      if (loop.TickCount() - start > kNewMailWaitMs) break;
    } while (!NewMailSignal);
  });
  steps(4, [&] { NewMailSignal = false; });
  if (NewMailPending) {
    bool junk = false;
    host::Ref<host::MailItem> mail;
    steps(51, [&] {
      mail = item->AsMailItem();
      junk = IsJunkMail(s_, mail);
    });
    if (junk) {
      steps(52, [&] {
        s_.InboxStoreIndex = FindInboxStore(s_, s_.GblOutlook->Session()->Folders()->Count());
      });
      steps(53, [&] { AddFolder(); });
      steps(54, [&] { mail->SetUnRead(GetQzFlag(s_.env.settings, keys::kMarkUnread) != 0); });
      steps(55, [&] { mail->Move(s_.JunkMailFolder); });
    }
  }
  steps(6, [&] { NewMailPending = false; });
}

}  // namespace qz
