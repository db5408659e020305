#ifndef QUENZIL_CLI_MESSAGE_JUDGE_H_
#define QUENZIL_CLI_MESSAGE_JUDGE_H_

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "addin/connect.h"
#include "cli/command_line.h"
#include "cli/session.h"
#include "engine/verdict.h"
#include "engine/verdict_explanation.h"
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

// The add-in's knowledge, loaded as for a verdict on new mail, and the
// verdict with every failure caught: a mail filter must get an answer or one
// clear reason, never an abort. What the filter would have shown on the
// terminal while loading and judging is held back, so that the command
// decides what standard error gets (notes() or problem()).
class Judge {
 public:
  Judge(const Arguments& args, host::Components& components,
        std::function<host::Ref<host::Application>()> application);

  // Locates the data folder (installing the add-in's folder on first use),
  // writes the first-run weights when the add-in never ran, and loads the
  // phrase table and the sender lists. Settings that cannot be saved are
  // kept in memory for this run. When the add-in's folder cannot be created
  // (a home folder that is missing or cannot be written, as for a delivery
  // program run as a system user) and no other data folder has the files,
  // the shipped data files are used and notes() says so. False when the
  // data files are missing or cannot be loaded; problem() says why.
  bool Prepare();

  // Judges `item` (with the account of Explain when `explain`). Nothing when
  // it failed or the filter reported a failure while judging; problem()
  // says why.
  std::optional<Explanation> Run(host::Ref<host::MailItem> item, bool explain);

  // Why the message could not be judged, in one line without a line end;
  // "" while nothing failed.
  const std::string& problem() const { return problem_; }
  // What standard error should carry after a judgement that went through,
  // whole lines: the shipped data used in place of the user's, and what the
  // settings file reported. Nothing once something failed: problem() is
  // then all there is to say.
  std::string notes() const { return problem_.empty() ? notes_ + held_back_.str() : ""; }

  AddinState& state() { return connect_->state(); }
  Platform& platform() { return platform_; }

 private:
  bool Fail(std::string problem);
  bool UseShippedData(const std::string& addin_folder);

  std::ostringstream held_back_;
  Platform platform_;
  std::unique_ptr<Connect> connect_;
  std::string problem_;
  std::string notes_;
};

}  // namespace qz::cli

#endif  // QUENZIL_CLI_MESSAGE_JUDGE_H_
