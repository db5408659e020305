/*
 * Carries out the user's junk and not-junk marks in two passes: the whole selection is taught
 * first, then each message is moved on its own. A Failure on one message in the moving pass
 * becomes a line in the outcome and the loop goes on, so the counts and the failure lists together
 * tell what happened.
 */
#include "learning/corrections.h"

#include "engine/folder_location.h"
#include "platform/failure.h"
#include "store/settings_keys.h"

namespace qz::learning {
namespace {

// The result can be shorter than `items`, so positions in the two do not correspond.
std::vector<host::Ref<host::MailItem>> MailOf(const std::vector<host::Ref<host::Item>>& items,
                                              std::vector<std::string>& failed) {
  std::vector<host::Ref<host::MailItem>> mails;
  for (const host::Ref<host::Item>& item : items) {
    try {
      mails.push_back(item->AsMailItem());
    } catch (const Failure& failure) {
      // Not mail, or not readable: it is moved all the same, and told.
      failed.push_back("a message could not be learned: " + failure.description());
    }
  }
  return mails;
}

// Compares entry IDs, as two references may stand for one folder. An unknown folder counts as
// elsewhere: junking then still tries the move, while un-junking leaves the message alone.
bool IsIn(const host::Ref<host::Item>& item, const host::Ref<host::MAPIFolder>& folder,
          const MessagePlaces& places) {
  host::Ref<host::MAPIFolder> now = places.folder_of(item);
  return !now.IsNothing() && !folder.IsNothing() && now->EntryID() == folder->EntryID();
}

// Teaches `items` as `label`, the items that are not mail counted as failed.
TeachOutcome TeachItems(AddinState& s, const std::vector<host::Ref<host::Item>>& items,
                        Label label) {
  std::vector<std::string> not_mail;
  std::vector<host::Ref<host::MailItem>> mails = MailOf(items, not_mail);
  TeachOutcome taught = Teach(s, mails, label);
  // Items that were not mail are listed ahead of the failures Teach itself reported.
  taught.failed.insert(taught.failed.begin(), not_mail.begin(), not_mail.end());
  return taught;
}

}  // namespace

MarkOutcome MarkAsJunk(AddinState& s, const std::vector<host::Ref<host::Item>>& items,
                       const MessagePlaces& places) {
  MarkOutcome outcome;
  // Comes before the loop, so an exception out of teaching leaves every message where it was.
  outcome.taught = TeachItems(s, items, Label::kJunk);
  const bool mark_unread = GetQzFlag(s.env.settings, keys::kMarkUnread) != 0;
  UsersMoves moving(s);
  for (const host::Ref<host::Item>& item : items) {
    try {
      // Raised inside the try, so a missing junk folder is reported for each message and the
      // lessons already taught stand.
      if (s.JunkMailFolder.IsNothing()) Raise(err::kObjectRequired);
      if (IsIn(item, s.JunkMailFolder, places)) continue;
      // Set before the move, while `item` still refers to the message in its old folder; if this
      // fails, the message is not moved.
      if (item->Kind() == host::ItemKind::kMail) item->AsMailItem()->SetUnRead(mark_unread);
      item->Move(s.JunkMailFolder);
      ++outcome.moved;
    } catch (const Failure& failure) {
      outcome.failed.push_back("a message could not be moved: " + failure.description());
    }
  }
  return outcome;
}

MarkOutcome MarkAsNormal(AddinState& s, const std::vector<host::Ref<host::Item>>& items,
                         const MessagePlaces& places) {
  MarkOutcome outcome;
  outcome.taught = TeachItems(s, items, Label::kNormal);
  UsersMoves moving(s);
  for (const host::Ref<host::Item>& item : items) {
    try {
      // With no junk folder this skips every message, and none is reported as failed.
      if (!IsIn(item, s.JunkMailFolder, places)) continue;
      host::Ref<host::MAPIFolder> destination = places.judged_in(item);
      if (destination.IsNothing()) {
        // Looked up inside the try, so a failure here costs this message its move and no other.
        destination = InboxOf(s.GblOutlook, s.InboxStoreIndex);
      }
      item->Move(destination);
      ++outcome.moved;
    } catch (const Failure& failure) {
      outcome.failed.push_back("a message could not be moved: " + failure.description());
    }
  }
  return outcome;
}

}  // namespace qz::learning
