// The real program, run as a mail user or a mail filter would run it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "cli_test_env.h"
#include "learning/learner_state_file.h"
#include "learning/teach.h"
#include "store/data_files.h"
#include "store/learned_phrases.h"
#include "support/file_bytes.h"
#include "support/program_copy.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;

// Runs a shell command line (the program's path first) and returns its exit
// status; -1 when it did not exit normally.
int Shell(const std::string& line) {
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Program, CleansAMaildirAndJudgesForAMailFilter) {
  CliHome home;
  home.Put("", "1.a", MailText("Agenda", "The meeting is at ten."));
  home.Put("", "2.a", MailText("Offer", "Get cheap pills now", "pills@junk.example"));
  const std::string out = home.home() + "/out.txt";
  EXPECT_EQ(Shell(kQuenzil + " clean --yes > " + out + " 2>/dev/null </dev/null"), 0);
  EXPECT_EQ(ReadBytes(out),
            "Cleaned \"Inbox\": 1 of 2 messages moved to \"Junk Mail\":\n"
            "  pills@junk.example  Offer\n");
  EXPECT_EQ(home.Count(kJunkFolder), 1);

  const std::string junk = home.home() + "/junk.eml";
  const std::string good = home.home() + "/good.eml";
  std::ofstream(junk) << MailText("Hi", "cheap pills");
  std::ofstream(good) << MailText("Hi", "lunch?");
  EXPECT_EQ(Shell(kQuenzil + " judge < " + junk + " > /dev/null"), 1);
  EXPECT_EQ(Shell(kQuenzil + " judge < " + good + " > /dev/null"), 0);
  EXPECT_EQ(Shell(kQuenzil + " judge < /dev/null 2>/dev/null"), 2);
  EXPECT_EQ(Shell(kQuenzil + " no-such-command 2>/dev/null"), 2);
}

// As a delivery program runs it: a system user whose home does not exist.
// The program is a copy installed beside its shipped data under the
// temporary folder, which that user can reach.
TEST(Program, JudgesAsASystemUserWithoutAHome) {
  if (geteuid() != 0 || access("/usr/sbin/runuser", X_OK) != 0) {
    GTEST_SKIP() << "needs the super-user and runuser";
  }
  TempFolder install;
  namespace fs = std::filesystem;
  const std::string program = CopyOfTheProgram(install.path());
  const std::string message = install.File("message.eml");
  std::ofstream(message) << MailText("Agenda", "The meeting is at ten.");
  const std::string err = install.File("err.txt");
  fs::permissions(install.path(), fs::perms::owner_all | fs::perms::others_read |
                                      fs::perms::others_exec | fs::perms::group_read |
                                      fs::perms::group_exec);
  const std::string run = "runuser -u nobody -- env -i HOME=/nonexistent " + program + " judge";
  EXPECT_EQ(Shell(run + " < " + message + " > /dev/null 2> " + err), 0) << ReadBytes(err);
  const std::string said = ReadBytes(err);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_THAT(said,
              HasSubstr("judged with the shipped data files in " + install.File("share/quenzil/")));
}

// A message far larger than the filter judges streams through it: every
// byte arrives, and the program's memory stays far below the message's size.
TEST(Program, FilterModeStreamsALargeMessage) {
  CliHome home;
  const std::string in = home.home() + "/big.eml", out = home.home() + "/out.eml";
  {
    std::ofstream big(in, std::ios::binary);
    big << "Subject: big\n\n";
    const std::string line(1023, 'x');
    for (int i = 0; i < 96 * 1024; ++i) big << line << '\n';  // 96 MiB
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    freopen(in.c_str(), "r", stdin);
    freopen(out.c_str(), "w", stdout);
    execl(kQuenzil.c_str(), "quenzil", "judge", "--filter", static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &raw, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  const std::string passed = ReadBytes(out);
  ASSERT_TRUE(passed.starts_with("X-Quenzil-Status: Not judged (larger than 16 MiB)\n"));
  EXPECT_TRUE(passed.substr(passed.find('\n') + 1) == ReadBytes(in));
#ifndef __SANITIZE_ADDRESS__
  // (The sanitizer's own memory, its quarantine of freed blocks among it,
  // says nothing about the program's; the default build checks this.)
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kilobytes";
#endif
}

// Delivers a message into the Inbox as a delivery agent does: written in
// tmp/, then renamed into new/.
void Deliver(const CliHome& home, const std::string& name, const std::string& message) {
  const std::string tmp = home.maildir() + "/tmp/" + name;
  std::ofstream(tmp, std::ios::binary) << message;
  std::rename(tmp.c_str(), (home.maildir() + "/new/" + name).c_str());
}

// Waits up to ten seconds for `done`.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(Program, WatchJudgesNewMailAndStopsOnASignal) {
  CliHome home;
  const std::string out = home.home() + "/watch.out";
  const std::string err = home.home() + "/watch.err";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    freopen(out.c_str(), "w", stdout);
    freopen(err.c_str(), "w", stderr);
    freopen("/dev/null", "r", stdin);
    execl(kQuenzil.c_str(), "quenzil", "watch", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(err).find("Watching") != std::string::npos; }))
      << ReadBytes(err);
  Deliver(home, "100.new", MailText("Agenda", "The meeting is at ten."));
  Deliver(home, "101.new", MailText("Offer", "cheap pills", "pills@junk.example"));
  Deliver(home, "102.new", MailText("More", "cheap pills again", "pills@junk.example"));
  const bool seen = WaitFor([&] {
    const std::string text = ReadBytes(out);
    return std::count(text.begin(), text.end(), '\n') >= 3;
  });
  kill(child, SIGTERM);
  int raw = 0;
  waitpid(child, &raw, 0);
  ASSERT_TRUE(seen) << ReadBytes(out) << ReadBytes(err);
  EXPECT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << ReadBytes(err);
  EXPECT_EQ(ReadBytes(out),
            "Inbox\tsender@example.com  Agenda\n"
            "Junk Mail\tpills@junk.example  Offer\n"
            "Junk Mail\tpills@junk.example  More\n");
  EXPECT_THAT(ReadBytes(err), HasSubstr("Stopped watching."));
  EXPECT_EQ(home.Count(""), 1);
  EXPECT_EQ(home.Count(kJunkFolder), 2);
}

