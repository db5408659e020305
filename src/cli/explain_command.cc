// quenzil explain MESSAGE: how the verdict on one message comes about, from
// the verdict's own code path.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/message_judge.h"
#include "cli/session.h"
#include "engine/verdict_explanation.h"
#include "host/maildir/maildir_host.h"
#include "host/maildir/store_config.h"
#include "platform/failure.h"

namespace qz::cli {

namespace {

const CommandInfo kCommand{
    "explain",
    "MESSAGE",
    "Show how the filter judges a message: the list entries and phrases that counted, each\n"
    "category's score, the early stop and the total against 3.",
    "MESSAGE is the path of a message file, or the Message-ID of a message in the stores.\n"
    "The exit status is that of quenzil judge: 0 not junk, 1 junk, 2 errors.",
    MailboxOptions(),
    1,
    1,
};

int Show(Judge& judge, host::Ref<host::MailItem> item, std::ostream& out, std::ostream& err) {
  try {
    Explanation explanation = Explain(judge.state(), item);
    out << explanation.text;
    if (judge.platform().ui().failure_boxes() > 0) return kExitError;
    return explanation.verdict.junk ? kExitJunk : kExitOk;
  } catch (const Failure& failure) {
    err << "quenzil explain: " << failure.description() << " (" << failure.number() << ")\n";
    return kExitError;
  }
}

}  // namespace

int RunExplain(const Args& args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  const std::string& name = parsed->operands[0];

  struct stat st {};
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::ifstream file(name, std::ios::binary);
    std::string bytes;
    if (!file.is_open() || !ReadMessageBytes(file, bytes)) {
      err << "quenzil explain: " << name << " cannot be read\n";
      return kExitError;
    }
    LooseMessage message(bytes);
    if (!message.is_mail()) {
      out << "Not a mail message: never judged, never junk.\n";
      return kExitOk;
    }
    Judge judge(*parsed, err, message.components(), [&message] { return message.application(); });
    if (!judge.Prepare()) return kExitError;
    return Show(judge, message.item(), out, err);
  }

  // A Message-ID: the message is looked for in the stores.
  using namespace host::maildir;
  HostOptions options;
  options.stores = CommandStores(*parsed, err);
  if (options.stores.empty()) return kExitError;
  options.warn = [&err](const std::string& message) { err << "quenzil: " << message << "\n"; };
  MaildirHost host(std::move(options));
  host::Ref<host::Item> item = host.FindByMessageId(name);
  if (item.IsNothing()) {
    err << "quenzil explain: no file " << name << " and no message with that Message-ID\n";
    return kExitError;
  }
  if (item->Kind() != host::ItemKind::kMail) {
    out << "Not a mail message: never judged, never junk.\n";
    return kExitOk;
  }
  Judge judge(*parsed, err, host.components(), [&host] { return host.application(); });
  if (!judge.Prepare()) return kExitError;
  return Show(judge, item->AsMailItem(), out, err);
}

}  // namespace qz::cli
