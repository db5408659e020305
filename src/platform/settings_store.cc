#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qz {

// ---------------------------------------------------------------------------
// MemorySettingsStore

namespace {
std::tuple<std::string, std::string, std::string> MemoryKey(std::string_view app,
                                                            std::string_view section,
                                                            std::string_view key) {
  return {FoldCase(app), FoldCase(section), FoldCase(key)};
}
}  // namespace

std::string MemorySettingsStore::GetSetting(std::string_view app, std::string_view section,
                                            std::string_view key) {
  auto it = values_.find(MemoryKey(app, section, key));
  return it == values_.end() ? std::string() : it->second;
}

void MemorySettingsStore::SaveSetting(std::string_view app, std::string_view section,
                                      std::string_view key, std::string_view value) {
  values_[MemoryKey(app, section, key)] = std::string(value);
  writes_.push_back({std::string(app), std::string(section), std::string(key), std::string(value)});
}

// ---------------------------------------------------------------------------
// The INI file format (see the header for the rules).

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendHexEscape(unsigned char byte, std::string& out) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Escapes `text` so that the file stays valid UTF-8 with no control
// characters in it: backslash, CR, LF, TAB get their letters, other control
// characters (C0, DEL, C1) and invalid bytes become \xHH. `special` lists
// ASCII characters that must be escaped as \xHH as well (the separator of a
// key or a section name).
std::string Escape(std::string_view text, std::string_view special) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t next = i;
    size_t length = DecodeUtf8(text, next) < 0 ? 0 : next - i;
    if (length == 0) {  // a broken sequence: its bytes one by one
      AppendHexEscape(c, out);
      ++i;
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      AppendHexEscape(c, out);  // a C1 control, invisible in an editor
      AppendHexEscape(static_cast<unsigned char>(text[i + 1]), out);
      i += 2;
    } else if (length > 1) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20 || c == 0x7F || special.find(static_cast<char>(c)) != special.npos) {
            AppendHexEscape(c, out);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reverse of Escape. An unknown escape keeps its backslash, so a path
// typed by hand ("C:\Users") reads as typed.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    char next = text[i + 1];
    switch (next) {
      case '\\':
        out += '\\';
        ++i;
        break;
      case 'n':
        out += '\n';
        ++i;
        break;
      case 'r':
        out += '\r';
        ++i;
        break;
      case 't':
        out += '\t';
        ++i;
        break;
      case '"':
        out += '"';
        ++i;
        break;
      case 'x':
        if (i + 3 < text.size() && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
          out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
          i += 3;
          break;
        }
        out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Blanks at the ends of a name are escaped so that reading, which ignores
// blanks around names and values, gives them back.
std::string EscapeEnds(std::string escaped) {
  size_t lead = 0;
  while (lead < escaped.size() && escaped[lead] == ' ') ++lead;
  size_t trail = 0;
  while (trail < escaped.size() - lead && escaped[escaped.size() - 1 - trail] == ' ') ++trail;
  std::string out;
  for (size_t k = 0; k < lead; ++k) out += "\\x20";
  out.append(escaped, lead, escaped.size() - lead - trail);
  for (size_t k = 0; k < trail; ++k) out += "\\x20";
  return out;
}

std::string EncodeKey(std::string_view key) {
  std::string escaped = Escape(key, "=");
  // A line starting with these is a comment or a section header.
  if (!escaped.empty() && (escaped[0] == '[' || escaped[0] == ';' || escaped[0] == '#')) {
    std::string first;
    AppendHexEscape(static_cast<unsigned char>(escaped[0]), first);
    escaped = first + escaped.substr(1);
  }
  return EscapeEnds(std::move(escaped));
}

std::string EncodeSection(std::string_view section) {
  return "[" + EscapeEnds(Escape(section, "]")) + "]";
}

std::string EncodeValue(std::string_view value) {
  std::string escaped = Escape(value, "");
  bool quote = !escaped.empty() &&
               (escaped.front() == ' ' || escaped.back() == ' ' || escaped.front() == '"');
  if (!quote) return escaped;
  std::string out = "\"";
  for (char c : escaped) {
    if (c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string_view TrimSpaceAndTab(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

std::string DecodeValue(std::string_view text) {
  text = TrimSpaceAndTab(text);
  if (text.size() >= 2 && text.front() == '"') {
    size_t i = 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    if (i == text.size() - 1) return Unescape(text.substr(1, text.size() - 2));
  }
  return Unescape(text);  // an unmatched quote is part of the value
}

// A control character other than TAB marks a line no editor meant to write.
bool HasControlCharacter(std::string_view line) {
  for (char c : line) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\t') || u == 0x7F) return true;
  }
  return false;
}

struct Entry {
  size_t line;
  std::string value;
};

struct Section {
  size_t insert_after;                             // a new key of this section goes after this line
  std::unordered_map<std::string, Entry> entries;  // by folded key; the first one counts
};

// A settings file as lines, with an index of the readable entries. Lines
// are kept byte for byte, so a write changes only the line of its key.
struct IniContent {
  std::vector<std::string> lines;
  std::unordered_map<std::string, Section> sections;  // by folded name
  std::vector<size_t> damaged;                        // lines that cannot be read

  void Parse(std::string_view bytes) {
    lines.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t end = bytes.find('\n', pos);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.emplace_back(line);
      pos = end + 1;
    }
    Index();
  }

  void Index() {
    sections.clear();
    damaged.clear();
    Section* current = nullptr;
    for (size_t n = 0; n < lines.size(); ++n) {
      const std::string& raw = lines[n];
      if (!IsValidUtf8(raw) || HasControlCharacter(raw)) {
        damaged.push_back(n);
        continue;
      }
      std::string_view line = raw;
      if (n == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a BOM
      line = TrimSpaceAndTab(line);
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line[0] == '[') {
        size_t close = line.find(']');
        std::string_view rest =
            close == std::string_view::npos ? line : TrimSpaceAndTab(line.substr(close + 1));
        if (close == std::string_view::npos ||
            (!rest.empty() && rest[0] != ';' && rest[0] != '#')) {
          damaged.push_back(n);
          current = nullptr;  // keys below it belong to no known section
          continue;
        }
        std::string name = FoldCase(Unescape(TrimSpaceAndTab(line.substr(1, close - 1))));
        auto [it, added] = sections.try_emplace(std::move(name), Section{n, {}});
        current = &it->second;
        if (!added && current->entries.empty()) current->insert_after = n;
        continue;
      }
      size_t equals = line.find('=');
      if (equals == std::string_view::npos || current == nullptr) {
        damaged.push_back(n);
        continue;
      }
      std::string key = FoldCase(Unescape(TrimSpaceAndTab(line.substr(0, equals))));
      current->entries.try_emplace(std::move(key), Entry{n, DecodeValue(line.substr(equals + 1))});
      current->insert_after = n;
    }
  }

  const Entry* Find(std::string_view section, std::string_view key) const {
    auto s = sections.find(FoldCase(section));
    if (s == sections.end()) return nullptr;
    auto e = s->second.entries.find(FoldCase(key));
    return e == s->second.entries.end() ? nullptr : &e->second;
  }

  // Sets one key, changing only its own line (or adding one).
  void Set(std::string_view app, std::string_view section, std::string_view key,
           std::string_view value) {
    std::string line = EncodeKey(key) + "=" + EncodeValue(value);
    if (const Entry* entry = Find(section, key)) {
      lines[entry->line] = std::move(line);
    } else if (auto s = sections.find(FoldCase(section)); s != sections.end()) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(s->second.insert_after + 1),
                   std::move(line));
    } else {
      if (lines.empty()) {
        lines.push_back("; Settings of " + Escape(app, "") + ".");
        lines.push_back("; [Section] starts a section; key=value lines follow.");
        lines.push_back(
            "; In values \\\\ is a backslash, \\n \\r \\t are line feed, carriage return and");
        lines.push_back("; tab, \\xHH is the byte HH; a value with blanks at either end is");
        lines.push_back("; written in double quotes, inside which \\\" is a quote.");
      }
      if (!TrimSpaceAndTab(lines.back()).empty()) lines.emplace_back();
      lines.push_back(EncodeSection(section));
      lines.push_back(std::move(line));
    }
    Index();
  }
};

// What identifies one version of the file: a replaced file has another
// inode, a file changed in place another size or time.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }

  static FileStamp Of(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
  }
};

// The outcome of reading the file: its content, or why there is none.
struct Snapshot {
  FileStamp stamp;
  IniContent content;
  int error = 0;  // errno when the file exists but cannot be read
};

Snapshot ReadSnapshot(const std::string& path) {
  Snapshot snap;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) snap.error = errno;
    return snap;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    snap.error = errno;
    close(fd);
    return snap;
  }
  if (!S_ISREG(st.st_mode)) {
    snap.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return snap;
  }
  snap.stamp = FileStamp::Of(st);
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(bytes.size() + 4096);  // grew while we read
    ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      snap.error = errno;
      break;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(have);
  if (snap.error == 0) snap.content.Parse(bytes);
  return snap;
}