// Ctrl-C is the progress window's Cancel button; --yes confirms it. The
// signal is sent again and again until the program ends, so that one lands
// during the scan however long the start takes.
TEST(Program, CtrlCCancelsACleanAndLosesNothing) {
  CliHome home;
  constexpr int kMessages = 3000;
  for (int i = 0; i < kMessages; ++i) {
    home.Put("", std::to_string(100000 + i) + ".x",
             MailText("Offer " + std::to_string(i), "cheap pills", "p@junk.example"));
  }
  const std::string out = home.home() + "/clean.out";
  // The child starts with SIGINT blocked until the program takes it over:
  // one that came before would end it before it could be the Cancel button.
  sigset_t interrupt, before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, &before);
  const pid_t child = fork();
  if (child != 0) sigprocmask(SIG_SETMASK, &before, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    freopen(out.c_str(), "w", stdout);
    freopen("/dev/null", "w", stderr);
    freopen("/dev/null", "r", stdin);
    execl(kQuenzil.c_str(), "quenzil", "clean", "--yes", static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  for (int i = 0; i < 2000 && waitpid(child, &raw, WNOHANG) == 0; ++i) {
    kill(child, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (waitpid(child, &raw, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &raw, 0);
    FAIL() << "the program did not stop";
  }
  const std::string text = ReadBytes(out);
  EXPECT_TRUE(WIFEXITED(raw)) << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0) << text.substr(0, 300);
  EXPECT_EQ(WEXITSTATUS(raw), 3);  // cancelled
  EXPECT_THAT(text, ::testing::StartsWith("Cleaning \"Inbox\" was cancelled; "))
      << text.substr(0, 200);
  const int junk = home.Count(kJunkFolder);
  EXPECT_LT(junk, kMessages);
  EXPECT_EQ(home.Count("") + junk, kMessages);
}

// Two users' corrections at once, one process per message on each side: the
// lock and the state read afresh under it lose none of them.
TEST(Program, ConcurrentLearnLosesNoCorrection) {
  CliHome home;
  constexpr int kEach = 20;
  std::string junk_loop;
  std::string normal_loop;
  for (int i = 0; i < kEach; ++i) {
    const std::string n = std::to_string(i);
    const std::string spam =
        home.Put(kJunkFolder, "j" + n,
                 MailText("Offer " + n, "replica watches and cheap meds, offer " + n,
                          "a@shop.example", "Message-ID: <j" + n + "@example.com>\n"));
    const std::string ham =
        home.Put("", "i" + n,
                 MailText("Minutes " + n, "the minutes of meeting " + n, "boss@work.example",
                          "Message-ID: <i" + n + "@example.com>\n"));
    junk_loop += kQuenzil + " learn --junk '" + spam + "' >/dev/null 2>&1 || exit 1\n";
    normal_loop += kQuenzil + " learn --normal '" + ham + "' >/dev/null 2>&1 || exit 1\n";
  }
  const std::string script = home.home() + "/both.sh";
  std::ofstream(script) << "(\n"
                        << junk_loop << ") & a=$!\n(\n"
                        << normal_loop << ") & b=$!\nwait $a || exit 1\nwait $b || exit 1\n";
  ASSERT_EQ(Shell("sh '" + script + "'"), 0);

  const learning::LearnerState state =
      learning::ParseLearnerState(ReadBytes(home.data().File(learning::kLearnerStateFileName)));
  ASSERT_EQ(state.corrections.size(), 2u * kEach);
  for (int i = 0; i < kEach; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(state.corrections.at(learning::MessageKey("j" + n + "@example.com", "", "")).label,
              learning::Label::kJunk);
    EXPECT_EQ(state.corrections.at(learning::MessageKey("i" + n + "@example.com", "", "")).label,
              learning::Label::kNormal);
  }
  // The table is the one written from that state.
  EXPECT_THAT(ReadBytes(home.data().File(kLearnedPhraseFileName)), HasSubstr(" 8 replica"));
}

}  // namespace
}  // namespace qz::test
