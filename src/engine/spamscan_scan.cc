#include "engine/spamscan_scan.h"

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/folder_location.h"
#include "engine/frm_progress.h"
#include "engine/verdict.h"
#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"

namespace qz {

namespace {

int32_t TopLevelFolderCount(AddinState& s) { return s.GblOutlook->Session()->Folders()->Count(); }

}  // namespace

void CheckEMailForSpam(AddinState& s, frmProgress& form) {
  // What the failure policy learnt about the item being worked on.
  bool skip = false;     // not a mail item: it stays where it is
  bool refused = false;  // the host would not let it be read: not junk
  Steps steps([&](const Failure& f, int line) {
    if (f.number() == err::kTypeMismatch) {
      skip = true;
      return Resume::kNext;
    }
    if (f.number() == err::kRefused) {
      refused = true;
      return Resume::kNext;
    }
    ReportFailure(s.env.ui, ErrorText("CheckEMailForSpam", f, line), f);
    return Resume::kEnd;
  });

  steps(1, [&] { LoadSenderLists(s); });
  steps(2, [&] { s.InboxStoreIndex = FindInboxStore(s, TopLevelFolderCount(s)); });
  steps(3, [&] { s.CancelRequested = false; });
  steps(4, [&] {
    if (s.InboxStoreIndex < 1) {
      s.env.ui.MsgBox(kNoInboxText, MsgBoxButtons::kOkOnly, "ERROR");
      steps.End();
    }
  });
  // The folder's items are taken once, as a pass that keeps them at their
  // positions for the whole scan: another program deleting, moving or
  // delivering messages meanwhile shifts nothing. An item gone since fails
  // as refused (passed over below); one arriving since is the new-mail
  // handler's. Holding the pass also keeps a second clean of the folder out.
  host::Ref<host::ItemsPass> items;
  int32_t m = 0;
  steps(5, [&] {
    items = s.GblOutlook->ActiveExplorer()->CurrentFolder()->Items()->Pass();
    m = items->Count();
  });
  steps(6, [&] {
    if (m == 0) steps.End();
  });
  steps(7, [&] { s.env.loop.DoEvents(); });
  steps(8, [&] {
    form.Bar->set_min(0);
    form.Bar->set_max(m);
  });

  host::Ref<host::MAPIFolder> junk_folder = s.JunkMailFolder;
  for (int32_t n = 1; n <= m && !steps.ended(); ++n) {
    host::Ref<host::MailItem> mail;
    steps(91, [&] { mail = items->Item(n)->AsMailItem(); });
    steps(92, [&] {
      form.Bar->set_value(n);
      form.lblProgress->set_caption(frmProgress::ProgressText(n, m));
    });
    if (steps.ended()) break;
    if (!skip && !refused) {
      bool junk = false;
      steps(94, [&] { junk = IsJunkMail(s, mail, EngineOf(s).scan_observer); });
      if (junk) {
        steps(941, [&] { mail->SetUnRead(GetQzFlag(s.env.settings, keys::kMarkUnread) != 0); });
        steps(942, [&] { mail->Move(junk_folder); });
      }
    }
    skip = false;
    refused = false;
    steps(96, [&] {
      if (!s.CancelRequested) return;
      if (s.env.ui.MsgBox(kCancelQuestion, MsgBoxButtons::kYesNo, "Warning") ==
          MsgBoxResult::kYes) {
        steps.End();
      } else {
        s.CancelRequested = false;
      }
    });
    steps(97, [&] { s.env.loop.DoEvents(); });
  }
}

void DeleteJunkMail(AddinState& s, frmProgress& form) {
  Steps steps(ReportAndEnd(s.env.ui, "DeleteJunkMail"));
  steps(1, [&] { s.InboxStoreIndex = FindInboxStore(s, TopLevelFolderCount(s)); });
  steps(2, [&] {
    // A bar cannot span an empty range; an empty folder has no steps to show.
    const int32_t count = s.JunkMailFolder->Items()->Count();
    if (count == 0) return;
    form.Bar->set_min(0);
    form.Bar->set_max(count);
  });
  int32_t m = 0;
  steps(3, [&] { m = s.JunkMailFolder->Items()->Count(); });
  for (int32_t i = 1; i <= m && !steps.ended(); ++i) {
    steps(41, [&] {
      form.Bar->set_value(i);
      form.lblProgress->set_caption(frmProgress::ProgressText(i, form.Bar->max()));
    });
    steps(42, [&] {
      if (GetQzFlag(s.env.settings, keys::kMoveToDeletedItems) == 0) {
        s.JunkMailFolder->Items()->Remove(1);
      } else {
        host::Ref<host::MAPIFolder> deleted =
            StoreSubfolder(s.GblOutlook, s.InboxStoreIndex, "Deleted Items");
        s.JunkMailFolder->Items()->Item(1)->Move(deleted);
      }
    });
  }
}

}  // namespace qz