// Keeps a file name inside its folder whatever the application is called.
std::string FileNameFor(std::string_view app) {
  std::string name;
  for (char c : app) name += (c == '/' || c == '\0') ? '_' : c;
  if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
  return name + ".ini";
}

}  // namespace

void MakeFolders(const std::string& folder) {
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos < folder.size() && folder[pos] != '/') continue;
    std::string part = folder.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      const int error = errno;
      // A folder that cannot be made where nothing stands in the way is
      // one whose parent is missing or cannot be written.
      Failure failure = FileFailure(error, part);
      if (failure.number() != err::kPermissionDenied && error != ENOSPC && error != EDQUOT) {
        throw Failure(err::kPathNotFound).AddDetail(failure.detail());
      }
      throw failure;
    }
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    RaiseWithDetail(err::kPathNotFound, folder + " is not a folder");
  }
}

namespace {

// The new file usually gets the inode number of the one before the last
// (freed by the last rename), and with the same size and a clock that ticks
// only every few milliseconds a reader that missed a version could take it
// for the version it knows. Giving every version a later modification time
// than the one it replaced (we hold the lock, so versions are in order)
// keeps the stamps apart.
void MakeTimeUnique(const std::string& path, const FileStamp& replaced) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  if (replaced.exists) {
    const timespec& before = replaced.modified;
    if (now.tv_sec < before.tv_sec ||
        (now.tv_sec == before.tv_sec && now.tv_nsec <= before.tv_nsec)) {
      now = before;
      if (++now.tv_nsec == 1000000000) {
        now.tv_nsec = 0;
        ++now.tv_sec;
      }
    }
  }
  const timespec times[2] = {{0, UTIME_OMIT}, now};
  utimensat(AT_FDCWD, path.c_str(), times, 0);  // best effort: the stamp has other parts
}

