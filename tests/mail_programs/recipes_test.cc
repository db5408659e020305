// The README's recipes for mail programs, each run with the real program
// from Debian's packages: procmail, maildrop, Dovecot's delivery agent with
// Sieve (filter mode, and the exit status through execute) and mutt's Junk
// and Not Junk macros. Each recipe is taken from README.md as it stands, so
// the text people copy is the text that was tested; only the places of the
// program and of the home folder are put in. Every message is then looked
// for in the folder it should have ended in. Two of them carry forged
// verdict headers, which must not decide where they go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mail_user.h"
#include "platform/text.h"
#include "support/mail_text.h"
#include "support/temp_folder.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// The fenced block of README.md holding the line `marker`, without its
// fences; "" when there is none.
std::string Recipe(const std::string& marker) {
  std::istringstream readme(ReadBytes(std::string(QZ_SOURCE_DIR) + "/README.md"));
  std::string block;
  bool inside = false, found = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("```")) {
      if (inside && found) return block;
      inside = !inside;
      block.clear();
      continue;
    }
    if (!inside) continue;
    block += line + "\n";
    found = found || line == marker;
  }
  return "";
}

// The subjects of the messages in a Maildir folder's new/ and cur/, sorted;
// each subject followed by " (forged)" when the message still carries a
// verdict header that did not come from the filter.
std::vector<std::string> Subjects(const std::string& folder) {
  std::vector<std::string> subjects;
  for (const char* sub : {"/new", "/cur"}) {
    if (!fs::is_directory(folder + sub)) continue;
    for (const auto& entry : fs::directory_iterator(folder + sub)) {
      const std::string message = ReadBytes(entry.path());
      std::istringstream in(message);
      std::string subject;
      for (std::string line; std::getline(in, line) && !line.empty();) {
        if (line.starts_with("Subject: ")) subject = line.substr(9);
      }
      if (message.find("forged") != std::string::npos) subject += " (forged)";
      subjects.push_back(subject);
    }
  }
  std::sort(subjects.begin(), subjects.end());
  return subjects;
}

// Junk by the shipped phrases, and mail that is not; each with the verdict
// headers a sender would forge to get through, or to get the other one
// filed away.
const std::string kJunk = MailText(
    "Business proposal",
    "Visit our website today! Warez per month, unsolicited, for only $10, from our database.",
    "offers@junk.example",
    "Message-ID: <offer@junk.example>\nX-Quenzil-Status: No, score=0.00 forged\n");
const std::string kNormal = MailText("Agenda", "The meeting is at ten.", "ann@example.org",
                                     "Message-ID: <agenda@example.org>\nX-Quenzil-Junk: YES\n"
                                     "X-Quenzil-Status: Yes, forged\n");

class Recipes : public testing::Test {
 protected:
  void SetUp() override {
    user_ = ChooseUser();
    install_ = temp_.File("program");
    quenzil_ = CopyOfTheProgram(install_);
    home_ = temp_.File("home");
    maildir_ = home_ + "/Maildir";
    for (const char* sub : {"/cur", "/new", "/tmp"}) fs::create_directories(maildir_ + sub);
    std::ofstream(temp_.File("junk.eml")) << kJunk;
    std::ofstream(temp_.File("normal.eml")) << kNormal;
  }

  // Hands everything to the mail user, then runs `argv` as that user once
  // per message, the message on standard input.
  void DeliverBoth(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    chmod(temp_.path().c_str(), 0755);
    GiveTo(user_, temp_.path());
    for (const char* message : {"junk.eml", "normal.eml"}) {
      const std::string err = temp_.File(std::string(message) + ".err");
      const int status =
          Finish(Start(user_, {.argv = argv, .env = env, .in = temp_.File(message), .err = err}));
      ASSERT_EQ(status, 0) << message << ": " << ReadBytes(err);
    }
  }

  std::vector<std::string> Env() const {
    return {"HOME=" + home_, "USER=" + user_.name, "LOGNAME=" + user_.name,
            "PATH=" + install_ + "/bin:/usr/bin:/bin", "LANG=C.UTF-8"};
  }

