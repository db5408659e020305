#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/failure.h"
#include "platform/text.h"

namespace qz {
namespace {

// Windows-1252, bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value, so that every byte
// survives a round trip (ICU does the same; glibc's iconv drops them).
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

uint32_t CodePoint1252(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x9F) ? kHigh1252[byte - 0x80] : byte;
}

// The 1252 byte for a code point, or '?' when the code page has none.
char Byte1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

struct CodePageSetting {
  std::string name = "windows-1252";
  bool own_table = true;
};

CodePageSetting& CurrentCodePage() {
  static CodePageSetting setting;
  return setting;
}

// An ICU converter for the current code page, closed when it goes out of
// scope. Characters it cannot convert become '?'.
class Converter {
 public:
  Converter() {
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(CurrentCodePage().name.c_str(), &status);
    if (U_FAILURE(status)) Raise(err::kInvalidProcedureCall);
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter_, "?", 1, &status);
  }
  ~Converter() { ucnv_close(converter_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  UConverter* get() const { return converter_; }

 private:
  UConverter* converter_ = nullptr;
};

// The ICU name of a converter ("ibm-5348_P100-1997" for windows-1252), so
// that aliases of one code page compare equal. Empty for unknown names.
std::string CanonicalCodePage(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) return {};
  std::string canonical = ucnv_getName(converter, &status);
  ucnv_close(converter);
  return U_FAILURE(status) ? std::string() : canonical;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A line with its breaks shown as \r and \n, for a message.
std::string TerminalSafe(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

[[noreturn]] void MissingFolder(const std::string& folder) {
  RaiseWithDetail(err::kPathNotFound, "the folder " + folder + " does not exist");
}

// The writer's temporary name for `name`: hidden, with the writer's process
// id, a counter and a random number (hex), so that writers never collide
// and a sweep can tell whose file it is (ParseTempName).
std::string TempName(std::string_view name, std::string_view suffix) {
  return "." + std::string(name) + "." + std::string(suffix) + ".tmp";
}

bool IsHex(std::string_view text) {
  return !text.empty() && text.size() <= 16 &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The writer's process id from a name TempName made; -1 for any other name.
long ParseTempName(std::string_view file) {
  constexpr std::string_view kTmp = ".tmp";
  if (file.size() < 2 || file[0] != '.' || !file.ends_with(kTmp)) return -1;
  std::string_view rest = file.substr(1, file.size() - 1 - kTmp.size());
  std::string_view hex[3];
  for (int i = 2; i >= 0; --i) {
    size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) return -1;
    hex[i] = rest.substr(dot + 1);
    rest = rest.substr(0, dot);
    if (!IsHex(hex[i])) return -1;
  }
  if (rest.empty() || hex[0].size() > 8) return -1;  // no name, or no pid
  return std::stol(std::string(hex[0]), nullptr, 16);
}

bool ProcessAlive(long pid) {
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::string RandomSuffix() {
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lx.%llx.%llx", static_cast<long>(getpid()),
                static_cast<unsigned long long>(counter++),
                static_cast<unsigned long long>(random() & 0xFFFFFF));
  return buffer;
}

// True when every ASCII byte stands for its own character in both
// directions, whatever came before it: the line ends, the count lines, the
// "*" of a list entry and the descrambling offset all rest on that. UTF-16,
// UTF-32, UTF-7, EBCDIC and the state-shifting ISO-2022 family fail it.
bool KeepsAscii(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) return false;
  const UConverterType type = ucnv_getType(converter);
  const bool stateful = type == UCNV_ISO_2022 || type == UCNV_HZ || type == UCNV_SCSU ||
                        type == UCNV_BOCU1 || type == UCNV_UTF7 || type == UCNV_IMAP_MAILBOX ||
                        type == UCNV_EBCDIC_STATEFUL;
  bool keeps = !stateful && ucnv_getMinCharSize(converter) == 1;
  std::string ascii;
  std::u16string expected;
  for (int c = 0; c < 0x80; ++c) {
    ascii += static_cast<char>(c);
    expected += static_cast<char16_t>(c);
  }
  if (keeps) {
    icu::UnicodeString decoded(ascii.data(), static_cast<int32_t>(ascii.size()), converter, status);
    keeps = U_SUCCESS(status) && decoded == icu::UnicodeString(expected.data(), 0x80);
  }
  if (keeps) {
    char encoded[0x100];
    const int32_t size = icu::UnicodeString(expected.data(), 0x80)
                             .extract(encoded, sizeof encoded, converter, status);
    keeps = U_SUCCESS(status) && std::string_view(encoded, static_cast<size_t>(size)) == ascii;
  }
  ucnv_close(converter);
  return keeps;
}

}  // namespace

void SetAnsiCodePage(std::string_view name) {
  std::string wanted(name);
  std::string canonical = CanonicalCodePage(wanted);
  if (canonical.empty()) Raise(err::kInvalidProcedureCall, "Unknown code page: " + wanted);
  if (!KeepsAscii(wanted)) {
    Raise(err::kInvalidProcedureCall, "Code page " + wanted + " does not keep ASCII as it is");
  }
  CodePageSetting& setting = CurrentCodePage();
  setting.name = wanted;
  setting.own_table = canonical == CanonicalCodePage("windows-1252");
}

const std::string& AnsiCodePage() { return CurrentCodePage().name; }

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  if (CurrentCodePage().own_table) {
    out.reserve(bytes.size() + bytes.size() / 8);
    // Runs of ASCII, nearly all of every data file, are copied whole.
    size_t run = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b < 0x80) continue;
      out.append(bytes.substr(run, i - run));
      AppendUtf8(CodePoint1252(b), out);
      run = i + 1;
    }
    out.append(bytes.substr(run));
    return out;
  }
  Converter converter;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(),
                          status);
  if (U_FAILURE(status)) Raise(err::kInvalidProcedureCall);
  text.toUTF8String(out);
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  if (CurrentCodePage().own_table) {
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      int32_t cp = DecodeUtf8(text, i);
      out += cp < 0 ? '?' : Byte1252(static_cast<uint32_t>(cp));
    }
    return out;
  }
  Converter converter;
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  int32_t size = unicode.extract(nullptr, 0, converter.get(), status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) Raise(err::kInvalidProcedureCall);
  out.resize(static_cast<size_t>(size));
  status = U_ZERO_ERROR;
  unicode.extract(out.data(), size, converter.get(), status);
  if (U_FAILURE(status)) Raise(err::kInvalidProcedureCall);
  return out;
}

