#ifndef QUENZIL_PLATFORM_SETTINGS_STORE_H_
#define QUENZIL_PLATFORM_SETTINGS_STORE_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qz {

// The per-user settings store: text values filed under application, section
// and key. Reads never cache across processes: a value saved by another
// process is seen by the next read. Nothing deletes a key. Application,
// section and key names are matched without regard to case, as the
// original's registry did; values are kept exactly.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or the empty text when the key is absent.
  virtual std::string GetSetting(std::string_view app, std::string_view section,
                                 std::string_view key) = 0;
  // Creates the key or replaces its value.
  virtual void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view value) = 0;
};

// A store in memory, for tests.
class MemorySettingsStore : public SettingsStore {
 public:
  std::string GetSetting(std::string_view app, std::string_view section,
                         std::string_view key) override;
  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override;
  // Every write in order, for tests of write order.
  struct Write {
    std::string app, section, key, value;
  };
  const std::vector<Write>& writes() const { return writes_; }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
  std::vector<Write> writes_;
};

// The store on disk: one INI-style text file per application, `folder` +
// "/" + app + ".ini" (folder normally $XDG_CONFIG_HOME/quenzil, see
// DefaultSettingsFolder in platform/user_folders.h; a '/' in the application
// name becomes '_'). Values
// round-trip exactly. Writes are atomic and safe against another process
// writing at the same time. A damaged file is reported once through `warn`
// and its readable keys still work; it is never emptied.
//
// The file, as written and as a person may edit it:
//
//   ; comment lines start with ';' or '#'
//   [Settings]
//   MarkUnread=1
//   FileLocation=/home/me/.local/share/quenzil/
//   DefaultFolderName="  a name with blanks at its ends  "
//
// - Lines end with CR LF when written; LF alone is read too. A UTF-8 byte
//   order mark at the start is ignored. Blanks and tabs around section
//   names, keys and values are ignored when reading.
// - In values, keys and section names: "\\" is a backslash, "\n" "\r" "\t"
//   are LF, CR and TAB, "\xHH" is the byte with hex value HH. The writer
//   uses \xHH for other control characters (C0, DEL, C1), for bytes that are
//   not valid UTF-8, for '=' in keys and ']' in section names, for a key's
//   leading '[' ';' '#', and for blanks at the ends of keys and section
//   names; so the file is always valid UTF-8 without control characters.
//   Other non-ASCII text is written as it is. A backslash before any other
//   character is kept as it stands ("C:\Users" reads as typed).
// - A value that begins or ends with a blank, or begins with '"', is written
//   in double quotes; inside them \" is a quote. A value in quotes reads
//   without them.
// - A line that is not valid UTF-8, holds a control character other than
//   TAB, is neither a comment, a section header nor key=value, or stands
//   outside a readable section is damaged: it is ignored, reported, and kept
//   byte for byte when the file is written again. The first entry of a key
//   counts; a write changes only that entry's line (a new key goes after the
//   last entry of its section, a new section at the end).
//
// Reading costs one stat() while the file is unchanged (device, inode, size
// and nanosecond times); a changed file is read and parsed again. A write
// takes an exclusive flock() on `<app>.ini.lock` beside the file, reads the
// file as it is now, applies its one change, writes a temporary file beside
// it, flushes it to disk and renames it over the file, then unlocks. The
// folder is created (mode 0700) when missing. A write fails with a Failure
// (err::kPermissionDenied, err::kPathFileAccess, err::kDeviceIo,
// err::kPathNotFound) when the file cannot be read or written; it never
// replaces a file it could not read.
std::unique_ptr<SettingsStore> OpenIniSettingsStore(
    std::string folder, std::function<void(const std::string& message)> warn = {});

// Makes `folder` and every missing folder above it, mode 0700 (less the
// umask), as the settings store makes its own. A Failure (err::kPathNotFound
// when something stands in the way or a parent cannot be made,
// err::kPermissionDenied, err::kDeviceIo) when it is not a folder after.
void MakeFolders(const std::string& folder);

}  // namespace qz

#endif  // QUENZIL_PLATFORM_SETTINGS_STORE_H_
