// Quenzil beside a real Dovecot. The fixture starts Debian's dovecot-imapd
// on loopback with a configuration of its own in a temporary folder (never
// the system's), mail is delivered by Dovecot's local delivery agent while
// `quenzil watch` runs, and an IMAP client (Python's imaplib) then sees the
// junk in "Junk Mail" and the rest in the Inbox. Both folder layouts are
// tried. Everything runs as one mail user: the test's own, or "nobody" when
// the test runs as the super-user (Dovecot serves no mail to uid 0).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/maildir/maildir_host.h"
#include "mail_user.h"
#include "platform/settings_store.h"
#include "store/settings_keys.h"
#include "support/data_folder.h"
#include "support/mail_text.h"
#include "support/temp_folder.h"

namespace qz::test {
namespace {

constexpr char kPassword[] = "quenzil-test";

// Lists every mailbox over IMAP: "name<TAB>subject<TAB>seen|unseen" per
// message, "name" alone for an empty one; with "create NAME..." first
// creates those mailboxes (names in IMAP's modified UTF-7).
constexpr char kImapClient[] = R"PY(
import imaplib, re, sys
port, password = int(sys.argv[1]), sys.argv[2]
m = imaplib.IMAP4('127.0.0.1', port)
m.login(sys.argv[3], password)
for name in sys.argv[5:] if sys.argv[4] == 'create' else []:
    typ, data = m.create('"%s"' % name)
    assert typ == 'OK', data
if sys.argv[4] == 'move':
    source, subject, target = sys.argv[5:8]
    m.select('"%s"' % source)
    typ, data = m.uid('SEARCH', 'HEADER', 'Subject', '"%s"' % subject)
    uids = data[0].split()
    assert typ == 'OK' and len(uids) == 1, data
    typ, data = m.uid('MOVE', uids[0].decode(), '"%s"' % target)
    assert typ == 'OK', data
    m.close()
typ, boxes = m.list()
for line in boxes:
    name = re.match(rb'\(.*?\) (?:"[^"]*"|NIL) (.*)$', line).group(1).decode()
    if name.startswith('"'):
        name = name[1:-1]
    typ, count = m.select('"%s"' % name, readonly=True)
    parts = []
    if int(count[0]) > 0:
        typ, data = m.fetch('1:*', '(FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])')
        parts = [d for d in data if isinstance(d, tuple)]
    if not parts:
        print(name)
    for head, body in parts:
        subject = body.decode().strip().removeprefix('Subject: ')
        print('%s\t%s\t%s' % (name, subject, 'seen' if b'\\Seen' in head else 'unseen'))
m.logout()
)PY";

struct Param {
  std::string name;
  std::string location_suffix;  // Dovecot's mail_location after the path
  host::maildir::Layout layout;
  std::string junk_mailbox;  // the IMAP name of "Junk Mail" under the Inbox
};

void PrintTo(const Param& param, std::ostream* os) { *os << param.name; }

class Dovecot : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    if (access(kDovecot.c_str(), X_OK) != 0 || access(kDeliver.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "dovecot-imapd is not installed (scripts/install-deps installs it)";
    }
    ASSERT_EQ(access(kQuenzil.c_str(), X_OK), 0) << kQuenzil;
    user_ = ChooseUser();
    quenzil_ = CopyOfTheProgram(temp_.File("program"));
    home_ = temp_.File("home");
    maildir_ = home_ + "/Maildir";
    for (const char* dir :
         {"home/Maildir", "run", "state", "home/config/quenzil", "home/data", "home/state"}) {
      std::filesystem::create_directories(temp_.File(dir));
    }
    // The program's own configuration: one store on Dovecot's Maildir.
    std::ofstream(home_ + "/config/quenzil/stores.conf")
        << "# the Maildir Dovecot serves\nMail = ~/Maildir" << GetParam().location_suffix << "\n";
    OpenIniSettingsStore(home_ + "/config/quenzil")
        ->SaveSetting(keys::kApp, keys::kSettings, keys::kFileLocation, data_.folder());
    port_ = FreePort();
    WriteConfig();
    chmod(temp_.path().c_str(), 0755);
    GiveTo(user_, temp_.path());
    GiveTo(user_, data_.path());
    chmod(data_.path().c_str(), 0755);

    dovecot_ = Start(user_, {.argv = {kDovecot, "-F", "-c", config_},
                             .env = {"PATH=/usr/sbin:/usr/bin:/bin"},
                             .err = temp_.File("dovecot.err")});
    ASSERT_TRUE(WaitFor([&] { return Accepts(port_); }))
        << ReadBytes(temp_.File("dovecot.err")) << ReadBytes(temp_.File("dovecot.log"));
  }

