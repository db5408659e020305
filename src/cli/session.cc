#include "cli/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "engine/data_folder.h"
#include "engine/sender_check.h"
#include "host/maildir/command_bar_store.h"
#include "host/maildir/move_journal.h"
#include "host/maildir/store_config.h"
#include "learning/teach.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"
#include "store/settings_keys.h"

namespace qz::cli {

TerminalOptions Platform::Terminal(const Arguments& args, std::ostream& err) {
  TerminalOptions options;
  if (args.Has("--yes")) options.answer = Answer::kYes;
  if (args.Has("--no")) options.answer = Answer::kNo;
  if (isatty(STDIN_FILENO)) options.keyboard = &std::cin;
  options.draw_progress = &err == &std::cerr && isatty(STDERR_FILENO);
  return options;
}

Platform::Platform(const Arguments& args, std::ostream& err)
    : err_(err),
      ui_(err, Terminal(args, err)),
      loop_(ui_),
      settings_(OpenIniSettingsStore(DefaultSettingsFolder(), [&err](const std::string& message) {
        err << "quenzil: settings: " << message << "\n";
      })) {
  if (std::string problem = ApplyCodePageSetting(*settings_); !problem.empty()) {
    err << "quenzil: settings: " << problem << "\n";
  }
}

Services& Platform::Bind(host::Components& components,
                         std::function<host::Ref<host::Application>()> application) {
  if (!services_) {
    services_ = std::make_unique<Services>(Services{*settings_, ui_, loop_, shell_, components,
                                                    std::move(application), AddinFolder()});
    services_->shipped_data_folder = ShippedDataFolder();
  }
  return *services_;
}

Session::Session(const Arguments& args, std::ostream& out, std::ostream& err)
    : out_(out), err_(err), args_(args), platform_(args, err) {}

Session::~Session() {
  if (!host_) return;
  if (started_) host_->ShutDown();
  host_.reset();
}

bool Session::Start(std::string_view folder) {
  using namespace host::maildir;
  std::vector<std::string> warnings;
  std::vector<StoreConfig> stores;
  if (args_.Has("--maildir")) {
    stores.push_back({"Mail", ExpandHome(args_.Value("--maildir")), Layout::kAuto});
  } else {
    stores = ReadStoreConfig(DefaultStoreConfigPath(), warnings);
  }
  for (const std::string& warning : warnings) err_ << "quenzil: " << warning << "\n";
  if (stores.empty()) {
    err_ << "quenzil: no mail store is configured\n";
    return false;
  }
  HostOptions options;
  options.stores = stores;
  options.state_file = DefaultCommandBarStatePath();
  options.journal_file = DefaultMoveJournalPath();
  options.warn = [this](const std::string& message) { err_ << "quenzil: " << message << "\n"; };
  host_ = std::make_unique<MaildirHost>(std::move(options));
  MaildirHost* host = host_.get();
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
  host->RegisterAddIn({registration.prog_id, [this, make = registration.create] {
                         auto addin = make();
                         connect_ = static_cast<Connect*>(addin.get());
                         return addin;
                       }});
  host->OpenExplorer(shown);
  started_ = true;
  host->StartUp();
  if (!connect_ || connect_->disable_plugin()) {
    err_ << "quenzil: the filter is inactive: its data files were not found in " << AddinFolder()
         << "\n";
    return false;
  }
  if (state().JunkMailFolder.IsNothing()) {
    err_ << "quenzil: the filter could not start (no junk folder)\n";
    return false;
  }
  // What a button's operation teaches is undone with it.
  state().taught_observer = [host](const std::string& key) { host->JournalTaught(key); };
  return true;
}

int Session::LearnMovesOfOtherPrograms() {
  host::maildir::JunkCorrections found = host_->FindJunkCorrections(state().JunkMailFolder);
  int learned = 0;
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
    if (mails.empty()) return;
    learning::TeachOutcome outcome = learning::Teach(state(), mails, label);
    learned += outcome.learned;
    for (const std::string& line : outcome.failed) err_ << "quenzil: " << line << "\n";
  };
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
  try {
    host::Ref<host::CommandBar> bar =
        host_->application()->ActiveExplorer()->CommandBars()->Item(kCommandBarName);
    host::Ref<host::CommandBarControls> controls = bar->Controls();
    for (int32_t i = 1; i <= controls->Count(); ++i) {
      host::Ref<host::CommandBarControl> control = controls->Item(i);
      if (control->Caption() == caption) return control;
    }
  } catch (const Failure&) {
  }
  return nullptr;
}

host::Ref<host::MAPIFolder> Session::CurrentFolder() {
  return host_->application()->ActiveExplorer()->CurrentFolder();
}

int Session::Status() { return platform_.ui().failure_boxes() > 0 ? kExitError : kExitOk; }

host::Ref<host::Item> FindMessage(host::maildir::MaildirHost& host, const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return host.ItemForFile(name);
  return host.FindByMessageId(name);
}

std::string Describe(AddinState& s, host::Ref<host::Item> item) {
  std::string sender;
  std::string subject;
  try {
    host::Ref<host::MailItem> mail = item->AsMailItem();
    std::string name = GetSenderText(s, mail);
    std::string address = GetSenderAddress(s, mail);
    if (name == address) name.clear();
    sender = name.empty() ? address : (address.empty() ? name : name + " <" + address + ">");
    subject = mail->Subject();
  } catch (const Failure&) {
  }
  if (sender.empty()) sender = "(unknown sender)";
  return sender + "  " + (subject.empty() ? "(no subject)" : subject);
}

}  // namespace qz::cli
