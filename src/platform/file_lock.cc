/*
 * Opens the lock file, then waits in flock, starting again when a signal interrupts.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"

namespace qz {

FileLock::FileLock(const std::string& path, Mode mode) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw FileFailure(errno, path);
  while (flock(fd_, mode == Mode::kShared ? LOCK_SH : LOCK_EX) != 0) {
    if (errno != EINTR) {
      // Saved because close may change errno; the destructor does not run when a constructor
      // throws, so the file is closed here.
      const int error = errno;
      close(fd_);
      throw FileFailure(error, path);
    }
  }
}

FileLock::~FileLock() {
  flock(fd_, LOCK_UN);
  close(fd_);
}

}  // namespace qz
