// A child process cleans a large folder (reads each message, marks the junk
// read and moves it into "Junk Mail") and is killed at a random moment, many
// times over; after every kill each message must still be found, whole, in
// the Inbox or in "Junk Mail". Moves are tried as renames within one file
// system and as copies across file systems (forced through FileOps, and for
// real when the temporary file system and /dev/shm are different ones).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "host/maildir/file_ops.h"
#include "maildir_test_util.h"
#include "support/mail_text.h"

namespace qz::host::maildir {
namespace {

constexpr int kMessages = 200;
constexpr int kKills = 20;

enum class MoveKind { kRename, kForcedCopy, kOtherFileSystem };

const char* NameOf(MoveKind kind) {
  switch (kind) {
    case MoveKind::kRename:
      return "Rename";
    case MoveKind::kForcedCopy:
      return "ForcedCopy";
    case MoveKind::kOtherFileSystem:
      return "OtherFileSystem";
  }
  return "";
}

void PrintTo(MoveKind kind, std::ostream* os) { *os << NameOf(kind); }

// Every rename of a message into another folder looks like one across file
// systems, so each move takes the copy path.
class CrossDeviceOps : public FileOps {
 public:
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    const bool from_tmp = DirName(from).ends_with("/tmp");
    if (!from_tmp && DirName(DirName(from)) != DirName(DirName(to))) {
      return EXDEV;
    }
    return FileOps::RenameNoReplace(from, to);
  }
};

std::string MessageNumbered(int n) {
  bool spam = n % 2 == 0;
  // Some messages are large, so that a kill often falls inside a copy.
  std::string body = (n % 10 == 0) ? std::string(200000, static_cast<char>('a' + n % 26))
                                   : "message number " + std::to_string(n);
  return test::MailText((spam ? "spam " : "ham ") + std::to_string(n), body, "sender@example.com",
                        "Message-ID: <" + std::to_string(n) + "@crash.test>\n");
}

struct Mailbox {
  explicit Mailbox(MoveKind kind) : kind(kind) {
    root = temp.File("Maildir");
    MakeMaildir(root);
    junk = root + "/.INBOX.Junk Mail";
    if (kind == MoveKind::kOtherFileSystem) {
      static int count = 0;
      other = "/dev/shm/quenzil-crash-" + std::to_string(getpid()) + "-" + std::to_string(++count);
      MakeMaildir(other);
      EXPECT_EQ(symlink(other.c_str(), junk.c_str()), 0);
    } else {
      MakeMaildir(junk);
    }
    for (int n = 1; n <= kMessages; ++n) {
      originals[MessageNumbered(n)] = n;
      char name[64];
      std::snprintf(name, sizeof name, "17000%05d.M1P1.sender:2,", n);
      WriteWhole(root + "/cur/" + name, MessageNumbered(n));
    }
  }
  ~Mailbox() {
    if (!other.empty()) std::system(("rm -rf '" + other + "'").c_str());
  }

  // The cleaning run of one child process; never returns.
  [[noreturn]] void Clean() {
    try {
      CleanOnce();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the cleaning child failed: %s\n", e.what());
      _exit(3);
    }
    _exit(0);
  }

  void CleanOnce() {
    CrossDeviceOps cross_device;
    HostOptions options;
    options.stores = {{"Mail", root, Layout::kMaildirPlusPlus}};
    if (kind == MoveKind::kForcedCopy) options.file_ops = &cross_device;
    MaildirHost host(std::move(options));
    Ref<MAPIFolder> inbox = host.FindFolder("Inbox");
    Ref<MAPIFolder> junk_folder = host.FindFolder("Inbox/Junk Mail");
    Ref<Items> items = inbox->Items();
    for (int32_t i = 1; i <= items->Count();) {
      Ref<MailItem> mail = items->Item(i)->AsMailItem();
      if (mail->Subject().starts_with("spam")) {
        mail->SetUnRead(false);
        mail->Move(junk_folder);
      } else {
        ++i;
      }
    }
  }

