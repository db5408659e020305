// The Ban Sender and Allow Sender commands.
#include <optional>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "engine/sender_check.h"
#include "learning/teach.h"
#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "store/data_files.h"
#include "store/settings_keys.h"

namespace qz {

namespace {

constexpr std::string_view kQuestionTitle = kDialogTitle;

struct SenderCommandText {
  std::string_view operation;  // the name in the failure messages
  std::string_view file_name;
  std::string_view refusal;
  std::string_view question;
};

constexpr SenderCommandText kBanText = {"BanClick", kBanFileName,
                                        "Sorry, you cannot ban more than 20 addresses at once.",
                                        "Are you sure you want to ban this sender?"};
constexpr SenderCommandText kAllowText = {"AllowClick", kAllowFileName,
                                          "Sorry, you cannot allow more than 20 addresses at once.",
                                          "Are you sure you want to allow this sender?"};

// A sender is listed already when its upper-cased, trimmed form equals that
// of an entry; an empty form counts as listed, so no entry matching every
// sender is ever added.
bool IsDuplicate(const std::vector<std::string>& entries, const std::string& sender) {
  std::string key = UpperCase(TrimBlanks(sender));
  if (key.empty()) return true;
  for (const std::string& entry : entries) {
    if (UpperCase(TrimBlanks(entry)) == key) return true;
  }
  return false;
}

bool IsSilent(int32_t number) { return number == err::kTypeMismatch || number == err::kRefused; }

}  // namespace

void Connect::btnBanEMail_Click(host::Ref<host::CommandBarControl> /*ctrl*/,
                                bool& /*cancel_default*/) {
  RunSenderCommand(SenderCommand::kBan);
}

void Connect::btnAllowEMail_Click(host::Ref<host::CommandBarControl> /*ctrl*/,
                                  bool& /*cancel_default*/) {
  RunSenderCommand(SenderCommand::kAllow);
}

void Connect::RunSenderCommand(SenderCommand command) {
  const bool ban = command == SenderCommand::kBan;
  const SenderCommandText& text = ban ? kBanText : kAllowText;
  Ui& ui = s_.env.ui;
  SettingsStore& settings = s_.env.settings;

  // The number of the last failure, so a step can tell what happened to the
  // one before it.
  int32_t failed = 0;
  Steps steps([&](const Failure& f, int line) {
    failed = f.number();
    if (!IsSilent(f.number())) {
      ReportFailure(ui, ErrorText(text.operation, f, line), f);
    }
    return Resume::kNext;
  });

  host::Ref<host::Explorer> explorer;
  int32_t count = 0;
  steps(1, [&] {
    explorer = oHostApp->ActiveExplorer();
    count = explorer->Selection()->Count();
  });
  steps(2, [&] {
    if (count == 0) steps.End();
  });
  steps(3, [&] {
    if (count > kMaxSelectedSenders) {
      ui.MsgBox(text.refusal, MsgBoxButtons::kOkOnly, kQuestionTitle);
      steps.End();
    }
  });
  steps(4, [&] {
    if (GetQzFlag(settings, keys::kShowDialog) == 1) return;
    if (ui.MsgBox(text.question, MsgBoxButtons::kYesNo, kQuestionTitle) != MsgBoxResult::kYes) {
      steps.End();
    }
  });
  if (steps.ended()) return;

  // The working list: the file's entries, then the senders added here. What
  // was read before a failure is kept, so a short file loses nothing.
  const std::string path = DataFilePath(s_.DataFolder, text.file_name);
  std::vector<std::string> working;
  // Rewriting a list whose entries could not be reached would drop them, so
  // only a readable or a missing file is written back; one with lines beyond
  // its count (entries written by hand) is copied first, since the count
  // governs what is read and the rewrite holds only that.
  bool write_back = true;
  bool lines_beyond_count = false;
  std::optional<ListFileReader> reader;
  failed = 0;
  steps(5, [&] { reader.emplace(path, CountLineForm::kField); });
  if (failed != 0 && failed != err::kFileNotFound) write_back = false;
  steps(6, [&] {
    // A file that could not be opened fails its reads too, as each read of
    // an unopened file does.
    if (!reader && failed == err::kFileNotFound) Raise(err::kBadFileName);
    if (!reader) return;
    for (int16_t i = 0; i < reader->count(); ++i) working.push_back(reader->ReadEntry());
    lines_beyond_count = reader->LinesBeyondCount();
  });
  reader.reset();

  // Ban moves each message out of the folder shown as it goes, so its passes
  // take the first selected item that stayed; otherwise the i-th.
  host::Ref<host::MAPIFolder> junk_folder = s_.JunkMailFolder;
  bool move_banned = false;
  if (ban) {
    steps(7, [&] {
      move_banned = s_.CurrentFolderID != junk_folder->EntryID() &&
                    GetQzFlag(settings, keys::kMoveBanned) == 1;
    });
  }
  int32_t stayed = 0;  // selected items a moving pass could not move
  std::vector<host::Ref<host::MailItem>> mails;  // what the command teaches
  for (int32_t i = 1; i <= count; ++i) {
    host::Ref<host::Item> item;
    host::Ref<host::MailItem> mail;
    std::string sender;
    failed = 0;
    steps(81, [&] {
      item = explorer->Selection()->Item(move_banned ? stayed + 1 : i);
      mail = item->AsMailItem();
    });
    if (failed == 0) {
      mails.push_back(mail);
      steps(82, [&] { sender = GetSenderAddress(s_, mail); });
    }
    if (IsSilent(failed)) sender = kPlaceholderSender;
    steps(83, [&] {
      if (!IsDuplicate(working, sender)) working.push_back(sender);
    });
    if (!ban) continue;
    bool moved = false;
    if (move_banned && !item.IsNothing()) {
      if (!mail.IsNothing()) {
        steps(84, [&] { mail->SetUnRead(GetQzFlag(settings, keys::kMarkUnread) != 0); });
      }
      // An item of another kind goes with the rest, moved by name.
      steps(85, [&] {
        item->Move(junk_folder);
        moved = true;
      });
    }
    if (move_banned && !moved) ++stayed;
    steps(86, [&] { s_.env.loop.DoEvents(); });
  }

  if (!ban) {
    host::Ref<host::MAPIFolder> inbox;
    steps(91, [&] {
      inbox =
          s_.GblOutlook->Session()->Folders()->Item(s_.InboxStoreIndex)->Folders()->Item("Inbox");
    });
    bool move_allowed = false;
    steps(92, [&] {
      move_allowed = s_.CurrentFolderID == junk_folder->EntryID() &&
                     GetQzFlag(settings, keys::kMoveAllowed) == 1;
    });
    // Without an Inbox there is nowhere to move to; its lookup has said so.
    if (move_allowed && !inbox.IsNothing()) {
      // Restored rather than cleared, in case a nested command moves too.
      const bool was_moving = s_.MoveInProgress;
      s_.MoveInProgress = true;
      int32_t stayed_in_junk = 0;
      for (int32_t i = 1; i <= count; ++i) {
        bool moved = false;
        steps(93, [&] {
          explorer->Selection()->Item(stayed_in_junk + 1)->Move(inbox);
          moved = true;
        });
        if (!moved) ++stayed_in_junk;
        steps(94, [&] { s_.env.loop.DoEvents(); });
      }
      s_.MoveInProgress = was_moving;
    }
  }

  if (write_back) {
    std::string copy;
    steps(10, [&] {
      if (lines_beyond_count) copy = KeepCopyOf(path);
      WriteListFileCommandForm(path, working);
    });
    if (!copy.empty()) {
      ui.MsgBox(KeptCopyNotice(ResolvePath(path), copy), MsgBoxButtons::kOkOnly, kQuestionTitle);
    }
  }
  // Banning a sender says its messages are junk, allowing one that they are
  // not: the learner takes that as a correction too (nothing when learning
  // is off). Messages it cannot read are the list's business, reported above.
  if (!mails.empty()) {
    steps(11, [&] {
      learning::Teach(s_, mails, ban ? learning::Label::kJunk : learning::Label::kNormal);
    });
  }
}

}  // namespace qz
