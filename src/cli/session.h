#ifndef QUENZIL_CLI_SESSION_H_
#define QUENZIL_CLI_SESSION_H_

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "addin/connect.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/terminal_loop.h"
#include "cli/terminal_ui.h"
#include "host/maildir/maildir_host.h"
#include "host/maildir/store_config.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "store/state.h"

// The command-line program's composition root: the terminal Ui and message
// loop, the settings store, the Maildir host over the configured stores and
// the add-in loaded into it, as a mail client would load it. The program
// keeps its files where platform/user_folders.h (settings, the add-in's own
// folder), engine/data_folder.h (the shipped data files) and
// host/maildir/store_config.h, command_bar_store.h (stores and command bars)
// say.
namespace qz::cli {

// The platform services of one run of a command.
class Platform {
 public:
  // `args` supplies --yes / --no. Questions are asked on standard input when
  // it is a terminal, and the progress bar is drawn when `err` is standard
  // error on a terminal. With `unsaved_settings_in_memory`, a setting the
  // settings file refuses to take is kept in memory for the rest of the run
  // instead of failing (see unsaved_settings()).
  Platform(const Arguments& args, std::ostream& err, bool unsaved_settings_in_memory = false);

  TerminalUi& ui() { return ui_; }
  TerminalLoop& loop() { return loop_; }
  SettingsStore& settings() { return *settings_; }
  // Where the settings file is, and why a write to it failed ("" when every
  // write went through); only with unsaved_settings_in_memory.
  std::string unsaved_settings() const;

  // The add-in's services over these and a host's `components` and
  // application (which must outlive them). Made once; later calls return
  // the first.
  Services& Bind(host::Components& components,
                 std::function<host::Ref<host::Application>()> application);
  Services& services() { return *services_; }

 private:
  static TerminalOptions Terminal(const Arguments& args, std::ostream& err);
  std::ostream& err_;
  TerminalUi ui_;
  TerminalLoop loop_;
  std::unique_ptr<SettingsStore> settings_;
  DesktopShell shell_;
  std::unique_ptr<Services> services_;
};

// A mail client session: the Maildir host with the add-in started up, the
// explorer showing one folder.
class Session {
 public:
  Session(const Arguments& args, std::ostream& out, std::ostream& err);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the stores (--maildir PATH, or the configuration file), opens the
  // explorer on `folder` (a path of names as MaildirHost::FindFolder takes
  // it; empty: the first store's Inbox) and starts the host, which loads the
  // add-in. False, with the reason on err, when the folder is not there or
  // the add-in stayed inactive.
  bool Start(std::string_view folder);

  host::maildir::MaildirHost& host() { return *host_; }
  Connect& addin() { return *connect_; }
  AddinState& state() { return connect_->state(); }
  Platform& platform() { return platform_; }
  TerminalUi& ui() { return platform_.ui(); }

  // The button of the add-in's command bar whose caption is `caption`, or
  // Nothing.
  host::Ref<host::CommandBarControl> Button(std::string_view caption);
  // The folder shown in the explorer window.
  host::Ref<host::MAPIFolder> CurrentFolder();

  // kExitError when a failure was reported in a message box, else kExitOk.
  int Status();

  // Learns what other mail programs moved into the junk folder (junk) or
  // out of it into a mail folder (normal mail) since the last look, listing
  // each on `out`; returns how many were learned. The look is taken even
  // with learning off, so turning it on later does not learn old moves.
  int LearnMovesOfOtherPrograms();

 private:
  std::ostream& out_;
  std::ostream& err_;
  const Arguments& args_;
  Platform platform_;
  std::unique_ptr<host::maildir::MaildirHost> host_;
  Connect* connect_ = nullptr;  // owned by the host
  bool started_ = false;
};

// A message named on the command line: the item of the message file at
// `name` when such a file exists (Nothing when it is in no folder of the
// stores), otherwise the first message whose Message-ID is `name`, with or
// without its angle brackets.
host::Ref<host::Item> FindMessage(host::maildir::MaildirHost& host, const std::string& name);

// The stores a command works on: the one Maildir of --maildir PATH (relative
// to the working folder), or those of the configuration file. Empty, with
// the reason on `err`, when --maildir names no folder or none is configured.
std::vector<host::maildir::StoreConfig> CommandStores(const Arguments& args, std::ostream& err);

// The frame of every command over the mailbox: `args` parsed by `command`
// (usage problems, --help and a wrong --format answered there), the
// terminal's signals taken (Ctrl-C is the progress window's Cancel), a
// session started on the Inbox, or on the folder the first operand names
// when `folder_operand`, and then `body`, whose status is the command's.
using MailboxBody = std::function<int(Session& session, const Arguments& parsed)>;
int RunMailboxCommand(const CommandInfo& command, const Args& args, std::ostream& out,
                      std::ostream& err, const MailboxBody& body, bool folder_operand = false);

// "Sender <address>  Subject" of a mail item, for listings; what cannot be
// read is left out.
std::string Describe(AddinState& s, host::Ref<host::Item> item);

}  // namespace qz::cli

#endif  // QUENZIL_CLI_SESSION_H_
