#include "host/maildir/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/maildir/message_file.h"

namespace qz::host::maildir {
namespace {

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Closes `fd`, keeping the first error seen.
int CloseKeeping(int fd, int error) {
  int rc = close(fd);
  return error != 0 ? error : (rc != 0 ? errno : 0);
}

}  // namespace

int FileOps::RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a hard link refuses to replace
  // too; the original name goes only once the new one exists.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileOps::WriteNewFile(const std::string& path, std::string_view data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = WriteAll(fd, data.data(), data.size());
  if (error == 0 && fsync(fd) != 0) error = errno;
  return CloseKeeping(fd, error);
}

int FileOps::CopyToNewFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  mode_t mode = fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0600;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | 0600);
  if (out < 0) {
    int error = errno;
    close(in);
    return error;
  }
  int error = 0;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    error = WriteAll(out, buf, static_cast<size_t>(n));
    if (error != 0) break;
  }
  if (error == 0 && fsync(out) != 0) error = errno;
  close(in);
  error = CloseKeeping(out, error);
  if (error != 0) unlink(to.c_str());
  return error;
}

int FileOps::Unlink(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

int FileOps::SyncDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot sync a folder; the rename itself stands.
  if (error == EINVAL || error == EROFS) error = 0;
  return CloseKeeping(fd, error);
}

FileOps& SystemFileOps() {
  static FileOps ops;
  return ops;
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string out = resolved;
  free(resolved);
  return out;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int MoveMessage(FileOps& ops, const std::string& from, const std::string& to_dir,
                const std::string& to_name, const std::string& tmp_dir,
                std::set<std::string>* sync_later) {
  const std::string to = to_dir + "/" + to_name;
  const std::string from_dir = DirName(from);
  auto sync = [&](const std::string& dir) {
    if (sync_later) {
      sync_later->insert(dir);
    } else {
      ops.SyncDir(dir);
    }
  };
  int error = ops.RenameNoReplace(from, to);
  if (error == 0) {
    // The message is in its destination already; a failing or later sync
    // only means the rename might not survive a power cut, and then the
    // message is back in its source, still whole. The file itself needs no
    // sync: its bytes were made durable when it was delivered.
    sync(to_dir);
    if (from_dir != to_dir) sync(from_dir);
    return 0;
  }
  if (error != EXDEV) return error;

  const std::string temp = tmp_dir + "/" + NewUniqueName();
  error = ops.CopyToNewFile(from, temp);
  if (error != 0) return error;
  error = ops.RenameNoReplace(temp, to);
  if (error != 0) {
    ops.Unlink(temp);
    return error;
  }
  error = ops.SyncDir(to_dir);
  if (error == 0) error = ops.Unlink(from);
  if (error != 0) {
    // Until the original is gone the copy is the one to give up.
    ops.Unlink(to);
    ops.SyncDir(to_dir);
    return error;
  }
  sync(from_dir);
  return 0;
}

int DeliverMessage(FileOps& ops, std::string_view data, const std::string& tmp_dir,
                   const std::string& new_dir, std::string& name) {
  std::string unique = NewUniqueName();
  const std::string temp = tmp_dir + "/" + unique;
  int error = ops.WriteNewFile(temp, data);
  if (error != 0) {
    ops.Unlink(temp);
    return error;
  }
  error = ops.RenameNoReplace(temp, new_dir + "/" + unique);
  if (error != 0) {
    ops.Unlink(temp);
    return error;
  }
  // Renamed into new/, the message is delivered; a folder that cannot be
  // synced leaves it there all the same.
  ops.SyncDir(new_dir);
  name = unique;
  return 0;
}

int RemoveMessage(FileOps& ops, const std::string& path) {
  int error = ops.Unlink(path);
  if (error != 0) return error;
  ops.SyncDir(DirName(path));
  return 0;
}

}  // namespace qz::host::maildir