std::vector<std::string> Spellings(std::string_view path) {
  std::vector<std::string> found;
  const std::string given(path);
  const std::string name = NameOf(given);
  if (name.empty()) return found;
  DIR* dir = opendir(FolderOf(given).c_str());
  if (dir == nullptr) return found;
  const std::string folded = FoldCase(name);
  const std::string prefix = given.substr(0, given.size() - name.size());
  while (const dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (FoldCase(candidate) == folded) found.push_back(prefix + candidate);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

std::string ResolvePath(std::string_view path) {
  // Several spellings can exist on a case-sensitive file system. Every
  // reader and writer takes the same one, whichever spelling it asks for:
  // the first in byte order, never the one that happens to match exactly.
  std::vector<std::string> found = Spellings(path);
  return found.empty() ? std::string(path) : found.front();
}

bool PlainFileExists(std::string_view path) {
  std::string resolved = ResolvePath(path);
  std::string name = NameOf(resolved);
  if (name.empty() || name[0] == '.') return false;
  struct stat st;
  return stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string KeepFileAside(std::string_view path, std::string_view label) {
  const std::string from = ResolvePath(path);
  struct stat st;
  if (from.empty()) Raise(err::kFileNotFound);
  if (lstat(from.c_str(), &st) != 0) throw FileFailure(errno, from);
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = from + "." + std::string(label) + "-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    const std::string to = n == 1 ? base : base + "-" + std::to_string(n);
    // link() fails on an existing name, so nothing is ever replaced; the
    // original name goes only once the kept copy exists.
    if (link(from.c_str(), to.c_str()) == 0) {
      if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        throw FileFailure(error, from);
      }
      return to;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: rename, having made sure the name
    // is free.
    struct stat taken;
    if (lstat(to.c_str(), &taken) == 0) continue;
    if (rename(from.c_str(), to.c_str()) == 0) return to;
    throw FileFailure(errno, from);
  }
  Raise(err::kDeviceIo);
}

// ---------------------------------------------------------------------------
// TextFileReader

namespace {
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kMinReadChunk = 4 * 1024;
}  // namespace

TextFileReader::TextFileReader(std::string_view path) : path_(ResolvePath(path)) {
  if (path_.empty()) Raise(err::kBadFileName);
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT && !IsFolder(FolderOf(path_))) MissingFolder(FolderOf(path_));
    throw FileFailure(error, path_);
  }
  if (S_ISDIR(st.st_mode)) throw FileFailure(EISDIR, path_);
  // The buffer is cleared at each read, so it is no larger than the file
  // needs: most data files are a few bytes or kilobytes, and a process that
  // judges one message should not clear 64 KB for each. A file that grows
  // after this still reads to its end, in more reads.
  chunk_ = S_ISREG(st.st_mode)
               ? std::clamp<size_t>(static_cast<size_t>(st.st_size), kMinReadChunk, kReadChunk)
               : kReadChunk;
  file_ = std::fopen(path_.c_str(), "rbe");
  if (file_ == nullptr) throw FileFailure(errno, path_);
}

