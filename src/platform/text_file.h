#ifndef QUENZIL_PLATFORM_TEXT_FILE_H_
#define QUENZIL_PLATFORM_TEXT_FILE_H_

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Line-oriented text files in the system's ANSI code page (Windows-1252
// unless the program chose another), converted to and from UTF-8 at this
// boundary. Failures are Failure exceptions with the err:: numbers below.
namespace qz {

// The code page every text file is read and written in. Names are ICU
// converter names; "windows-1252" (the default, also "cp1252") is handled by
// our own table, so that all 256 byte values round-trip (the five bytes the
// code page leaves undefined map to U+0081, U+008D, U+008F, U+0090, U+009D).
// Only code pages that keep every ASCII byte as the same character (the
// single-byte ones and ASCII-compatible multi-byte ones such as UTF-8 or
// EUC-JP) can be chosen: an unknown name, or one such as UTF-16 that does
// not keep ASCII, fails with err::kInvalidProcedureCall and changes nothing.
void SetAnsiCodePage(std::string_view name);
const std::string& AnsiCodePage();
std::string AnsiToUtf8(std::string_view bytes);
// Characters the code page cannot hold become '?'.
std::string Utf8ToAnsi(std::string_view text);

// The platform's path separator, which ends every folder text (DataFolder).
inline constexpr char kPathSeparator = '/';

// `folder` ending in kPathSeparator: the separator is appended when the text
// does not end in one already (an empty text becomes the separator alone).
inline std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != kPathSeparator) folder += kPathSeparator;
  return folder;
}

// True when `path` names an existing regular file (not a folder, not a
// hidden file: a name starting with '.' counts as hidden). The name is
// matched without regard to case, as ResolvePath does.
bool PlainFileExists(std::string_view path);

// File names are matched without regard to case inside their folder: when a
// file whose name equals the last part of `path` ignoring ASCII and Unicode
// case exists in that folder, its real path is returned; otherwise `path`
// unchanged (so a writer creates it with the spelling given). When several
// spellings exist, every call returns the same one, the first in byte order
// ("AddBan.Dat" before "addban.dat"), whichever spelling it is given.
std::string ResolvePath(std::string_view path);
// Every existing spelling of `path`'s name in its folder, first in byte
// order first (so ResolvePath's choice is the front); empty when none.
std::vector<std::string> Spellings(std::string_view path);

// Keeps a file that cannot be used out of the way without losing it: renames
// `path` (resolved by ResolvePath) to the same name followed by "." + `label`
// + "-" + the time in UTC as YYYYMMDD-HHMMSS (a "-2", "-3", ... after it when
// that name is taken), in the same folder, and returns the new path. An
// existing file is never replaced. err::kFileNotFound when `path` does not
// exist, err::kPermissionDenied when the folder cannot be written, and so
// on as FileFailure says; the file then stays where it was.
std::string KeepFileAside(std::string_view path, std::string_view label);

// Reads a text file line by line. A line ends at CR LF, at a lone CR, or
// (on this platform, where editors write it) at a lone LF. The last line may
// lack a line end. An empty file has no lines.
class TextFileReader {
 public:
  // Opens the file for reading; err::kFileNotFound when it does not exist
  // (err::kPathNotFound when its folder does not either), err::kPathFileAccess
  // when it is a folder, err::kPermissionDenied when it cannot be read,
  // err::kBadFileName for an empty path. The name is resolved by ResolvePath.
  explicit TextFileReader(std::string_view path);
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // The next line converted to UTF-8; err::kInputPastEndOfFile when there is
  // no line left, err::kBadFileName after Close(), err::kDeviceIo when the
  // file cannot be read.
  std::string ReadLine();
  // The next line as raw bytes in the code page.
  std::string ReadRawLine();
  // True when no line is left.
  bool AtEnd();
  // Reads the lines left; true when every one of them is empty (or none is
  // left), so a reader that has taken what a file announces can tell
  // whether anything else follows.
  bool RestIsEmpty();
  void Close();
  // The file's name as ResolvePath resolved it.
  const std::string& path() const { return path_; }

 private:
  friend void CopyFileWhole(std::string_view from, std::string_view to);
  // Refills buffer_ from the file; false at the end of the file.
  bool Fill();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string buffer_;  // bytes read ahead, from pos_ on not yet returned
  size_t pos_ = 0;
  size_t chunk_ = 0;  // bytes asked of each read
};

// Writes a text file whole: lines go to a temporary file beside the target,
// and Commit() flushes it to disk and renames it over the target, so a crash
// or a failure leaves either the old file or the new one, never half of one.
// Every line, the last one included, ends with CR LF. Destroying the writer
// without Commit() discards what was written.
class TextFileWriter {
 public:
  // err::kPathNotFound when the folder does not exist, err::kPermissionDenied
  // when it cannot be written, err::kBadFileName for an empty path,
  // err::kPathFileAccess when the target is a folder. The name is resolved
  // by ResolvePath, so an existing file spelt in another case is replaced.
  // The temporary file is hidden (its name starts with '.'); a replaced file
  // keeps its permission bits, a new one gets `new_file_mode` less the umask
  // (0600 for a file that only its owner may read).
  explicit TextFileWriter(std::string_view path, unsigned new_file_mode = 0666);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // err::kDeviceIo when the data cannot be written (disk full);
  // err::kBadFileName after Commit(); err::kInvalidProcedureCall for a line
  // holding CR or LF (it would read back as two records), so the target is
  // left as it was unless the caller goes on and commits.
  void WriteLine(std::string_view utf8_line);
  void WriteRawLine(std::string_view bytes);
  // Bytes as they are, with no line end added.
  void WriteBytes(std::string_view bytes);
  // err::kDeviceIo when the data cannot be made durable or renamed (the old
  // file is then left as it was).
  void Commit();

 private:
  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
};

// Removes the temporary files TextFileWriter left in `folder` when its
// process was killed during a rewrite: only files named exactly as the
// writer names them (".NAME.PID.N.R.tmp", the last three in hex), and only
// those whose writing process is gone or which were last written more than
// an hour ago (no rewrite takes that long). A writer at work in another
// process keeps its file. Anything else in the folder is never touched;
// failures are ignored. Returns the number of files removed.
int SweepAbandonedTempFiles(std::string_view folder);

// Copies the file `from` byte for byte to `to`, replacing `to` whole as
// TextFileWriter does. Fails as TextFileReader's constructor does for `from`
// and as TextFileWriter does for `to`; `to` is then left as it was.
void CopyFileWhole(std::string_view from, std::string_view to);

// The folder of the running program's file, or "" when it cannot be told.
std::string ProgramFolder();

// Makes the folder `target` holding a copy of each file of `from`, whole or
// not at all: the copies are made in a folder beside it that is then
// renamed into place, so `target` never exists with only some of them. The
// folders above `target` are made when missing. False, changing nothing,
// when `target` exists already (also when another process made it
// meanwhile). Fails with FileFailure's reading of what went wrong, naming
// the path.
bool MakeFolderOfCopies(std::string_view target, const std::vector<std::string>& from);

// True when `target` exists, as MakeFolderOfCopies sees it (a trailing
// separator ignored); false when it does not or that cannot be told.
bool FolderTargetExists(std::string_view target);

}  // namespace qz

#endif  // QUENZIL_PLATFORM_TEXT_FILE_H_
