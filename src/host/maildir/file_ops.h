#ifndef QUENZIL_HOST_MAILDIR_FILE_OPS_H_
#define QUENZIL_HOST_MAILDIR_FILE_OPS_H_

#include <set>
#include <string>
#include <string_view>

// The few file system calls that move, deliver and delete messages, behind
// one class so that a test can make any one of them fail (or stop the
// process there) and check that the message is still whole in its source or
// its destination. Every call returns 0 or an errno value.
namespace qz::host::maildir {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Renames `from` to `to`, never replacing an existing `to` (EEXIST then).
  // EXDEV when the two lie on different file systems.
  virtual int RenameNoReplace(const std::string& from, const std::string& to);
  // Writes `data` into the new file `path` (EEXIST when it exists) and makes
  // it durable before returning.
  virtual int WriteNewFile(const std::string& path, std::string_view data);
  // Copies `from` into the new file `to` and makes the copy durable.
  virtual int CopyToNewFile(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  // Makes the entries of the folder `dir` durable.
  virtual int SyncDir(const std::string& dir);
};

// The calls as the system makes them.
FileOps& SystemFileOps();

// Moves the message file `from` to `to_dir` + "/" + `to_name`.
// Within one file system: a rename, then both folders are synced, or, when
// `sync_later` is given, added to it for the caller to sync. Across
// file systems: a durable copy into `tmp_dir` (the destination's tmp/), a
// rename into place, a sync of the destination, and only then the removal
// of the original. On failure (the errno is returned) the message is in its
// source, never only half-written anywhere: a copy that could not be put in
// place or whose original could not be removed is taken back.
int MoveMessage(FileOps& ops, const std::string& from, const std::string& to_dir,
                const std::string& to_name, const std::string& tmp_dir,
                std::set<std::string>* sync_later = nullptr);

// Delivers `data` as a new message: written to `tmp_dir` + "/" + name and
// made durable, renamed into `new_dir`, and `new_dir` synced. Returns 0 and
// sets `name`, or an errno value with nothing left behind.
int DeliverMessage(FileOps& ops, std::string_view data, const std::string& tmp_dir,
                   const std::string& new_dir, std::string& name);

// Deletes a message file and syncs its folder.
int RemoveMessage(FileOps& ops, const std::string& path);

std::string DirName(const std::string& path);

// The absolute path with every link resolved; "" when it does not exist.
std::string RealPath(const std::string& path);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_FILE_OPS_H_
