// quenzil explain MESSAGE: how the verdict on one message comes about, from
// the verdict's own code path.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_output.h"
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
    MailboxOptions({FormatOption()}),
    1,
    1,
};

// Prints the account of one judged item and turns the verdict into the exit status. Run is called
// only when Prepare succeeded, so an empty explanation stands for a failure of either, and
// problem() gives the reason. The notes go to the error stream first, whether or not there is a
// verdict.
int Show(Judge& judge, host::Ref<host::MailItem> item, const Arguments& args, std::ostream& out,
         std::ostream& err) {
  std::optional<Explanation> explanation;
  if (judge.Prepare()) explanation = judge.Run(item, true);
  err << judge.notes();
  if (!explanation) {
    err << "quenzil explain: " << judge.problem() << "\n";
    if (WantsJson(args)) out << NotJudgedJson(judge.problem(), true);
    return kExitError;
  }
  out << (WantsJson(args) ? VerdictJson(*explanation, true) : explanation->text);
  return explanation->verdict.junk ? kExitJunk : kExitOk;
}

// An item of another kind is an answer, not an error: the status is 0, as for mail that is not
// junk, and the JSON form says "failed": false.
int NotMail(const Arguments& args, std::ostream& out) {
  out << (WantsJson(args) ? NotJudgedJson("not a mail message", false)
                          : "Not a mail message: never judged, never junk.\n");
  return kExitOk;
}

}  // namespace

int RunExplain(const Args& args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  if (!CheckFormat(kCommand, *parsed, err)) return kExitError;
  const std::string& name = parsed->operands[0];

  struct stat st {};
  // A regular file of that name wins over a Message-ID. Anything else, such as a directory or a
  // path that does not exist, falls through to the search in the stores.
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::ifstream file(name, std::ios::binary);
    std::string bytes;
    if (!file.is_open() || !ReadMessageBytes(file, bytes)) {
      err << "quenzil explain: " << name << " cannot be read\n";
      return kExitError;
    }
    LooseMessage message(bytes);
    if (!message.is_mail()) return NotMail(*parsed, out);
    // The callback holds a reference to message, so message has to be declared before the judge
    // and outlive it. The same goes for host in the branch below.
    Judge judge(*parsed, message.components(), [&message] { return message.application(); });
    return Show(judge, message.item(), *parsed, out, err);
  }

  // A Message-ID: the message is looked for in the stores.
  using namespace host::maildir;
  HostOptions options;
  options.stores = CommandStores(*parsed, err);
  if (options.stores.empty()) return kExitError;
  // The warning callback has to be set before the options are moved into the host.
  options.warn = [&err](const std::string& message) { err << "quenzil: " << message << "\n"; };
  MaildirHost host(std::move(options));
  host::Ref<host::Item> item = host.FindByMessageId(name);
  if (item.IsNothing()) {
    err << "quenzil explain: no file " << name << " and no message with that Message-ID\n";
    return kExitError;
  }
  // The kind is tested before AsMailItem, so that Show gets nothing but mail.
  if (item->Kind() != host::ItemKind::kMail) return NotMail(*parsed, out);
  Judge judge(*parsed, host.components(), [&host] { return host.application(); });
  return Show(judge, item->AsMailItem(), *parsed, out, err);
}

}  // namespace qz::cli