  void TearDown() override {
    if (watch_ > 0) {
      kill(watch_, SIGKILL);
      Finish(watch_);
    }
    if (dovecot_ > 0) {
      kill(dovecot_, SIGTERM);
      if (Finish(dovecot_) != 0) ADD_FAILURE() << ReadBytes(temp_.File("dovecot.log"));
    }
  }

  void WriteConfig() {
    config_ = temp_.File("dovecot.conf");
    std::ofstream conf(config_);
    conf << "base_dir = " << temp_.File("run") << "\n"
         << "state_dir = " << temp_.File("state") << "\n"
         << "log_path = " << temp_.File("dovecot.log") << "\n"
         << "protocols = imap\nlisten = 127.0.0.1\nssl = no\n"
         << "disable_plaintext_auth = no\nauth_mechanisms = plain\n"
         << "mail_location = maildir:~/Maildir" << GetParam().location_suffix << "\n"
         << "default_internal_user = " << user_.name << "\n"
         << "default_internal_group = " << user_.group << "\n"
         << "default_login_user = " << user_.name << "\n"
         << "first_valid_uid = 1\n"
         << "passdb {\n  driver = static\n  args = password=" << kPassword << "\n}\n"
         << "userdb {\n  driver = static\n  args = uid=" << user_.uid << " gid=" << user_.gid
         << " home=" << home_ << "\n}\n"
         << "service imap-login {\n  chroot =\n"
         << "  inet_listener imap {\n    address = 127.0.0.1\n    port = " << port_ << "\n  }\n"
         << "  inet_listener imaps {\n    port = 0\n  }\n}\n"
         << "service anvil {\n  chroot =\n}\n"
         // The junk folder as IMAP clients know it (RFC 6154), as the
         // README shows it.
         << "namespace inbox {\n  inbox = yes\n"
         << "  mailbox \"" << GetParam().junk_mailbox << "\" {\n    special_use = \\Junk\n  }\n}\n";
  }

  std::vector<std::string> UserEnv() const {
    return {"HOME=" + home_,
            "USER=" + user_.name,
            "LOGNAME=" + user_.name,
            "XDG_CONFIG_HOME=" + home_ + "/config",
            "XDG_DATA_HOME=" + home_ + "/data",
            "XDG_STATE_HOME=" + home_ + "/state",
            "PATH=/usr/sbin:/usr/bin:/bin",
            "LANG=C.UTF-8"};
  }

  // Starts `quenzil watch` as the mail user, its output to `out` and `err`;
  // true once it is watching.
  bool StartWatch(const std::string& out, const std::string& err) {
    watch_ = Start(
        user_, {.argv = {quenzil_, "watch", "--yes"}, .env = UserEnv(), .out = out, .err = err});
    return WaitFor([&] { return ReadBytes(err).find("Watching") != std::string::npos; });
  }

  // Dovecot's local delivery agent stores one message in the Inbox.
  void Deliver(const std::string& message) {
    std::string file = temp_.File("message-" + std::to_string(++delivered_) + ".eml");
    std::ofstream(file, std::ios::binary) << message;
    chmod(file.c_str(), 0644);
    std::string err = temp_.File("lda.err");
    int status = Finish(Start(user_, {.argv = {kDeliver, "-c", config_, "-f", "sender@example.com"},
                                      .env = UserEnv(),
                                      .in = file,
                                      .err = err}));
    ASSERT_EQ(status, 0) << ReadBytes(err) << ReadBytes(temp_.File("dovecot.log"));
  }

