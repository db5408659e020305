// The Ban Sender and Allow Sender commands.
#include <optional>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "engine/folder_location.h"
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

// One run of Ban Sender or Allow Sender, each part of the command a
// function of its own over the steps' one failure policy and the working
// list: the file's entries, then the senders added here.
class SenderCommandRun {
 public:
  SenderCommandRun(AddinState& s, host::Ref<host::Application> app, bool ban)
      : s_(s),
        app_(std::move(app)),
        ban_(ban),
        text_(ban ? kBanText : kAllowText),
        path_(DataFilePath(s.DataFolder, text_.file_name)),
        steps_([this](const Failure& f, int line) {
          last_failure_ = f.number();
          if (!IsSilent(f.number()))
            ReportFailure(s_.env.ui, ErrorText(text_.operation, f, line), f);
          return Resume::kNext;
        }) {}

  void Run() {
    if (!Begin()) return;
    ReadWorkingList();
    if (ban_) {
      BanPasses();
    } else {
      AllowPasses();
      AllowMoves();
    }
    WriteWorkingList();
    TeachTheMessages();
  }

 private:
  double Flag(std::string_view key) { return GetQzFlag(s_.env.settings, key); }
  bool JunkFolderShown() { return s_.CurrentFolderID == s_.JunkMailFolder->EntryID(); }

  // Steps 1 to 4: the selection, its limit and the question; false when the
  // command does nothing more.
  bool Begin() {
    Ui& ui = s_.env.ui;
    steps_(1, [&] {
      explorer_ = app_->ActiveExplorer();
      count_ = explorer_->Selection()->Count();
    });
    steps_(2, [&] {
      if (count_ == 0) steps_.End();
    });
    steps_(3, [&] {
      if (count_ > kMaxSelectedSenders) {
        ui.MsgBox(text_.refusal, MsgBoxButtons::kOkOnly, kQuestionTitle);
        steps_.End();
      }
    });
    steps_(4, [&] {
      if (Flag(keys::kShowDialog) == 1) return;
      if (ui.MsgBox(text_.question, MsgBoxButtons::kYesNo, kQuestionTitle) != MsgBoxResult::kYes) {
        steps_.End();
      }
    });
    return !steps_.ended();
  }

  // Steps 5 and 6. What was read before a failure is kept, so a short file
  // loses nothing. Rewriting a list whose entries could not be reached
  // would drop them, so only a readable or a missing file is written back;
  // one with lines beyond its count (entries written by hand) is copied
  // first, since the count governs what is read and the rewrite holds only
  // that.
  void ReadWorkingList() {
    std::optional<ListFileReader> reader;
    last_failure_ = 0;
    steps_(5, [&] { reader.emplace(path_, CountLineForm::kField); });
    if (last_failure_ != 0 && last_failure_ != err::kFileNotFound) write_back_ = false;
    const bool missing = last_failure_ == err::kFileNotFound;
    steps_(6, [&] {
      // A file that could not be opened fails its reads too, as each read
      // of an unopened file does.
      if (!reader && missing) Raise(err::kBadFileName);
      if (!reader) return;
      for (int16_t i = 0; i < reader->count(); ++i) working_.push_back(reader->ReadEntry());
      lines_beyond_count_ = reader->LinesBeyondCount();
    });
  }

  // The pass's sender, from the selected item at `position` (step 81):
  // kPlaceholderSender when the host refuses the item or it is no mail;
  // "" (never listed) after any other failure, which is reported.
  std::string PassSender(int32_t position, host::Ref<host::Item>& item,
                         host::Ref<host::MailItem>& mail) {
    std::string sender;
    steps_(81, [&] {
      try {
        item = explorer_->Selection()->Item(position);
        mail = item->AsMailItem();
        mails_.push_back(mail);
        sender = GetSenderAddress(s_, mail);
      } catch (const Failure& failure) {
        if (!IsSilent(failure.number())) throw;
        sender = std::string(kPlaceholderSender);
      }
    });
    return sender;
  }

  // Step 83.
  void AddSender(const std::string& sender) {
    steps_(83, [&] {
      if (!IsDuplicate(working_, sender)) working_.push_back(sender);
    });
  }

