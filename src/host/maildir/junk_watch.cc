// Corrections made by other mail programs: messages moved into the junk
// folder, or out of it into a mail folder, by anything but this host.
//
// The junk folder keeps a hidden list of the messages it held at the last
// look (unique name and Message-ID). What arrived since and was not put
// there by one of our own journalled moves was moved there by the user;
// what left and was not taken out by us, and is found again in a mail
// folder (by its unique name, which a rename keeps, or, among the files
// changed since the last look, by its Message-ID or body, for programs that
// copy or rename), was taken out by the user. A message deleted
// meanwhile, or moved to the trash, is no correction.
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "host/maildir/folder_names.h"
#include "host/maildir/host_core.h"
#include "host/maildir/message_parser.h"
#include "host/maildir/objects.h"
#include "host/maildir/tab_fields.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qz::host::maildir {
namespace {

constexpr char kSeenFile[] = ".quenzil-junk-seen";
constexpr char kSeenHeader[] = "quenzil-junk-seen\t1";

using Seen = HostCore::JunkSeen::Map;  // unique name -> fingerprint

// False when there is no list yet (the first look).
bool ReadSeen(const std::string& path, Seen& seen) {
  try {
    TextFileReader file(path);
    if (file.AtEnd() || file.ReadRawLine() != kSeenHeader) return false;
    while (!file.AtEnd()) {
      std::vector<std::string> f = Fields(file.ReadRawLine());
      if (f.size() == 2 && !f[0].empty()) seen[f[0]] = f[1];
    }
    return true;
  } catch (const Failure&) {
    return false;
  }
}

void WriteSeen(HostCore& core, const std::string& path, const Seen& seen) {
  try {
    TextFileWriter out(path);
    out.WriteRawLine(kSeenHeader);
    for (const auto& [unique, id] : seen) out.WriteRawLine(Escape(unique) + "\t" + Escape(id));
    out.Commit();
  } catch (const Failure& failure) {
    core.Warn("the junk folder's list of messages could not be written: " + path + ": " +
              failure.description());
  }
}

// What a message is known by when its file name changes: its Message-ID,
// or, without one, the hash of its body (the bytes after the header, which
// programs that copy a message keep as they are).
std::string Fingerprint(const std::string& path) {
  std::string id = ReadMessageId(path);
  if (!id.empty()) return id;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t body = bytes.find("\n\n");
  size_t crlf = bytes.find("\r\n\r\n");
  if (crlf != std::string::npos && (body == std::string::npos || crlf < body)) body = crlf + 2;
  body = body == std::string::npos ? 0 : body + 2;
  return "body:" + Decimal(static_cast<int64_t>(
                       std::hash<std::string_view>{}(std::string_view(bytes).substr(body)) >> 1));
}

std::string EntryPath(const std::string& dir, const FolderIndex::Entry& entry) {
  return dir + (entry.in_new ? "/new/" : "/cur/") + entry.file;
}

bool IsTrash(const FolderState& folder) { return IsTrashFolderName(folder.name); }

// Our own moves into and out of `junk`, by the unique name the message had
// in it.
void OwnMoves(HostCore& core, const FolderState& junk, std::set<std::string>& in,
              std::set<std::string>& out) {
  for (const JournalOperation& op : core.journal->Read()) {
    for (const JournalMove& move : op.moves) {
      if (move.to_folder == junk.id) in.insert(move.unique);
      if (move.from_folder == junk.id) out.insert(move.was_unique);
    }
    // Undo takes a message out under the name it had there.
    for (const std::string& unique : op.taken_back) out.insert(unique);
  }
}

using FolderList = std::vector<std::shared_ptr<FolderState>>;

// The folders a message taken out of `junk` counts as a correction in: the
// mail folders but the trash.
FolderList MailFoldersBesides(HostCore& core, const FolderState& junk) {
  FolderList folders;
  for (auto& folder : core.AllFolders()) {
    if (folder.get() == &junk || folder->kind != FolderKind::kMail || IsTrash(*folder) ||
        folder->role == FolderRole::kStore) {
      continue;
    }
    folders.push_back(folder);
  }
  return folders;
}

// Where each message of `departed` (unique name and fingerprint) that left
// the junk folder went, in its order (Nothing when not found): the first
// file of the same unique name in `folders`, or else the first one changed
// since `since` (a rename or a new file changes its status time) with the
// same fingerprint. Each changed file is read once, however many messages
// are looked for.
std::vector<Ref<Item>> FoundElsewhere(
    HostCore& core, const FolderList& folders,
    const std::vector<std::pair<std::string, std::string>>& departed, time_t since) {
  std::vector<Ref<Item>> found(departed.size());
  for (auto& folder : folders) core.Refresh(*folder);
  std::map<std::string, std::vector<size_t>> wanted;  // fingerprint -> positions in departed
  for (size_t i = 0; i < departed.size(); ++i) {
    for (auto& folder : folders) {
      if (const FolderIndex::Entry* entry = FindEntry(folder->index, departed[i].first)) {
        found[i] = core.MakeItem(folder, *entry);
        break;
      }
    }
    if (found[i].IsNothing() && !departed[i].second.empty())
      wanted[departed[i].second].push_back(i);
  }
  for (auto& folder : folders) {
    const std::string dir = core.Dir(*folder);
    for (const auto& entry : folder->index.entries) {
      if (wanted.empty()) return found;
      struct stat st;
      const std::string path = EntryPath(dir, entry);
      if (stat(path.c_str(), &st) != 0 || st.st_ctime < since) continue;
      auto it = wanted.find(Fingerprint(path));
      if (it == wanted.end()) continue;
      for (size_t i : it->second) found[i] = core.MakeItem(folder, entry);
      wanted.erase(it);
    }
  }
  return found;
}

time_t FileTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

}  // namespace

