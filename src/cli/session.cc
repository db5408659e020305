/*
 * Runs a command over the mailbox as a short mail client session. RunMailboxCommand parses the
 * arguments, takes the stop signals, builds a Session and hands it to the command's body once
 * Start succeeds. Session owns a Platform (terminal, settings, services) and the Maildir host;
 * Start binds the two, registers the add-in and lets the host create it, which is when `connect_`
 * gets its value. state() and addin() dereference that pointer and host() dereferences `host_`, so
 * they are for use after a successful Start. Teardown runs the other way: the host shuts down
 * while the Platform it was bound to still exists.
 */
#include "cli/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <tuple>
#include <utility>

#include "cli/json_output.h"
#include "engine/data_folder.h"
#include "engine/sender_check.h"
#include "host/maildir/command_bar_store.h"
#include "host/maildir/move_journal.h"
#include "host/maildir/store_config.h"
#include "learning/teach.h"
#include "platform/failure.h"
#include "platform/signal_scope.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"
#include "store/settings_keys.h"

namespace qz::cli {

namespace {

// A settings store whose writes cannot fail: a value the file refuses is
// kept in memory and read back from there, so that a run under a user whose
// home cannot be written still sees its own settings. The first refusal is
// kept for the program to report.
class UnsavedInMemory : public SettingsStore {
 public:
  explicit UnsavedInMemory(std::unique_ptr<SettingsStore> file) : file_(std::move(file)) {}

  std::string GetSetting(std::string_view app, std::string_view section,
                         std::string_view key) override {
    // Membership in the set decides, not the value read: a setting saved as "" is thereby still
    // told apart from one that was never kept in memory.
    if (saved_in_memory_.find({std::string(app), std::string(section), std::string(key)}) !=
        saved_in_memory_.end()) {
      return memory_.GetSetting(app, section, key);
    }
    return file_->GetSetting(app, section, key);
  }
  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override {
    // The file is tried at each save, even after an earlier refusal, since one failed write says
    // nothing about the next. Only a Failure is absorbed; other exceptions reach the caller.
    try {
      file_->SaveSetting(app, section, key, value);
      return;
    } catch (const Failure& failure) {
      if (refusal_.empty()) refusal_ = failure.description();
    }
    memory_.SaveSetting(app, section, key, value);
    // Marked after the value is in memory, so a key in the set has a value behind it.
    saved_in_memory_.insert({std::string(app), std::string(section), std::string(key)});
  }
  const std::string& refusal() const { return refusal_; }

