#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>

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

std::string RandomSuffix() {
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lx.%llx.%llx", static_cast<long>(getpid()),
                static_cast<unsigned long long>(counter++),
                static_cast<unsigned long long>(random() & 0xFFFFFF));
  return buffer;
}

}  // namespace

void SetAnsiCodePage(std::string_view name) {
  std::string wanted(name);
  std::string canonical = CanonicalCodePage(wanted);
  if (canonical.empty()) Raise(err::kInvalidProcedureCall, "Unknown code page: " + wanted);
  CodePageSetting& setting = CurrentCodePage();
  setting.name = wanted;
  setting.own_table = canonical == CanonicalCodePage("windows-1252");
}

const std::string& AnsiCodePage() { return CurrentCodePage().name; }

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  if (CurrentCodePage().own_table) {
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char b : bytes) AppendUtf8(CodePoint1252(static_cast<unsigned char>(b)), out);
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

std::string ResolvePath(std::string_view path) {
  std::string given(path);
  struct stat st;
  if (given.empty() || lstat(given.c_str(), &st) == 0) return given;  // exact spelling wins
  std::string name = NameOf(given);
  if (name.empty()) return given;
  DIR* dir = opendir(FolderOf(given).c_str());
  if (dir == nullptr) return given;
  const std::string folded = FoldCase(name);
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (FoldCase(candidate) != folded) continue;
    // Several spellings can exist on a case-sensitive file system; take the
    // same one every time.
    if (best.empty() || candidate < best) best = candidate;
  }
  closedir(dir);
  if (best.empty()) return given;
  return given.substr(0, given.size() - name.size()) + best;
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
  if (from.empty() || lstat(from.c_str(), &st) != 0) Raise(err::kFileNotFound);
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
        int error = errno;
        unlink(to.c_str());
        Raise(error == EACCES || error == EPERM || error == EROFS ? err::kPermissionDenied
                                                                  : err::kDeviceIo);
      }
      return to;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: rename, having made sure the name
    // is free.
    struct stat taken;
    if (lstat(to.c_str(), &taken) == 0) continue;
    if (rename(from.c_str(), to.c_str()) == 0) return to;
    int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) Raise(err::kPermissionDenied);
    Raise(err::kDeviceIo);
  }
  Raise(err::kDeviceIo);
}

// ---------------------------------------------------------------------------
// TextFileReader

namespace {
constexpr size_t kReadChunk = 64 * 1024;
}  // namespace

TextFileReader::TextFileReader(std::string_view path) : path_(ResolvePath(path)) {
  if (path_.empty()) Raise(err::kBadFileName);
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) {
    int error = errno;
    if (error == EACCES) Raise(err::kPermissionDenied);
    if (error == ENOTDIR || !IsFolder(FolderOf(path_))) Raise(err::kPathNotFound);
    Raise(err::kFileNotFound);
  }
  if (S_ISDIR(st.st_mode)) Raise(err::kPathFileAccess);
  file_ = std::fopen(path_.c_str(), "rbe");
  if (file_ == nullptr) {
    int error = errno;
    if (error == EACCES || error == EPERM) Raise(err::kPermissionDenied);
    if (error == ENOENT) Raise(err::kFileNotFound);
    Raise(err::kPathFileAccess);
  }
}

TextFileReader::~TextFileReader() { Close(); }

bool TextFileReader::Fill() {
  buffer_.resize(kReadChunk);
  size_t n = std::fread(buffer_.data(), 1, kReadChunk, file_);
  buffer_.resize(n);
  pos_ = 0;
  if (n == 0 && std::ferror(file_)) Raise(err::kDeviceIo);
  return n > 0;
}

bool TextFileReader::AtEnd() {
  if (file_ == nullptr) return true;
  return pos_ >= buffer_.size() && !Fill();
}

std::string TextFileReader::ReadRawLine() {
  if (file_ == nullptr) Raise(err::kBadFileName);
  if (AtEnd()) Raise(err::kInputPastEndOfFile);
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

void TextFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  buffer_.clear();
  pos_ = 0;
}

// ---------------------------------------------------------------------------
// TextFileWriter

TextFileWriter::TextFileWriter(std::string_view path) {
  if (path.empty()) Raise(err::kBadFileName);
  target_ = ResolvePath(path);
  std::string name = NameOf(target_);
  if (name.empty()) Raise(err::kBadFileName);
  if (!IsFolder(FolderOf(target_))) Raise(err::kPathNotFound);
  struct stat st;
  bool replacing = stat(target_.c_str(), &st) == 0;
  if (replacing && S_ISDIR(st.st_mode)) Raise(err::kPathFileAccess);

  const std::string prefix = target_.substr(0, target_.size() - name.size());
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp_ = prefix + "." + name + "." + RandomSuffix() + ".tmp";
    // 0666 lets the umask decide, as for any new file.
    fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    temp_.clear();
    if (error == EACCES || error == EPERM || error == EROFS) Raise(err::kPermissionDenied);
    Raise(err::kDeviceIo);
  }
  if (replacing) fchmod(fd, st.st_mode & 07777);  // best effort: the content matters more
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    Raise(err::kDeviceIo);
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
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fwrite("\r\n", 1, 2, file_) != 2) {
    Raise(err::kDeviceIo);
  }
}

void TextFileWriter::WriteBytes(std::string_view bytes) {
  if (file_ == nullptr) Raise(err::kBadFileName);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Raise(err::kDeviceIo);
}

void TextFileWriter::WriteLine(std::string_view utf8_line) { WriteRawLine(Utf8ToAnsi(utf8_line)); }

void TextFileWriter::Commit() {
  if (file_ == nullptr) Raise(err::kBadFileName);
  bool durable = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!durable || !closed || rename(temp_.c_str(), target_.c_str()) != 0) {
    unlink(temp_.c_str());
    Raise(err::kDeviceIo);
  }
  // The rename itself must survive a crash: flush the folder entry too.
  int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    int rc = fsync(dir);
    int error = errno;
    close(dir);
    if (rc != 0 && error == EIO) Raise(err::kDeviceIo);
  }
}

void CopyFileWhole(std::string_view from, std::string_view to) {
  TextFileReader source(from);
  TextFileWriter copy(to);
  while (source.Fill()) copy.WriteBytes(source.buffer_);
  copy.Commit();
}

}  // namespace qz
