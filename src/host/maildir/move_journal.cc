#include "host/maildir/move_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <random>

#include "host/maildir/tab_fields.h"
#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"

namespace qz::host::maildir {
namespace {

std::string Line(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) {
    if (!line.empty()) line += '\t';
    line += Escape(field);
  }
  return line + "\r\n";
}

// An identity no other program's operation gets: the time and randomness.
std::string NewOperationId() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::random_device random;
  return Decimal(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) + "-" +
         Decimal(static_cast<int64_t>(random() & 0x7fffffff));
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Locks the journal's lock file into `lock`: shared while a line is
// appended, exclusive while the journal is compacted, so that no line
// another program appends meanwhile goes into the file being replaced. A
// journal that cannot be locked is used unguarded, as before locking.
void LockJournal(std::optional<FileLock>& lock, const std::string& journal, FileLock::Mode mode) {
  try {
    lock.emplace(journal + ".lock", mode);
  } catch (const Failure&) {
  }
}

// The time of the journal's first operation; nothing when it has none or
// cannot be read.
std::optional<int64_t> OldestOperationTime(const std::string& path) {
  try {
    TextFileReader file(path);
    while (!file.AtEnd()) {
      const std::vector<std::string> f = Fields(file.ReadRawLine());
      if (f.size() == 4 && f[0] == "op") return static_cast<int64_t>(Number(f[2]));
    }
  } catch (const Failure&) {
  }
  return std::nullopt;
}

}  // namespace

MoveJournal::MoveJournal(std::string path) : path_(std::move(path)) {}

bool MoveJournal::Append(const std::string& line, std::string* problem) {
  if (path_.empty()) return false;
  std::optional<FileLock> lock;
  LockJournal(lock, path_, FileLock::Mode::kShared);
  int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // Its folder is made the first time only: a clean appends a line per move.
  if (fd < 0 && errno == ENOENT) {
    MakeParentFolders(path_);
    fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    if (problem) *problem = path_ + ": " + std::strerror(errno);
    return false;
  }
  // One write per line: appends of several programs never interleave
  // within a line.
  ssize_t written = write(fd, line.data(), line.size());
  const int error = errno;
  close(fd);
  if (written != static_cast<ssize_t>(line.size())) {
    if (problem) *problem = path_ + ": " + (written < 0 ? std::strerror(error) : "short write");
    return false;
  }
  return true;
}

std::string MoveJournal::Begin(std::string_view name, std::string* problem) {
  if (path_.empty()) return "";
  CompactIfLarge();
  std::string id = NewOperationId();
  if (!Append(Line({"op", id, Decimal(Now()), name}), problem)) return "";
  return id;
}

bool MoveJournal::Record(const std::string& id, const JournalMove& move, std::string* problem) {
  if (id.empty()) return false;
  return Append(Line({"mv", id, move.from_folder, move.to_folder, move.was_unique, move.unique,
                      move.was_unread ? "u" : "r"}),
                problem);
}

bool MoveJournal::Taught(const std::string& id, std::string_view key, std::string_view before,
                         std::string* problem) {
  if (id.empty()) return false;
  return Append(before.empty() ? Line({"taught", id, key}) : Line({"taught", id, key, before}),
                problem);
}

bool MoveJournal::TakenBack(const std::string& id, const std::string& unique,
                            std::string* problem) {
  return Append(Line({"back", id, unique}), problem);
}

bool MoveJournal::MarkUndone(const std::string& id, std::string* problem) {
  return Append(Line({"undone", id}), problem);
}

std::vector<JournalOperation> MoveJournal::Read() const {
  std::vector<JournalOperation> operations;
  if (path_.empty()) return operations;
  std::map<std::string, size_t> by_id;
  try {
    TextFileReader file(path_);
    while (!file.AtEnd()) {
      std::vector<std::string> f = Fields(file.ReadRawLine());
      if (f.size() == 4 && f[0] == "op") {
        by_id[f[1]] = operations.size();
        operations.push_back({.id = f[1], .time = f[2], .name = f[3]});
        continue;
      }
      if (f.size() < 2) continue;
      auto it = by_id.find(f[1]);
      if (it == by_id.end()) continue;
      JournalOperation& op = operations[it->second];
      if (f[0] == "mv" && f.size() == 7) {
        op.moves.push_back({f[2], f[3], f[4], f[5], f[6] == "u"});
      } else if (f[0] == "taught" && (f.size() == 3 || f.size() == 4)) {
        op.taught.push_back(f[2]);
        if (f.size() == 4) op.taught_before.push_back({f[2], f[3]});
      } else if (f[0] == "back" && f.size() == 3) {
        op.taken_back.push_back(f[2]);
      } else if (f[0] == "undone" && f.size() == 2) {
        op.undone = true;
      }
    }
  } catch (const Failure&) {
    // A journal that cannot be read (or is not there yet) holds what was
    // read of it.
  }
  return operations;
}

void MoveJournal::CompactIfLarge() {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0 || st.st_size < kCompactBytes) return;
  std::optional<FileLock> lock;
  LockJournal(lock, path_, FileLock::Mode::kExclusive);
  if (stat(path_.c_str(), &st) != 0 || st.st_size < kCompactBytes) return;  // done meanwhile
  // Nothing can go while even the oldest operation is recent: its line
  // alone is read then, not the whole journal at every operation's start.
  if (const std::optional<int64_t> oldest = OldestOperationTime(path_);
      oldest && *oldest >= Now() - kKeptSeconds) {
    return;
  }
  std::vector<JournalOperation> operations = Read();
  const size_t last = operations.size() - std::min<size_t>(operations.size(), kKeptOperations);
  // An operation begun lately may still be running in another program (a
  // long clean beside many single new-mail filings): it stays, or its moves
  // would look like the user's.
  const int64_t recent = Now() - kKeptSeconds;
  // Large operations can keep it large: rewritten only when that drops one.
  size_t dropped = 0;
  for (size_t i = 0; i < last; ++i) {
    if (Number(operations[i].time) < static_cast<double>(recent)) ++dropped;
  }
  if (dropped == 0) return;
  try {
    TextFileWriter out(path_);
    for (size_t i = 0; i < operations.size(); ++i) {
      const JournalOperation& op = operations[i];
      if (i < last && Number(op.time) < static_cast<double>(recent)) continue;
      auto put = [&](const std::string& line) {
        out.WriteRawLine(line.substr(0, line.size() - 2));
      };
      put(Line({"op", op.id, op.time, op.name}));
      for (const JournalMove& m : op.moves) {
        put(Line({"mv", op.id, m.from_folder, m.to_folder, m.was_unique, m.unique,
                  m.was_unread ? "u" : "r"}));
      }
      for (const std::string& key : op.taught) {
        auto before = std::find_if(op.taught_before.begin(), op.taught_before.end(),
                                   [&](const auto& kb) { return kb.first == key; });
        put(before == op.taught_before.end() ? Line({"taught", op.id, key})
                                             : Line({"taught", op.id, key, before->second}));
      }
      for (const std::string& unique : op.taken_back) put(Line({"back", op.id, unique}));
      if (op.undone) put(Line({"undone", op.id}));
    }
    out.Commit();
  } catch (const Failure&) {
    // Too large a journal is no failure of the operation starting.
  }
}

std::string DefaultMoveJournalPath() { return StateFolder() + "/moves.journal"; }

}  // namespace qz::host::maildir
