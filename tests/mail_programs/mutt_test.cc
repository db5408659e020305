// mutt opens the folders after the host has delivered, flagged and moved
// mail in them, and finds every message where the host put it. mutt runs on
// a pseudo-terminal of its own, driven by keys pushed from the command line:
// tag every message, pipe them all to a file, quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/maildir/maildir_host.h"
#include "mail_user.h"
#include "support/mail_text.h"
#include "support/temp_folder.h"

namespace qz::test {
namespace {

using host::maildir::Layout;

std::string MuttProgram() {
  for (const char* path : {"/usr/bin/mutt", "/usr/bin/neomutt"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// The subjects of the messages mutt shows in `folder`, in mutt's order
// (date, then the order it read them), or "exit N" when it did not quit
// cleanly within ten seconds.
std::vector<std::string> SubjectsMuttShows(const TempFolder& temp, const std::string& folder) {
  const std::string rc = temp.File("muttrc"), out = temp.File("piped.txt");
  // $folder is set so that mutt does not offer to create ~/Mail, which
  // would take the first pushed key as the answer.
  std::ofstream(rc) << "set folder=\"" << temp.path() << "\"\nset spoolfile=\"" << folder
                    << "\"\nset mbox_type=Maildir\nset quit=yes\nset move=no\nset wait_key=no\n"
                       "set mark_old=no\nset pipe_split=yes\nset pipe_decode=no\n";
  std::ofstream(out).close();
  const std::string keys =
      "push \"<tag-pattern>~A<enter><tag-prefix><pipe-entry>cat >> " + out + "<enter><quit>\"";
  const TerminalRun run = RunOnTerminal({MuttProgram(), "-n", "-F", rc, "-f", folder, "-e", keys},
                                        {"TERM=vt100", "HOME=" + temp.path()});
  if (!run.ended || run.status != 0) {
    // The last screen tells what mutt was waiting for.
    return {"exit " + std::to_string(run.status),
            run.screen.substr(run.screen.size() > 400 ? run.screen.size() - 400 : 0)};
  }
  std::vector<std::string> subjects;
  std::istringstream in(ReadBytes(out));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Subject: ")) subjects.push_back(line.substr(9));
  }
  std::sort(subjects.begin(), subjects.end());
  return subjects;
}

class Mutt : public testing::TestWithParam<Layout> {};

TEST_P(Mutt, OpensTheFoldersAfterTheHostMovedMail) {
  if (MuttProgram().empty()) GTEST_SKIP() << "neither mutt nor neomutt is installed";
  TempFolder temp;
  const std::string root = temp.File("Maildir");
  for (const char* sub : {"/cur", "/new", "/tmp"}) std::filesystem::create_directories(root + sub);
  {
    host::maildir::HostOptions options;
    options.stores = {{"Mail", root, GetParam()}};
    host::maildir::MaildirHost host(std::move(options));
    host.WatchNewMail(false);
    host::Ref<host::MAPIFolder> inbox = host.Inbox();
    host::Ref<host::MAPIFolder> junk = inbox->Folders()->Add("Junk Mail");
    for (const char* subject : {"Agenda", "Offer", "Lunch", "Offer again"}) {
      host.Deliver(inbox, MailText(subject, "text"));
    }
    host.ProcessPendingEvents();  // into cur/, as a mail client takes them
    host::Ref<host::Items> items = inbox->Items();
    for (int32_t i = 1; i <= items->Count();) {
      host::Ref<host::MailItem> mail = items->Item(i)->AsMailItem();
      if (mail->Subject().starts_with("Offer")) {
        mail->SetUnRead(false);
        mail->Move(junk);
      } else {
        ++i;
      }
    }
    items->Item(1)->AsMailItem()->SetUnRead(false);
  }
  const std::string junk_dir =
      root + (GetParam() == Layout::kFs ? "/INBOX/Junk Mail" : "/.INBOX.Junk Mail");
  EXPECT_EQ(SubjectsMuttShows(temp, root), (std::vector<std::string>{"Agenda", "Lunch"}));
  EXPECT_EQ(SubjectsMuttShows(temp, junk_dir), (std::vector<std::string>{"Offer", "Offer again"}));
}

INSTANTIATE_TEST_SUITE_P(Maildir, Mutt, testing::Values(Layout::kMaildirPlusPlus, Layout::kFs),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param == Layout::kFs ? "LayoutFs"
                                                                        : "MaildirPlusPlus");
                         });

}  // namespace
}  // namespace qz::test
