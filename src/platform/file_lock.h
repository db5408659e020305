#ifndef QUENZIL_PLATFORM_FILE_LOCK_H_
#define QUENZIL_PLATFORM_FILE_LOCK_H_

#include <string>

namespace qz {

// An exclusive lock on a lock file, held from construction until the object
// is destroyed: writers of one file that each hold the lock on the same lock
// file (the file's path + ".lock" by convention) take turns, whether they are
// threads of one process or separate processes. The lock file is created
// (mode 0600) when missing and is never removed; it holds nothing. The lock is
// flock() on the open file, so two FileLocks of one process exclude each
// other as two processes do, and a process that dies releases its lock.
// Constructing waits as long as another holder keeps the lock; it fails with
// err::kPermissionDenied when the lock file cannot be created or opened for
// that reason, err::kDeviceIo otherwise.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_FILE_LOCK_H_