  void ExpectSorted() {
    EXPECT_EQ(Subjects(maildir_), std::vector<std::string>{"Agenda"});
    EXPECT_EQ(Subjects(maildir_ + "/.INBOX.Junk Mail"),
              std::vector<std::string>{"Business proposal"});
  }

  TempFolder temp_;
  MailUser user_;
  std::string install_, quenzil_, home_, maildir_;
};

TEST_F(Recipes, Procmail) {
  if (access("/usr/bin/procmail", X_OK) != 0) GTEST_SKIP() << "procmail is not installed";
  const std::string rc = Recipe("# ~/.procmailrc: junk into the junk folder");
  ASSERT_FALSE(rc.empty());
  const std::string file = temp_.File("procmailrc");
  std::ofstream(file) << rc;
  // -m: a filter of its own, which takes HOME and PATH from its arguments
  // (as the super-user it ignores the environment's).
  DeliverBoth(
      {"/usr/bin/procmail", "-m", "HOME=" + home_, "PATH=" + install_ + "/bin:/usr/bin:/bin", file},
      Env());
  ExpectSorted();
}

TEST_F(Recipes, Maildrop) {
  if (access("/usr/bin/maildrop", X_OK) != 0) GTEST_SKIP() << "maildrop is not installed";
  const std::string rc = Recipe("# ~/.mailfilter: junk into the junk folder");
  ASSERT_FALSE(rc.empty());
  // maildrop takes HOME and the shell that runs xfilter's command from the
  // password database (nobody's shell does not run commands) and keeps a
  // PATH of its own: all three are set at the top, as the README says.
  const std::string file = temp_.File("mailfilter");
  std::ofstream(file) << "PATH=\"" << install_ << "/bin:/usr/bin:/bin\"\nHOME=\"" << home_
                      << "\"\nSHELL=\"/bin/sh\"\n"
                      << rc;
  chmod(file.c_str(), 0600);
  DeliverBoth({"/usr/bin/maildrop", file}, Env());
  ExpectSorted();
}

// A spam the filter missed waits in the Inbox and a normal message it
// junked in the junk folder; in mutt, Junk on the first and Not Junk on the
// second move each where it belongs, and quenzil learn has taken both.
TEST_F(Recipes, MuttJunkAndNotJunk) {
  const std::string mutt = "/usr/bin/mutt";
  if (access(mutt.c_str(), X_OK) != 0 || access("/usr/bin/formail", X_OK) != 0) {
    GTEST_SKIP() << "mutt or formail (procmail) is not installed";
  }
  const std::string junk_folder = maildir_ + "/.INBOX.Junk Mail";
  for (const char* sub : {"/cur", "/new", "/tmp"}) fs::create_directories(junk_folder + sub);
  std::ofstream(maildir_ + "/cur/1.offer:2,") << kJunk;
  std::ofstream(junk_folder + "/cur/2.agenda:2,") << kNormal;
  const std::string rc = Recipe("# ~/.muttrc: Junk and Not Junk");
  ASSERT_FALSE(rc.empty());
  const std::string file = temp_.File("muttrc");
  // Leaving a folder purges what was moved out of it, without asking.
  std::ofstream(file) << rc << "set delete=yes quit=yes move=no mark_old=no\n";
  const std::string keys =
      "push \"<limit>~s Business<enter><esc>j<change-folder>=.INBOX.Junk<quote-char> "
      "Mail<enter><limit>~s Agenda<enter><esc>J<quit>\"";
  std::vector<std::string> env = Env();
  env.push_back("TERM=vt100");
  const TerminalRun run = RunOnTerminal({mutt, "-n", "-F", file, "-e", keys}, env);
  ASSERT_TRUE(run.ended && run.status == 0)
      << run.status << run.screen.substr(run.screen.size() > 600 ? run.screen.size() - 600 : 0);
  EXPECT_EQ(Subjects(maildir_), std::vector<std::string>{"Agenda (forged)"});
  EXPECT_EQ(Subjects(junk_folder), std::vector<std::string>{"Business proposal (forged)"});
  // Each was learned, once, with the label its key gave.
  for (const auto& [label, id] :
       {std::pair<std::string, std::string>{"--junk", "<offer@junk.example>"},
        {"--normal", "<agenda@example.org>"}}) {
    // As the user mutt ran as.
    const TerminalRun learn = RunOnTerminal({quenzil_, "learn", label, id}, env);
    EXPECT_EQ(learn.status, 0) << learn.screen;
    EXPECT_THAT(learn.screen, testing::HasSubstr("1 was learned already")) << label;
  }
}