TextFileReader::~TextFileReader() { Close(); }

bool TextFileReader::Fill() {
  buffer_.resize(chunk_);
  size_t n = std::fread(buffer_.data(), 1, chunk_, file_);
  buffer_.resize(n);
  pos_ = 0;
  if (n == 0 && std::ferror(file_)) throw FileFailure(errno, path_);
  return n > 0;
}

bool TextFileReader::AtEnd() {
  if (file_ == nullptr) return true;
  return pos_ >= buffer_.size() && !Fill();
}

std::string TextFileReader::ReadRawLine() {
  if (file_ == nullptr) Raise(err::kBadFileName);
  if (AtEnd()) {
    RaiseWithDetail(err::kInputPastEndOfFile,
                    path_ + " ends too early: it holds fewer lines than it announces");
  }
  std::string line;
  for (;;) {
    if (pos_ >= buffer_.size() && !Fill()) return line;  // the last line lacks a line end
    const char* data = buffer_.data();
    size_t end = pos_;
    while (end < buffer_.size() && data[end] != '\r' && data[end] != '\n') ++end;
    line.append(data + pos_, end - pos_);
    if (end == buffer_.size()) {
      pos_ = end;
      continue;
    }
    char terminator = data[end];
    pos_ = end + 1;
    if (terminator == '\r') {
      // CR LF, possibly split across two reads.
      if (pos_ >= buffer_.size()) Fill();
      if (pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
    }
    // A lone LF ends a line too: on this platform editors write it, and a
    // list edited by hand must not turn into one long entry.
    return line;
  }
}

std::string TextFileReader::ReadLine() { return AnsiToUtf8(ReadRawLine()); }

bool TextFileReader::RestIsEmpty() {
  bool empty = true;
  while (!AtEnd()) empty = ReadRawLine().empty() && empty;
  return empty;
}

void TextFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  buffer_.clear();
  pos_ = 0;
}

// ---------------------------------------------------------------------------
// TextFileWriter

TextFileWriter::TextFileWriter(std::string_view path, unsigned new_file_mode) {
  if (path.empty()) Raise(err::kBadFileName);
  target_ = ResolvePath(path);
  std::string name = NameOf(target_);
  if (name.empty()) Raise(err::kBadFileName);
  if (!IsFolder(FolderOf(target_))) MissingFolder(FolderOf(target_));
  struct stat st;
  bool replacing = stat(target_.c_str(), &st) == 0;
  if (replacing && S_ISDIR(st.st_mode)) throw FileFailure(EISDIR, target_);

  const std::string prefix = target_.substr(0, target_.size() - name.size());
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp_ = prefix + TempName(name, RandomSuffix());
    fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode & 07777);
    if (fd >= 0) break;
    int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    temp_.clear();
    // The file is made in its folder, so that is what cannot be written.
    throw FileFailure(error, error == ENOSPC || error == EDQUOT ? target_ : FolderOf(target_));
  }
  if (replacing) fchmod(fd, st.st_mode & 07777);  // best effort: the content matters more
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    throw FileFailure(error, target_);
  }
}

TextFileWriter::~TextFileWriter() {
  if (file_ != nullptr) {
    std::fclose(file_);
    unlink(temp_.c_str());
  }
}

void TextFileWriter::WriteRawLine(std::string_view bytes) {
  if (file_ == nullptr) Raise(err::kBadFileName);
  // Every reader ends a line at CR or LF, so a break inside a line would
  // split its record in two and shift every record after it.
  if (bytes.find_first_of("\r\n") != std::string_view::npos) {
    RaiseWithDetail(err::kInvalidProcedureCall,
                    target_ + ": the line \"" + TerminalSafe(bytes) +
                        "\" holds a line break, which would split its record; the file was "
                        "left as it was");
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fwrite("\r\n", 1, 2, file_) != 2) {
    throw FileFailure(errno, target_);
  }
}