  // What an IMAP client sees, one line per message (see kImapClient).
  std::vector<std::string> Imap(const std::vector<std::string>& create = {}) {
    return ImapClient(create.empty() ? "list" : "create", create);
  }
  // An IMAP client moves the one message with `subject` from `source` to
  // `target` (IMAP MOVE), then lists as Imap does.
  std::vector<std::string> MoveOverImap(const std::string& source, const std::string& subject,
                                        const std::string& target) {
    return ImapClient("move", {source, subject, target});
  }
  std::vector<std::string> ImapClient(const std::string& mode,
                                      const std::vector<std::string>& words) {
    std::string script = temp_.File("imap_client.py");
    std::ofstream(script) << kImapClient;
    std::vector<std::string> argv = {"/usr/bin/python3", script,     std::to_string(port_),
                                     kPassword,          user_.name, mode};
    argv.insert(argv.end(), words.begin(), words.end());
    std::string out = temp_.File("imap.out"), err = temp_.File("imap.err");
    int status = Finish(Start(user_, {.argv = argv, .env = UserEnv(), .out = out, .err = err}));
    EXPECT_EQ(status, 0) << ReadBytes(err);
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(out));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TempFolder temp_;
  TestDataFolder data_;
  MailUser user_;
  std::string home_, maildir_, config_, quenzil_;
  int port_ = 0;
  int delivered_ = 0;
  pid_t dovecot_ = -1;
  pid_t watch_ = -1;
};

TEST_P(Dovecot, MailDeliveredByTheDeliveryAgentIsJudgedByWatchAndServedWhereItBelongs) {
  // A mail client has been here before: Dovecot's own files are in place.
  Deliver(MailText("Welcome", "Your mailbox is ready."));
  ASSERT_EQ(Imap(), std::vector<std::string>{"INBOX\tWelcome\tunseen"});

  const std::string out = temp_.File("watch.out"), err = temp_.File("watch.err");
  ASSERT_TRUE(StartWatch(out, err)) << ReadBytes(err);
  // A batch arrives at once: each message is judged on its own.
  Deliver(MailText("Offer", "Get cheap pills now", "pills@junk.example"));
  Deliver(MailText("Agenda", "The meeting is at ten."));
  Deliver(MailText("Offer again", "cheap pills, cheaper still", "pills@junk.example"));
  Deliver(MailText("Lunch", "Noon at the usual place?"));
  const bool judged = WaitFor([&] {
    std::string text = ReadBytes(out);
    return std::count(text.begin(), text.end(), '\n') >= 4;
  });
  kill(watch_, SIGTERM);
  EXPECT_EQ(Finish(watch_), 0) << ReadBytes(err);
  watch_ = -1;
  ASSERT_TRUE(judged) << ReadBytes(out) << ReadBytes(err);
  EXPECT_EQ(ReadBytes(out),
            "Junk Mail\tpills@junk.example  Offer\n"
            "Inbox\tsender@example.com  Agenda\n"
            "Junk Mail\tpills@junk.example  Offer again\n"
            "Inbox\tsender@example.com  Lunch\n");

  // Junk is marked read ("MarkUnread" 0); the rest stays as delivered.
  const std::string junk = GetParam().junk_mailbox;
  EXPECT_EQ(Imap(), (std::vector<std::string>{"INBOX\tAgenda\tunseen", "INBOX\tLunch\tunseen",
                                              "INBOX\tWelcome\tunseen", junk + "\tOffer\tseen",
                                              junk + "\tOffer again\tseen"}));
}