class IniSettingsStore : public SettingsStore {
 public:
  IniSettingsStore(std::string folder, std::function<void(const std::string&)> warn)
      : folder_(std::move(folder)), warn_(std::move(warn)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    // A program killed while it replaced a settings file left its
    // temporary file behind.
    SweepAbandonedTempFiles(folder_);
  }

  std::string GetSetting(std::string_view app, std::string_view section,
                         std::string_view key) override {
    std::string warning;
    Cached& cached = Current(app, warning);
    const Entry* entry = cached.content.Find(section, key);
    std::string value = entry ? entry->value : std::string();
    Deliver(warning);
    return value;
  }

  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override {
    // The warning goes out once the lock is released: whoever shows it may
    // wait for the user, and other processes must not wait with it.
    std::string warning;
    std::optional<Failure> failure;
    try {
      failure = SaveLocked(app, section, key, value, warning);
    } catch (...) {
      Deliver(warning);
      throw;
    }
    Deliver(warning);
    if (failure) throw *failure;
  }

 private:
  struct Cached {
    bool valid = false;
    std::string path;
    FileStamp stamp;
    IniContent content;
    bool reported = false;  // the current damage was reported
  };

  // Writes one value under the file's lock; the failure to raise when the
  // file as it is cannot be read (it is then left alone), else nothing.
  std::optional<Failure> SaveLocked(std::string_view app, std::string_view section,
                                    std::string_view key, std::string_view value,
                                    std::string& warning) {
    MakeFolders(folder_);
    std::string path = ResolvePath(PathFor(app));
    FileLock lock(path + ".lock");
    // Another process may have written since we last read: apply our one
    // change to what is on disk now.
    Snapshot snap = ReadSnapshot(path);
    Cached& cached = cache_[std::string(app)];
    warning = Report(cached, path, snap);
    if (snap.error != 0) {
      Failure failure = FileFailure(snap.error, path);
      if (failure.number() == err::kPermissionDenied) return failure;
      return Failure(err::kPathFileAccess).AddDetail(failure.detail());
    }
    const Entry* entry = snap.content.Find(section, key);
    if (entry == nullptr || entry->value != value) {
      snap.content.Set(app, section, key, value);
      TextFileWriter writer(path);
      for (const std::string& line : snap.content.lines) writer.WriteRawLine(line);
      writer.Commit();
      MakeTimeUnique(path, snap.stamp);
      struct stat st;
      snap.stamp = stat(path.c_str(), &st) == 0 ? FileStamp::Of(st) : FileStamp{};
    }
    cached.path = path;
    cached.stamp = snap.stamp;
    cached.content = std::move(snap.content);
    cached.valid = true;
    return std::nullopt;
  }

