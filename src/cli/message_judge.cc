#include "cli/message_judge.h"

#include <algorithm>

#include "engine/data_folder.h"
#include "host/maildir/message_parser.h"
#include "store/phrase_table.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"

namespace qz::cli {

LooseMessage::LooseMessage(std::string_view bytes) {
  using host::maildir::ParsedMessage;
  ParsedMessage parsed = host::maildir::ParseMessage(bytes, host::maildir::FolderKind::kMail);
  host::Ref<host::memory::MemoryFolder> store = host_.AddStore("Messages");
  host::Ref<host::memory::MemoryFolder> folder = store->AddFolder("Inbox");
  is_mail_ = parsed.kind == host::ItemKind::kMail;
  if (!is_mail_) return;
  host::memory::MailMessage message;
  message.subject = parsed.subject;
  message.body = parsed.body;
  message.html_body = parsed.html_body;
  message.sender_address = parsed.sender_address;
  message.sender_name = parsed.sender_name;
  item_ = folder->Deliver(message)->AsMailItem();
}

bool ReadMessageBytes(std::istream& in, std::string& bytes, size_t limit) {
  bytes.clear();
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    const size_t got = static_cast<size_t>(in.gcount());
    bytes.append(buffer, std::min(got, limit - std::min(bytes.size(), limit)));
  }
  return !in.bad();
}

Judge::Judge(const Arguments& args, std::ostream& err, host::Components& components,
             std::function<host::Ref<host::Application>()> application)
    : err_(err), platform_(args, err) {
  connect_ = std::make_unique<Connect>(platform_.Bind(components, std::move(application)));
}

bool Judge::Prepare() {
  AddinState& s = state();
  s.DataFilesMissing = false;
  LocateDataFolder(s);
  if (s.DataFilesMissing) {
    err_ << "quenzil: the data files were not found in " << s.DataFolder << "\n";
    return false;
  }
  // As the add-in's start-up does once per user, so that a judgement before
  // the first start of the add-in weighs the categories as it will.
  if (GetQzSetting(s.env.settings, keys::kFirstRun).empty()) {
    connect_->RunFirstTime();
    SaveQzSetting(s.env.settings, keys::kFirstRun, "0");
  }
  LoadPhraseTable(s);
  LoadSenderLists(s);
  return true;
}

}  // namespace qz::cli
