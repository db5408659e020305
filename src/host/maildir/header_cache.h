#ifndef QUENZIL_HOST_MAILDIR_HEADER_CACHE_H_
#define QUENZIL_HOST_MAILDIR_HEADER_CACHE_H_

#include <string>
#include <string_view>
#include <unordered_map>

#include "host/maildir/message_parser.h"

namespace qz::host::maildir {

// The list lines (HeaderSummary) of one folder's messages, kept between
// runs in the hidden file ".quenzil-headers" of the folder's directory, so
// that a large folder is listed and sorted by date at once when it is shown
// again; only messages that came since are read. Lines are kept by the
// message's unique name (its file name without the flags): the bytes of a
// Maildir file never change, only the flags in its name do.
//
// The file: a first line "quenzil-headers 2", then one line a message of
// tab-separated fields (tab_fields.h): unique name, date, "mail" or "other",
// sender, subject. It is a cache: one that is missing, damaged or of another version
// is read as far as it is sound, and written anew; a folder that cannot be
// written is read every time.
class HeaderCache {
 public:
  // Loads the cache file of the folder directory `dir`.
  explicit HeaderCache(std::string dir);

  // The line of the message with unique name `unique` stored in the file
  // `path`, read from the file when it is not kept yet. False when the file
  // cannot be read.
  bool Get(const std::string& unique, const std::string& path, HeaderSummary& out);

  // Writes the file when lines were read since it was loaded. With
  // `prune` (every message of the folder was asked for since), lines of
  // messages that left the folder go too.
  void Save(bool prune);

  // The cache file of the folder directory `dir`.
  static std::string FileOf(const std::string& dir);

 private:
  struct Entry {
    HeaderSummary summary;
    bool used = false;
  };
  void Load();

  std::string dir_;
  std::unordered_map<std::string, Entry> entries_;
  bool changed_ = false;
  size_t used_ = 0;
};

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_HEADER_CACHE_H_
