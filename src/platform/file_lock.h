#ifndef QUENZIL_PLATFORM_FILE_LOCK_H_
#define QUENZIL_PLATFORM_FILE_LOCK_H_

#include <string>

namespace qz {

// A lock on a lock file (exclusive unless a shared one is asked for), held
// from construction until the object is destroyed: writers of one file that
// each hold the lock on the same lock file (the file's path + ".lock" by
// convention) take turns, whether they are threads of one process or
// separate processes. A shared lock excludes only exclusive ones: holders
// that may work side by side (appenders of one line each) take it, one that
// must be alone (a rewrite) the exclusive one. The lock file is created (mode
// 0600) when missing and is never removed; it holds nothing. The lock is
// flock() on the open file, so two FileLocks of one process exclude each
// other as two processes do, and a process that dies releases its lock.
// Constructing waits as long as another holder keeps the lock; it fails with
// err::kPermissionDenied when the lock file cannot be created or opened for
// that reason, err::kDeviceIo otherwise.
class FileLock {
 public:
  enum class Mode { kExclusive, kShared };

  explicit FileLock(const std::string& path, Mode mode = Mode::kExclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_FILE_LOCK_H_
