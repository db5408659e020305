#ifndef QUENZIL_TESTS_MAIL_PROGRAMS_MAIL_USER_H_
#define QUENZIL_TESTS_MAIL_PROGRAMS_MAIL_USER_H_

// Running other mail programs beside Quenzil as one mail user: the test's
// own, or "nobody" when the test runs as the super-user (Dovecot serves no
// mail to uid 0), with the program copied where that user can run it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/file_bytes.h"
#include "support/program_copy.h"

namespace qz::test {

inline const std::string kDovecot = "/usr/sbin/dovecot";
inline const std::string kDeliver = "/usr/lib/dovecot/dovecot-lda";

template <typename F>
bool WaitFor(F done, int seconds = 15) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The user the mail belongs to.
struct MailUser {
  std::string name;
  std::string group;
  uid_t uid;
  gid_t gid;
};

inline MailUser ChooseUser() {
  uid_t uid = geteuid() == 0 ? getpwnam("nobody")->pw_uid : geteuid();
  passwd* pw = getpwuid(uid);
  group* gr = getgrgid(pw->pw_gid);
  return {pw->pw_name, gr ? gr->gr_name : std::to_string(pw->pw_gid), pw->pw_uid, pw->pw_gid};
}

inline uid_t chown_uid;
inline gid_t chown_gid;
inline int ChownEntry(const char* path, const struct stat*, int, FTW*) {
  lchown(path, chown_uid, chown_gid);
  return 0;
}

// Hands a folder and everything in it to the mail user.
inline void GiveTo(const MailUser& user, const std::string& dir) {
  if (geteuid() != 0) return;
  chown_uid = user.uid;
  chown_gid = user.gid;
  nftw(dir.c_str(), ChownEntry, 16, FTW_PHYS);
}

// A loopback port nobody listens on now.
inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

inline bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

struct Run {
  std::vector<std::string> argv;
  std::vector<std::string> env;  // NAME=value, replacing the whole environment
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string err = "/dev/null";
};

// Starts `run` as the mail user; returns the child's pid.
inline pid_t Start(const MailUser& user, const Run& run) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int in = open(run.in.c_str(), O_RDONLY);
  int out = open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(126);
  }
  // A test killed half-way takes its Dovecot and its watcher with it (set
  // after the change of user, which clears it).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<char*> argv, env;
  for (const auto& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : run.env) env.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  env.push_back(nullptr);
  execve(argv[0], argv.data(), env.data());
  _exit(127);
}

inline int Finish(pid_t pid) {
  int raw = 0;
  waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// What a program run on a pseudo-terminal of its own did.
struct TerminalRun {
  bool ended = false;  // it exited within the time given
  int status = -1;     // its exit status when it exited normally
  std::string screen;  // everything it wrote to the terminal
};

// Runs argv[0] with `env` added to the test's environment on a new
// pseudo-terminal, reading its screen so that it never blocks on output,
// for at most `seconds`; killed when still running then.
inline TerminalRun RunOnTerminal(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env, int seconds = 10) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  TerminalRun run;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int raw = 0;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) == 1) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) run.screen.append(buf, static_cast<size_t>(n));
      if (n <= 0 && waitpid(pid, &raw, 0) == pid) {
        run.ended = true;
        break;
      }
    }
    if (waitpid(pid, &raw, WNOHANG) == pid) {
      run.ended = true;
      break;
    }
  }
  if (!run.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
  }
  close(master);
  if (run.ended && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  return run;
}

}  // namespace qz::test

#endif  // QUENZIL_TESTS_MAIL_PROGRAMS_MAIL_USER_H_