  void Deliver(const std::string& warning) {
    if (!warning.empty() && warn_) warn_(warning);
  }

  std::string PathFor(std::string_view app) const { return folder_ + "/" + FileNameFor(app); }

  // The parsed file for `app`, read again only when the file changed, so an
  // unchanged file costs one stat().
  Cached& Current(std::string_view app, std::string& warning) {
    auto it = cache_.find(app);
    if (it == cache_.end()) it = cache_.emplace(std::string(app), Cached{}).first;
    Cached& cached = it->second;
    if (cached.valid) {
      struct stat st;
      FileStamp now = stat(cached.path.c_str(), &st) == 0 ? FileStamp::Of(st) : FileStamp{};
      if (now == cached.stamp) return cached;  // also "still missing"
    }
    // The file's name is matched without regard to case, as the writer
    // does; only reached when the file is new, changed or missing.
    cached.path = ResolvePath(PathFor(app));
    Snapshot snap = ReadSnapshot(cached.path);
    warning = Report(cached, cached.path, snap);
    cached.stamp = snap.stamp;
    cached.content = std::move(snap.content);
    cached.valid = snap.error == 0;  // an unreadable file is tried again
    return cached;
  }

  // The warning to give about the file, or the empty text when it is sound
  // or was reported already.
  std::string Report(Cached& cached, const std::string& path, const Snapshot& snap) {
    std::string message;
    if (snap.error != 0) {
      message = "The settings file \"" + path + "\" cannot be read (" +
                std::string(std::strerror(snap.error)) +
                "). Settings read as empty and are not saved until it can be read.";
    } else if (!snap.content.damaged.empty()) {
      message = "The settings file \"" + path +
                "\" is damaged: " + Decimal(static_cast<int64_t>(snap.content.damaged.size())) +
                " line(s) cannot be read, the first is line " +
                Decimal(static_cast<int64_t>(snap.content.damaged.front() + 1)) +
                ". The readable settings are used; the other lines are kept as they are.";
    }
    if (message.empty()) {
      cached.reported = false;
      return {};
    }
    if (cached.reported) return {};
    cached.reported = true;
    return message;
  }

  std::string folder_;
  std::function<void(const std::string&)> warn_;
  std::map<std::string, Cached, std::less<>> cache_;
};

}  // namespace

std::unique_ptr<SettingsStore> OpenIniSettingsStore(
    std::string folder, std::function<void(const std::string& message)> warn) {
  return std::make_unique<IniSettingsStore>(std::move(folder), std::move(warn));
}

}  // namespace qz