// A user moves a missed junk message into the junk folder with an IMAP
// client, and a normal message out of it: both are learned, once, while
// the filter's own moves are not taken for corrections.
TEST_P(Dovecot, MovesMadeByAnImapClientAreLearnedAndTheFiltersOwnAreNot) {
  Deliver(MailText("Cheap watches", "Replica watches for sale", "shop@shop.example"));
  Deliver(MailText("Newsletter", "This month: the garden", "club@example.org"));
  const std::string out = temp_.File("watch.out"), err = temp_.File("watch.err");
  ASSERT_TRUE(StartWatch(out, err)) << ReadBytes(err);
  // The filter files junk itself: its own move.
  Deliver(MailText("Offer", "Get cheap pills now", "pills@junk.example"));
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(out).find("Offer") != std::string::npos; }))
      << ReadBytes(out) << ReadBytes(err);
  const std::string junk = GetParam().junk_mailbox;
  MoveOverImap("INBOX", "Cheap watches", junk);
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(out).find("learned as junk") != std::string::npos; }))
      << ReadBytes(out) << ReadBytes(err);
  MoveOverImap(junk, "Offer", "INBOX");
  ASSERT_TRUE(WaitFor([&] {
    return ReadBytes(out).find("learned as normal") != std::string::npos;
  })) << ReadBytes(out)
      << ReadBytes(err);
  kill(watch_, SIGTERM);
  EXPECT_EQ(Finish(watch_), 0) << ReadBytes(err);
  watch_ = -1;
  EXPECT_EQ(ReadBytes(out),
            "Junk Mail\tpills@junk.example  Offer\n"
            "learned as junk (moved by you)\tshop@shop.example  Cheap watches\n"
            "learned as normal (moved by you)\tpills@junk.example  Offer\n");
  EXPECT_TRUE(std::filesystem::exists(data_.File("OrvaneLearn.Dat")));
}

// An IMAP client asks for the special-use folders and finds the filter's
// junk folder marked \Junk once the filter has made it.
TEST_P(Dovecot, TheJunkFolderIsTheSpecialUseJunkMailbox) {
  Deliver(MailText("Offer", "Get cheap pills now", "pills@junk.example"));
  const std::string err = temp_.File("clean.err");
  ASSERT_EQ(
      Finish(Start(user_, {.argv = {quenzil_, "clean", "--yes"}, .env = UserEnv(), .err = err})), 0)
      << ReadBytes(err);
  std::string script = temp_.File("special_use.py");
  std::ofstream(script) << R"PY(
import imaplib, sys
m = imaplib.IMAP4('127.0.0.1', int(sys.argv[1]))
m.login(sys.argv[3], sys.argv[2])
typ, data = m._simple_command('LIST', '(SPECIAL-USE)', '""', '"*"')
assert typ == 'OK', data
typ, lines = m._untagged_response(typ, data, 'LIST')
for line in lines:
    print(line.decode())
m.logout()
)PY";
  std::string out = temp_.File("special_use.out"), imap_err = temp_.File("special_use.err");
  ASSERT_EQ(Finish(Start(user_, {.argv = {"/usr/bin/python3", script, std::to_string(port_),
                                          kPassword, user_.name},
                                 .env = UserEnv(),
                                 .out = out,
                                 .err = imap_err})),
            0)
      << ReadBytes(imap_err);
  const std::string listed = ReadBytes(out);
  EXPECT_NE(listed.find("\\Junk"), std::string::npos) << listed;
  EXPECT_NE(listed.find(GetParam().junk_mailbox), std::string::npos) << listed;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
}

TEST_P(Dovecot, FolderNamesOutsideAsciiMeanTheSameToBoth) {
  // Dovecot creates one, the host another.
  ASSERT_EQ(Imap({"Entw&APw-rfe"}), std::vector<std::string>({"Entw&APw-rfe", "INBOX"}));
  {
    host::maildir::HostOptions options;
    options.stores = {{"Mail", maildir_, GetParam().layout}};
    host::maildir::MaildirHost host(std::move(options));
    host::Ref<host::Folders> folders = host.application()->Session()->Folders()->Item(1)->Folders();
    EXPECT_EQ(folders->Item("Entwürfe")->Name(), "Entwürfe");
    folders->Add("Einkäufe & Co");
  }
  GiveTo(user_, maildir_);
  EXPECT_EQ(Imap(), std::vector<std::string>({"Eink&AOQ-ufe &- Co", "Entw&APw-rfe", "INBOX"}));
}

INSTANTIATE_TEST_SUITE_P(
    Maildir, Dovecot,
    testing::Values(Param{"LayoutFs", ":LAYOUT=fs", host::maildir::Layout::kFs, "INBOX/Junk Mail"},
                    Param{"MaildirPlusPlus", "", host::maildir::Layout::kMaildirPlusPlus,
                          "INBOX.Junk Mail"}),
    [](const testing::TestParamInfo<Param>& info) { return info.param.name; });

}  // namespace
}  // namespace qz::test
