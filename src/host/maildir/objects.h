#ifndef QUENZIL_HOST_MAILDIR_OBJECTS_H_
#define QUENZIL_HOST_MAILDIR_OBJECTS_H_

#include <memory>
#include <optional>
#include <string>

#include "host/maildir/host_core.h"

// The Maildir host's folder and item objects. Not for use outside
// src/host/maildir/.
namespace qz::host::maildir {

// One message file. The object follows its file: through flag changes and
// moves made by this host, and, by the file's unique name, through flag
// changes other programs make.
class MaildirItem : public Item,
                    public MailItem,
                    public ContactItem,
                    public std::enable_shared_from_this<MaildirItem> {
 public:
  MaildirItem(std::shared_ptr<HostCore> core, std::shared_ptr<FolderState> folder,
              FolderIndex::Entry entry);

  ItemKind Kind() override;
  Ref<MailItem> AsMailItem() override;
  Ref<ContactItem> AsContactItem() override;
  void Move(Ref<MAPIFolder> destination) override;
  // Move, keeping `unique_wanted` as the message's unique name in the
  // destination when it is free there ("" or taken: a new one).
  void MoveAs(Ref<MAPIFolder> destination, const std::string& unique_wanted);

  std::string Subject() override { return Parsed().subject; }
  std::string Body() override { return Parsed().body; }
  std::string HTMLBody() override { return Parsed().html_body; }
  std::string MessageId() override { return Parsed().message_id; }
  void SetUnRead(bool unread) override;
  bool UnRead() override;

  // What the file holds; fails with err::kRefused when it cannot be read.
  const ParsedMessage& Parsed();
  // The file's path now.
  std::string Path() const;
  const std::shared_ptr<FolderState>& folder() const { return folder_; }
  const std::string& unique() const { return entry_.unique; }
  // True when the file is still in `folder` (looked for again when it is
  // not where it was).
  bool IsIn(const FolderState& folder);

 private:
  // Finds the file again by its unique name after it was not found where it
  // was; false when it is not in its folder any more.
  bool Relocate();
  std::string FlagsNow() const;

  std::shared_ptr<HostCore> core_;
  std::shared_ptr<FolderState> folder_;
  FolderIndex::Entry entry_;
  std::optional<ParsedMessage> parsed_;
};

class MaildirFolder : public MAPIFolder {
 public:
  MaildirFolder(std::shared_ptr<HostCore> core, std::shared_ptr<FolderState> state)
      : core_(std::move(core)), state_(std::move(state)) {}
  Ref<host::Folders> Folders() override;
  Ref<host::Items> Items() override;
  std::string Name() override { return state_->name; }
  std::string EntryID() override { return state_->id; }
  int32_t DefaultItemType() override;
  const std::shared_ptr<FolderState>& state() const { return state_; }

 private:
  std::shared_ptr<HostCore> core_;
  std::shared_ptr<FolderState> state_;
};

// The stores, as the namespace's top-level folders.
Ref<host::Folders> MakeStoreFolders(std::shared_ptr<HostCore> core);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_OBJECTS_H_
