#include "host/maildir/header_cache.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host/maildir/tab_fields.h"
#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qz::host::maildir {

namespace {

constexpr char kFileName[] = ".quenzil-headers";
constexpr char kFirstLine[] = "quenzil-headers 2";

}  // namespace

HeaderCache::HeaderCache(std::string dir) : dir_(std::move(dir)) { Load(); }

std::string HeaderCache::FileOf(const std::string& dir) { return dir + "/" + kFileName; }

void HeaderCache::Load() {
  std::ifstream in(FileOf(dir_), std::ios::binary);
  if (!in) return;
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::string_view rest(text);
  bool first = true;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (first) {
      first = false;
      if (line != kFirstLine) return;  // another version: read everything anew
      continue;
    }
    // A line cut short (a crash while writing, an edit by hand) is passed.
    std::vector<std::string> fields = Fields(line);
    if (fields.size() != 5 || fields[0].empty() || nl == std::string_view::npos) continue;
    if (fields[2] != "mail" && fields[2] != "other") continue;
    if (!IsValidUtf8(fields[3]) || !IsValidUtf8(fields[4])) continue;
    Entry entry;
    try {
      entry.summary.date = static_cast<int64_t>(Number(fields[1]));
    } catch (const Failure&) {
      continue;
    }
    entry.summary.mail = fields[2] == "mail";
    entry.summary.sender = std::move(fields[3]);
    entry.summary.subject = std::move(fields[4]);
    entries_[std::move(fields[0])] = std::move(entry);
  }
}

bool HeaderCache::Get(const std::string& unique, const std::string& path, HeaderSummary& out) {
  auto it = entries_.find(unique);
  if (it == entries_.end()) {
    Entry entry;
    if (ReadHeaderSummary(path, entry.summary) != 0) return false;
    it = entries_.emplace(unique, std::move(entry)).first;
    changed_ = true;
  }
  if (!it->second.used) {
    it->second.used = true;
    ++used_;
  }
  out = it->second.summary;
  return true;
}

void HeaderCache::Save(bool prune) {
  if (prune && used_ < entries_.size()) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = it->second.used ? std::next(it) : entries_.erase(it);
    }
    changed_ = true;
  }
  if (!changed_) return;
  std::string out = std::string(kFirstLine) + "\n";
  out.reserve(entries_.size() * 96);
  for (const auto& [unique, entry] : entries_) {
    out += Escape(unique);
    out += '\t';
    out += Decimal(entry.summary.date);
    out += entry.summary.mail ? "\tmail\t" : "\tother\t";
    out += Escape(entry.summary.sender);
    out += '\t';
    out += Escape(entry.summary.subject);
    out += '\n';
  }
  // Written beside and renamed over, so that a reader never sees half; what
  // a writer killed meanwhile left beside goes at a later save. The cache
  // holds senders and subjects: its owner alone reads it, as the messages.
  try {
    SweepAbandonedTempFiles(dir_);
    TextFileWriter file(FileOf(dir_), 0600);
    file.WriteBytes(out);
    file.Commit();
  } catch (const Failure&) {
    return;  // a folder that cannot be written is read every time
  }
  changed_ = false;
}

}  // namespace qz::host::maildir