  // Runs one child; kills it after `delay` unless it ends first. True when
  // it ended by itself.
  bool RunChild(std::chrono::microseconds delay) {
    pid_t pid = fork();
    if (pid == 0) Clean();
    EXPECT_GT(pid, 0);
    auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return WIFEXITED(status);
  }

  // Where each message is: the folders holding it, once per copy. Fails
  // the test when a file is not one of the messages, whole.
  std::map<int, std::vector<std::string>> Where() {
    std::map<int, std::vector<std::string>> where;
    for (const auto& [folder, name] : {std::pair{root, "Inbox"}, std::pair{junk, "Junk Mail"}}) {
      for (const char* sub : {"/cur/", "/new/"}) {
        for (const std::string& file : Entries(folder + sub)) {
          auto it = originals.find(ReadWhole(folder + sub + file));
          EXPECT_NE(it, originals.end()) << "damaged: " << folder + sub + file;
          if (it != originals.end()) where[it->second].push_back(name);
        }
      }
    }
    return where;
  }

  // Every message is found; once, unless a copy across file systems was
  // killed between putting the copy in place and removing the original,
  // which leaves it twice and loses nothing.
  void CheckNothingLost() {
    auto where = Where();
    for (int n = 1; n <= kMessages; ++n) {
      ASSERT_GE(where[n].size(), 1u) << "message " << n << " is missing";
      if (kind == MoveKind::kRename) {
        ASSERT_EQ(where[n].size(), 1u) << "message " << n;
      }
    }
  }

  // After a whole run: the junk in "Junk Mail" only, the rest in the Inbox.
  void CheckCleaned() {
    CheckNothingLost();
    for (auto& [n, folders] : Where()) {
      std::string expected = n % 2 == 0 ? "Junk Mail" : "Inbox";
      for (const std::string& folder : folders) ASSERT_EQ(folder, expected) << "message " << n;
    }
  }

  test::TempFolder temp;
  MoveKind kind;
  std::string root, junk, other;
  std::map<std::string, int> originals;
};

bool SeparateFileSystems(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

class Crash : public testing::TestWithParam<MoveKind> {};

TEST_P(Crash, AKilledCleaningLosesAndDamagesNothing) {
  if (GetParam() == MoveKind::kOtherFileSystem) {
    test::TempFolder probe;
    if (!SeparateFileSystems(probe.path(), "/dev/shm")) GTEST_SKIP() << "no second file system";
  }
  // How long a whole run takes here, so that the kills fall inside runs.
  std::chrono::microseconds whole;
  {
    Mailbox calibration(GetParam());
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(calibration.RunChild(std::chrono::seconds(120)));
    whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                  start);
    calibration.CheckCleaned();
  }
  std::mt19937 random(std::random_device{}());
  // A restarted child carries on where the last one stopped, so kills
  // early in a run still fall at every stage of the work.
  std::uniform_int_distribution<long> delay(0, whole.count() / 2);
  auto mailbox = std::make_unique<Mailbox>(GetParam());
  int kills = 0;
  for (int run = 0; run < 4 * kKills && kills < kKills; ++run) {
    bool ended = mailbox->RunChild(std::chrono::microseconds(delay(random)));
    mailbox->CheckNothingLost();
    if (HasFailure()) return;
    if (ended) {
      mailbox->CheckCleaned();
      mailbox = std::make_unique<Mailbox>(GetParam());  // again from a full Inbox
    } else {
      ++kills;
    }
  }
  EXPECT_EQ(kills, kKills);
  // A run left alone finishes the work.
  ASSERT_TRUE(mailbox->RunChild(std::chrono::seconds(120)));
  mailbox->CheckCleaned();
}

INSTANTIATE_TEST_SUITE_P(Maildir, Crash,
                         testing::Values(MoveKind::kRename, MoveKind::kForcedCopy,
                                         MoveKind::kOtherFileSystem),
                         [](const testing::TestParamInfo<MoveKind>& info) {
                           return std::string(NameOf(info.param));
                         });

}  // namespace
}  // namespace qz::host::maildir