  // Each pass asks afresh whether banned mail leaves the folder shown (a
  // nested event may have changed either). Each moved item leaves the
  // selection, so a moving pass takes the first selected item that stayed,
  // and any pass after moves finds the i-th item that many places earlier.
  void BanPasses() {
    int32_t stayed = 0;  // selected items a moving pass could not move
    int32_t moved_out = 0;
    for (int32_t i = 1; i <= count_; ++i) {
      bool moving = false;
      steps_(80, [&] { moving = !JunkFolderShown() && Flag(keys::kMoveBanned) == 1; });
      host::Ref<host::Item> item;
      host::Ref<host::MailItem> mail;
      AddSender(PassSender(moving ? stayed + 1 : i - moved_out, item, mail));
      bool moved = false;
      if (moving && !item.IsNothing()) {
        if (!mail.IsNothing()) {
          steps_(84, [&] { mail->SetUnRead(Flag(keys::kMarkUnread) != 0); });
        }
        // An item of another kind goes with the rest, moved by name.
        steps_(85, [&] {
          item->Move(s_.JunkMailFolder);
          moved = true;
        });
      }
      if (moved) ++moved_out;
      if (moving && !moved) ++stayed;
      steps_(86, [&] { s_.env.loop.DoEvents(); });
    }
  }

  void AllowPasses() {
    for (int32_t i = 1; i <= count_; ++i) {
      host::Ref<host::Item> item;
      host::Ref<host::MailItem> mail;
      AddSender(PassSender(i, item, mail));
    }
  }

  // Steps 91 to 94: with the junk folder shown and "MoveAllowed" 1, the
  // selected messages go to the Inbox, unjudged (MoveInProgress). Each move
  // is tried even when the Inbox was not found, and each failing one is
  // reported on its own.
  void AllowMoves() {
    host::Ref<host::MAPIFolder> inbox;
    steps_(91, [&] { inbox = InboxOf(app_, s_.InboxStoreIndex); });
    bool move_allowed = false;
    steps_(92, [&] { move_allowed = JunkFolderShown() && Flag(keys::kMoveAllowed) == 1; });
    if (!move_allowed) return;
    UsersMoves moving(s_);
    int32_t stayed_in_junk = 0;
    for (int32_t i = 1; i <= count_; ++i) {
      bool moved = false;
      steps_(93, [&] {
        explorer_->Selection()->Item(stayed_in_junk + 1)->Move(inbox);
        moved = true;
      });
      if (!moved) ++stayed_in_junk;
      steps_(94, [&] { s_.env.loop.DoEvents(); });
    }
  }

  // Step 10.
  void WriteWorkingList() {
    if (!write_back_) return;
    std::string copy;
    steps_(10, [&] {
      if (lines_beyond_count_) copy = KeepCopyOf(path_);
      WriteListFileCommandForm(path_, working_);
    });
    if (!copy.empty()) {
      s_.env.ui.MsgBox(KeptCopyNotice(ResolvePath(path_), copy), MsgBoxButtons::kOkOnly,
                       kQuestionTitle);
    }
  }

  // Step 11. Banning a sender says its messages are junk, allowing one that
  // they are not: the learner takes that as a correction too (nothing when
  // learning is off). Messages it cannot read are the list's business,
  // reported above.
  void TeachTheMessages() {
    if (mails_.empty()) return;
    steps_(11, [&] {
      learning::Teach(s_, mails_, ban_ ? learning::Label::kJunk : learning::Label::kNormal);
    });
  }

  AddinState& s_;
  host::Ref<host::Application> app_;
  const bool ban_;
  const SenderCommandText& text_;
  const std::string path_;
  // The number of the last failure, for the list reading's second step.
  int32_t last_failure_ = 0;
  Steps steps_;
  host::Ref<host::Explorer> explorer_;
  int32_t count_ = 0;
  std::vector<std::string> working_;
  bool write_back_ = true;
  bool lines_beyond_count_ = false;
  std::vector<host::Ref<host::MailItem>> mails_;  // what the command teaches
};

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
  SenderCommandRun run(s_, oHostApp, command == SenderCommand::kBan);
  run.Run();
}

}  // namespace qz