JunkCorrections FindJunkCorrections(HostCore& core, const std::shared_ptr<FolderState>& junk) {
  JunkCorrections found;
  if (!junk || !core.journal->enabled() || !core.Relocate(*junk)) return found;
  const std::string dir = core.Dir(*junk);
  const std::string path = dir + "/" + kSeenFile;
  const time_t looked = time(nullptr);
  core.Refresh(*junk);
  HostCore::JunkSeen& cache = core.junk_seen[junk->id];
  const bool unchanged = cache.valid && junk->index.valid && junk->index.trusted &&
                         SameTime(cache.cur_mtime, junk->index.cur_mtime) &&
                         SameTime(cache.new_mtime, junk->index.new_mtime);
  if (unchanged) return found;  // nothing came or went since the last look
  Seen before;
  const bool had_list = cache.valid ? true : ReadSeen(path, before);
  if (cache.valid) before = std::move(cache.seen);
  // The last look: now for the one before in this process, else the list's
  // time; a little earlier, as status times are coarse.
  time_t since = cache.valid ? cache.looked : FileTime(path);
  since -= 2;
  Seen now;
  std::vector<const FolderIndex::Entry*> arrived;
  for (const auto& entry : junk->index.entries) {
    auto it = before.find(entry.unique);
    if (it != before.end()) {
      now.emplace(entry.unique, it->second);
    } else {
      now.emplace(entry.unique, Fingerprint(EntryPath(dir, entry)));
      arrived.push_back(&entry);
    }
  }
  bool left = false;
  for (const auto& [unique, id] : before) left = left || now.count(unique) == 0;
  if (had_list && (left || !arrived.empty())) {
    std::set<std::string> own_in, own_out;
    OwnMoves(core, *junk, own_in, own_out);
    for (const FolderIndex::Entry* entry : arrived) {
      if (own_in.count(entry->unique) == 0) found.junk.push_back(core.MakeItem(junk, *entry));
    }
    std::vector<std::pair<std::string, std::string>> departed;
    for (const auto& [unique, id] : before) {
      if (now.count(unique) == 0 && own_out.count(unique) == 0) departed.emplace_back(unique, id);
    }
    if (!departed.empty()) {
      for (Ref<Item>& item :
           FoundElsewhere(core, MailFoldersBesides(core, *junk), departed, since)) {
        if (!item.IsNothing()) found.normal.push_back(std::move(item));
      }
    }
  }
  if (!had_list || before != now) WriteSeen(core, path, now);
  cache.valid = true;
  cache.looked = looked;
  cache.seen = std::move(now);
  cache.cur_mtime = junk->index.cur_mtime;
  cache.new_mtime = junk->index.new_mtime;
  return found;
}

}  // namespace qz::host::maildir