 private:
  std::unique_ptr<SettingsStore> file_;
  MemorySettingsStore memory_;
  std::set<std::tuple<std::string, std::string, std::string>> saved_in_memory_;
  std::string refusal_;
};

// "" when `folder` exists (it is created when missing, mode 0700 as its
// first writer would make it) and can be written; otherwise what went wrong.
std::string UnwritableFolder(const std::string& folder) {
  try {
    MakeFolders(folder);
  } catch (const Failure& failure) {
    // The detail is preferred because the caller puts this text in brackets after naming the
    // folder itself.
    return failure.detail().empty() ? failure.description() : failure.detail();
  }
  // Creating a file in a folder needs search permission as well as write permission, hence both
  // bits. errno is read at once, before another call can change it.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

// Static because it runs in the constructor's initializer list, where `ui_` needs its options
// before the rest of the Platform exists.
TerminalOptions Platform::Terminal(const Arguments& args, std::ostream& err) {
  TerminalOptions options;
  if (args.Has("--yes")) options.answer = Answer::kYes;
  // Tested after --yes, so --no wins when both are given.
  if (args.Has("--no")) options.answer = Answer::kNo;
  if (isatty(STDIN_FILENO)) options.keyboard_fd = STDIN_FILENO;
  // The stream is compared by address: a caller that passes another stream gets no live bar, even
  // when the process has a terminal on standard error.
  options.draw_progress = &err == &std::cerr && isatty(STDERR_FILENO);
  if (options.draw_progress) options.terminal_fd = STDERR_FILENO;
  return options;
}

// The members are initialized in the order the class declares them, so `ui_` is ready when `loop_`
// takes a reference to it. `err` is held by reference, also inside the settings callback, and must
// outlive the Platform.
Platform::Platform(const Arguments& args, std::ostream& err, bool unsaved_settings_in_memory)
    : err_(err),
      ui_(err, Terminal(args, err)),
      loop_(ui_),
      settings_(OpenIniSettingsStore(DefaultSettingsFolder(), [&err](const std::string& message) {
        err << "quenzil: settings: " << message << "\n";
      })) {
  // Wrapped before the settings are first used below, so that every access through `settings_`
  // goes through the wrapper. The old store moves into the wrapper, which then takes its place.
  if (unsaved_settings_in_memory) {
    settings_ = std::make_unique<UnsavedInMemory>(std::move(settings_));
  }
  // A code page that cannot be applied is reported but does not stop the run.
  if (std::string problem = ApplyCodePageSetting(*settings_); !problem.empty()) {
    err << "quenzil: settings: " << problem << "\n";
  }
}

std::string Platform::unsaved_settings() const {
  // The cast gives null when the store was never wrapped, which is answered like a run without
  // refusals.
  auto* store = dynamic_cast<const UnsavedInMemory*>(settings_.get());
  if (!store || store->refusal().empty()) return "";
  return "the settings in " + DefaultSettingsFolder() + " cannot be written (" + store->refusal() +
         ")";
}

// The services are built from this Platform's own members, so they must not be used after it.
// `services_` is declared last in the class and is therefore destroyed before the members it was
// built from.
Services& Platform::Bind(host::Components& components,
                         std::function<host::Ref<host::Application>()> application) {
  if (!services_) {
    services_ = std::make_unique<Services>(Services{*settings_, ui_, loop_, shell_, components,
                                                    std::move(application), AddinFolder()});
    services_->shipped_data_folder = ShippedDataFolder();
  }
  return *services_;
}

// `args` is kept by reference and read again in Start, so the caller's object must outlive the
// Session.
Session::Session(const Arguments& args, std::ostream& out, std::ostream& err)
    : out_(out), err_(err), args_(args), platform_(args, err) {}

// A Start that failed early leaves no host, or one that was never started; ShutDown is called only
// when StartUp was at least entered.
Session::~Session() {
  if (!host_) return;
  if (started_) host_->ShutDown();
  host_.reset();
}

bool Session::Start(std::string_view folder) {
  using namespace host::maildir;
  // The add-in saves its settings and the host its command bars as they
  // start; said here in plain words rather than as the add-in's failure
  // boxes one after the other.
  const std::pair<std::string, std::string> written[] = {
      {"settings", DefaultSettingsFolder()},
      {"command bar state",
       std::filesystem::path(DefaultCommandBarStatePath()).parent_path().string()}};
  // Both folders are checked before a store is opened, and the first unusable one ends the start.
  for (const auto& [what, where] : written) {
    if (std::string problem = UnwritableFolder(where); !problem.empty()) {
      err_ << "quenzil: the " << what << " cannot be written in " << where << " (" << problem
           << "); HOME or the XDG folders must name folders this user can write\n";
      return false;
    }
  }
  std::vector<StoreConfig> stores = CommandStores(args_, err_);
  if (stores.empty()) return false;
  HostOptions options;
  // Copied rather than moved, because the message for a missing Inbox below still reads the first
  // store's root.
  options.stores = stores;
  options.state_file = DefaultCommandBarStatePath();
  options.journal_file = DefaultMoveJournalPath();
  options.warn = [this](const std::string& message) { err_ << "quenzil: " << message << "\n"; };
  host_ = std::make_unique<MaildirHost>(std::move(options));
  MaildirHost* host = host_.get();
  // The callback holds a plain pointer to the host, so the services can ask for the application
  // only while `host_` lives.
  Services& services = platform_.Bind(host->components(), [host] { return host->application(); });

  host::Ref<host::MAPIFolder> shown = folder.empty() ? host->Inbox(1) : host->FindFolder(folder);
  if (shown.IsNothing()) {
    if (folder.empty()) {
      err_ << "quenzil: there is no Maildir at " << stores.front().root << "\n";
    } else {
      err_ << "quenzil: there is no folder \"" << folder << "\"\n";
    }
    return false;
  }
  host::AddInRegistration registration = ConnectRegistration(services);
  // The host calls this factory when it loads the add-in. Catching the pointer here is how the
  // Session reaches the add-in; if the factory never runs, `connect_` stays null and the check
  // after StartUp reports it. The cast relies on `create` making a Connect.
  host->RegisterAddIn({registration.prog_id, [this, make = registration.create] {
                         auto addin = make();
                         connect_ = static_cast<Connect*>(addin.get());
                         return addin;
                       }});
  host->OpenExplorer(shown);
  // Set before the call, so that the destructor still shuts the host down if StartUp throws
  // halfway.
  started_ = true;
  host->StartUp();
  // This test comes first because state(), used by the checks after it, dereferences `connect_`.
  if (!connect_ || connect_->disable_plugin()) {
    err_ << "quenzil: the filter is inactive: its data files were not found in " << AddinFolder()
         << "\n";
    return false;
  }
  if (state().PhraseTableUnusable) {
    err_ << "quenzil: no mail is judged: the phrase table did not load (see above)\n";
    return false;
  }
  if (state().JunkMailFolder.IsNothing()) {
    err_ << "quenzil: the filter could not start (no junk folder)\n";
    return false;
  }
  // What a button's operation teaches is undone with it.
  state().taught_observer = [host](const std::string& key, const std::string& before) {
    host->JournalTaught(key, before);
  };
  return true;
}

int Session::LearnMovesOfOtherPrograms() {
  host::maildir::JunkCorrections found = host_->FindJunkCorrections(state().JunkMailFolder);
  int learned = 0;
  // Teaches one list under one label. Each mail is listed before it is taught, so the number
  // learned can be lower than the number of lines printed.
  auto teach = [&](const std::vector<host::Ref<host::Item>>& items, learning::Label label,
                   std::string_view what) {
    std::vector<host::Ref<host::MailItem>> mails;
    for (const host::Ref<host::Item>& item : items) {
      try {
        mails.push_back(item->AsMailItem());
        out_ << what << "\t" << Describe(state(), item) << std::endl;
      } catch (const Failure&) {
        // Not mail (or gone): nothing to learn from.
      }
    }
    // A list without a single mail item skips the teaching altogether.
    if (mails.empty()) return;
    learning::TeachOutcome outcome = learning::Teach(state(), mails, label);
    learned += outcome.learned;
    for (const std::string& line : outcome.failed) err_ << "quenzil: " << line << "\n";
  };
  // One handler covers both lists: a Failure while teaching the junk skips the normal mail, but
  // what was already added to `learned` is still returned.
  try {
    teach(found.junk, learning::Label::kJunk, "learned as junk (moved by you)");
    teach(found.normal, learning::Label::kNormal, "learned as normal (moved by you)");
  } catch (const Failure& failure) {
    err_ << "quenzil: what other mail programs moved could not be learned: "
         << failure.description() << "\n";
  }
  return learned;
}

host::Ref<host::CommandBarControl> Session::Button(std::string_view caption) {
  return OrNothing([&]() -> host::Ref<host::CommandBarControl> {
    host::Ref<host::CommandBar> bar =
        host_->application()->ActiveExplorer()->CommandBars()->Item(kCommandBarName);
    host::Ref<host::CommandBarControls> controls = bar->Controls();
    // The collection counts from 1, so the bound is inclusive: with a Count of 3 the items read
    // are 1, 2 and 3.
    for (int32_t i = 1; i <= controls->Count(); ++i) {
      host::Ref<host::CommandBarControl> control = controls->Item(i);
      // The comparison is exact, including case, and the first match wins.
      if (control->Caption() == caption) return control;
    }
    return nullptr;
  });
}

host::Ref<host::MAPIFolder> Session::CurrentFolder() {
  return host_->application()->ActiveExplorer()->CurrentFolder();
}

// Counts over the whole session, starting up included. Only OK-only boxes titled with the product
// name or "ERROR" count as failures; a yes/no question does not.
int Session::Status() { return platform_.ui().failure_boxes() > 0 ? kExitError : kExitOk; }

host::Ref<host::Item> FindMessage(host::maildir::MaildirHost& host, const std::string& name) {
  struct stat st {};
  // stat follows symbolic links, so a link to a message file counts as a file. A folder that
  // happens to bear the name does not, and the name is then looked up as a Message-ID.
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return host.ItemForFile(name);
  return host.FindByMessageId(name);
}

std::vector<host::maildir::StoreConfig> CommandStores(const Arguments& args, std::ostream& err) {
  using namespace host::maildir;
  if (args.Has("--maildir")) {
    // Trailing slashes are dropped but a lone "/" is kept: "mail//" becomes "mail", while "/"
    // stays as it is.
    std::string root = CommandLinePath(args.Value("--maildir"));
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      err << "quenzil: there is no Maildir at " << root << "\n";
      return {};
    }
    return {{"Mail", root, Layout::kAuto}};
  }
  std::vector<std::string> warnings;
  std::vector<StoreConfig> stores = ReadStoreConfig(DefaultStoreConfigPath(), warnings);
  // Warnings are printed even when usable stores were read, so a partly bad configuration does not
  // pass unnoticed.
  for (const std::string& warning : warnings) err << "quenzil: " << warning << "\n";
  if (stores.empty()) err << "quenzil: no mail store is configured\n";
  return stores;
}

int RunMailboxCommand(const CommandInfo& command, const Args& args, std::ostream& out,
                      std::ostream& err, const MailboxBody& body, bool folder_operand) {
  int status = kExitOk;
  auto parsed = ParseArguments(command, args, out, err, status);
  if (!parsed) return status;
  if (!CheckFormat(command, *parsed, err)) return kExitError;
  // Declared before the session so that it is destroyed after it: the handlers stay in place while
  // the host shuts down.
  SignalScope signals;
  Session session(*parsed, out, err);
  const std::string folder =
      folder_operand && !parsed->operands.empty() ? parsed->operands[0] : std::string();
  if (!session.Start(folder)) return kExitError;
  return body(session, *parsed);
}

std::string Describe(AddinState& s, host::Ref<host::Item> item) {
  std::string sender;
  std::string subject;
  host::Ref<host::MailItem> mail = OrNothing([&] { return item->AsMailItem(); });
  if (!mail.IsNothing()) {
    // A name equal to the address is dropped so that it is not printed twice; with only one of the
    // two present, that one stands alone without brackets.
    sender = OrNothing([&] {
      std::string name = GetSenderText(s, mail);
      std::string address = GetSenderAddress(s, mail);
      if (name == address) name.clear();
      return name.empty() ? address : (address.empty() ? name : name + " <" + address + ">");
    });
    // Read separately from the sender, so that failing to get one does not lose the other.
    subject = OrNothing([&] { return mail->Subject(); });
  }
  if (sender.empty()) sender = "(unknown sender)";
  return sender + "  " + (subject.empty() ? "(no subject)" : subject);
}

}  // namespace qz::cli