// Dovecot's delivery agent with the README's configuration, its folders put
// under the test's own.
class SieveRecipes : public Recipes {
 protected:
  void Deliver(const std::string& script, const std::string& execute_program = "") {
    if (access(kDeliver.c_str(), X_OK) != 0 ||
        !fs::exists("/usr/lib/dovecot/modules/lib90_sieve_plugin.so")) {
      GTEST_SKIP() << "dovecot-lmtpd/dovecot-sieve is not installed";
    }
    const std::string sieve = temp_.File("quenzil.sieve");
    const std::string bin = temp_.File("sieve-bin");
    fs::create_directories(bin);
    fs::create_symlink(quenzil_, bin + "/quenzil");
    if (!execute_program.empty()) {
      const std::string program = bin + "/quenzil-is-junk";
      std::ofstream(program) << ReplaceAll(execute_program, "/usr/local/bin/quenzil", quenzil_);
      chmod(program.c_str(), 0755);
    }
    std::ofstream(sieve) << script;
    std::string plugin = Recipe("# conf.d/90-quenzil.conf");
    ASSERT_FALSE(plugin.empty());
    plugin = ReplaceAll(plugin, "/etc/dovecot/sieve/quenzil.sieve", sieve);
    plugin = ReplaceAll(plugin, "/usr/local/lib/quenzil/sieve-bin", bin);
    for (const char* dir : {"run", "state"}) fs::create_directories(temp_.File(dir));
    const std::string config = temp_.File("dovecot.conf");
    std::ofstream(config) << "base_dir = " << temp_.File("run") << "\n"
                          << "state_dir = " << temp_.File("state") << "\n"
                          << "log_path = " << temp_.File("dovecot.log") << "\n"
                          << "protocols =\nmail_location = maildir:~/Maildir\n"
                          << "default_internal_user = " << user_.name << "\n"
                          << "default_internal_group = " << user_.group << "\n"
                          << "first_valid_uid = 1\n"
                          << "passdb {\n  driver = static\n  args = password=unused\n}\n"
                          << "userdb {\n  driver = static\n  args = uid=" << user_.uid
                          << " gid=" << user_.gid << " home=" << home_ << "\n}\n"
                          << plugin;
    DeliverBoth({kDeliver, "-c", config, "-f", "sender@example.com"}, Env());
    const std::string log = ReadBytes(temp_.File("dovecot.log"));
    EXPECT_THAT(log, testing::Not(testing::HasSubstr("rror"))) << log;
  }
};

TEST_F(SieveRecipes, FilterModeAndAHeaderTest) {
  const std::string script = Recipe("# /etc/dovecot/sieve/quenzil.sieve");
  ASSERT_FALSE(script.empty());
  Deliver(script);
  if (IsSkipped()) return;
  ExpectSorted();
}

TEST_F(SieveRecipes, TheExitStatusThroughExecute) {
  const std::string script = Recipe("# /etc/dovecot/sieve/quenzil.sieve, by the exit status");
  const std::string program = Recipe("# /usr/local/lib/quenzil/sieve-bin/quenzil-is-junk");
  ASSERT_FALSE(script.empty());
  ASSERT_FALSE(program.empty());
  Deliver(script, program);
  if (IsSkipped()) return;
  // The message is not changed: the forged headers are still there, and
  // decided nothing.
  EXPECT_EQ(Subjects(maildir_), std::vector<std::string>{"Agenda (forged)"});
  EXPECT_EQ(Subjects(maildir_ + "/.INBOX.Junk Mail"),
            std::vector<std::string>{"Business proposal (forged)"});
}

}  // namespace
}  // namespace qz::test
