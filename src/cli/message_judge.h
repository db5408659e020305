#ifndef QUENZIL_CLI_MESSAGE_JUDGE_H_
#define QUENZIL_CLI_MESSAGE_JUDGE_H_

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "addin/connect.h"
#include "cli/command_line.h"
#include "cli/session.h"
#include "engine/verdict.h"
#include "host/maildir/message_parser.h"
#include "host/memory/memory_host.h"

// Judging single messages outside any mail folder, with the add-in's own
// data: the data folder it locates, its first-run weights, its phrase table
// and its sender lists.
namespace qz::cli {

// One message read from bytes (standard input, a file outside the stores),
// as a mail item of a small in-memory host that holds nothing else.
class LooseMessage {
 public:
  explicit LooseMessage(std::string_view bytes);
  // Mail items only; other kinds (a delivery report, a meeting request) are
  // never judged.
  bool is_mail() const { return is_mail_; }
  host::Ref<host::MailItem> item() { return item_; }
  host::Components& components() { return host_.components(); }
  host::Ref<host::Application> application() { return host_.application(); }

 private:
  host::memory::MemoryHost host_;
  host::Ref<host::MailItem> item_;
  bool is_mail_ = false;
};

// The bytes of a message on `in` (standard input, a file), treated as a
// message file in a folder is: its first `limit` bytes are kept and the rest
// is read and dropped, so the writer of a pipe is not cut off and memory
// stays bounded. False when `in` cannot be read.
bool ReadMessageBytes(std::istream& in, std::string& bytes,
                      size_t limit = host::maildir::kMaxMessageBytes);

// The add-in's knowledge, loaded as for a verdict on new mail.
class Judge {
 public:
  Judge(const Arguments& args, std::ostream& err, host::Components& components,
        std::function<host::Ref<host::Application>()> application);

  // Locates the data folder (installing the add-in's folder on first use),
  // writes the first-run weights when the add-in never ran, and loads the
  // phrase table and the sender lists. False, with the reason on err, when
  // the data files cannot be found.
  bool Prepare();

  AddinState& state() { return connect_->state(); }
  Platform& platform() { return platform_; }

 private:
  std::ostream& err_;
  Platform platform_;
  std::unique_ptr<Connect> connect_;
};

}  // namespace qz::cli

#endif  // QUENZIL_CLI_MESSAGE_JUDGE_H_