void TextFileWriter::WriteBytes(std::string_view bytes) {
  if (file_ == nullptr) Raise(err::kBadFileName);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    throw FileFailure(errno, target_);
  }
}

void TextFileWriter::WriteLine(std::string_view utf8_line) { WriteRawLine(Utf8ToAnsi(utf8_line)); }

void TextFileWriter::Commit() {
  if (file_ == nullptr) Raise(err::kBadFileName);
  int error = 0;
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) error = errno;
  if (std::fclose(file_) != 0 && error == 0) error = errno;
  file_ = nullptr;
  if (error == 0 && rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp_.c_str());
    throw FileFailure(error, target_);
  }
  // The rename itself must survive a crash: flush the folder entry too.
  int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    int rc = fsync(dir);
    error = errno;
    close(dir);
    if (rc != 0 && error == EIO) throw FileFailure(error, FolderOf(target_));
  }
}

int SweepAbandonedTempFiles(std::string_view folder) {
  constexpr time_t kAbandonedSeconds = 60 * 60;
  std::string dir(folder);
  if (dir.empty()) return 0;
  if (dir.back() != '/') dir += '/';
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  const time_t now = time(nullptr);
  int removed = 0;
  while (dirent* e = readdir(d)) {
    const long pid = ParseTempName(e->d_name);
    if (pid < 0) continue;
    const std::string path = dir + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool old = now - st.st_mtime > kAbandonedSeconds;
    if ((old || !ProcessAlive(pid)) && unlink(path.c_str()) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

void CopyFileWhole(std::string_view from, std::string_view to) {
  TextFileReader source(from);
  TextFileWriter copy(to);
  while (source.Fill()) copy.WriteBytes(source.buffer_);
  copy.Commit();
}

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

namespace {

std::filesystem::path FolderTarget(std::string_view target_folder) {
  std::filesystem::path target =
      std::filesystem::path(std::string(target_folder)).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  return target;
}

}  // namespace

bool FolderTargetExists(std::string_view target) {
  std::error_code ec;
  return std::filesystem::exists(FolderTarget(target), ec);
}

namespace {

// Removes the folders beside `name` in `parent` that an install of `name`
// staged in and whose process is gone.
void RemoveDeadStaging(const std::string& parent, const std::string& name) {
  const std::string prefix = "." + name + ".";
  DIR* d = opendir(parent.c_str());
  if (d == nullptr) return;
  std::vector<std::string> dead;
  while (dirent* e = readdir(d)) {
    const std::string_view entry = e->d_name;
    if (!entry.starts_with(prefix) || entry.size() < prefix.size() + 4) continue;
    const std::string_view suffix = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
    if (std::count(suffix.begin(), suffix.end(), '.') != 2) continue;  // another name's
    const long pid = ParseTempName(entry);
    struct stat st;
    const std::string path = parent + "/" + std::string(entry);
    if (pid >= 0 && !ProcessAlive(pid) && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      dead.push_back(path);
    }
  }
  closedir(d);
  std::error_code ignored;
  for (const std::string& path : dead) std::filesystem::remove_all(path, ignored);
}

}  // namespace

bool MakeFolderOfCopies(std::string_view target_folder, const std::vector<std::string>& from) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = FolderTarget(target_folder);
  if (fs::exists(target, ec)) return false;
  if (ec) throw FileFailure(ec.value(), target.string());
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw FileFailure(ec.value(), target.parent_path().string());
  // A hidden name of this call's own: another process installing the same
  // folder at the same time stages beside it, and neither removes the
  // other's. What an install that died left staging goes now.
  const std::string name = target.filename().string();
  RemoveDeadStaging(target.parent_path().string(), name);
  const fs::path staging = target.parent_path() / TempName(name, RandomSuffix());
  if (!fs::create_directory(staging, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
  if (ec) throw FileFailure(ec.value(), staging.string());
  std::string failed_path = staging.string();
  for (const std::string& file : from) {
    fs::copy_file(file, staging / fs::path(file).filename(), ec);
    if (ec) {
      failed_path = file;
      break;
    }
  }
  if (!ec) {
    fs::rename(staging, target, ec);
    if (ec) failed_path = target.string();
  }
  if (!ec) return true;
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  if (fs::exists(target, ignored)) return false;  // another process was quicker
  throw FileFailure(ec.value(), failed_path);
}

}  // namespace qz
