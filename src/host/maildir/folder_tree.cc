// The folder tree of each store, read from its directories every time it
// is asked for, so that folders other programs create, rename or delete are
// seen at once. Folder states are kept by identity, so objects the add-in
// holds follow a folder that moves.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/maildir/folder_names.h"
#include "host/maildir/host_core.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace qz::host::maildir {
namespace {

// Hidden, as other programs' state in a Maildir is, so that it stays out of
// file browsers and other mail readers' listings. Folders that earlier
// versions gave an identity keep it: the old name is read and moved over.
constexpr char kIdFile[] = ".quenzil-folderid";
constexpr char kOldIdFile[] = "quenzil-folderid";
constexpr size_t kIdLength = 32;

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsInboxName(std::string_view encoded) { return LowerCase(encoded) == "inbox"; }

std::vector<std::string> SubDirs(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool dir_entry = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) dir_entry = IsDir(dir + "/" + name);
    if (dir_entry) out.push_back(std::move(name));
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// True when `dir`/`name` is a link to `dir` itself or to a folder above it:
// followed, it would make the nested tree endless.
bool LinksToAncestor(const std::string& dir, const std::string& name) {
  struct stat st;
  if (lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string target = RealPath(dir + "/" + name);
  std::string here = RealPath(dir);
  if (target.empty() || here.empty()) return true;
  return here == target || here.starts_with(target == "/" ? target : target + "/");
}

std::string ReadIdFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buf[64];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n < static_cast<ssize_t>(kIdLength)) return "";
  std::string id(buf, kIdLength);
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
  }
  return id;
}

std::string NewId() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  while (id.size() < kIdLength) {
    uint32_t bits = random();
    for (int i = 0; i < 8; ++i, bits >>= 4) id += kHex[bits & 15];
  }
  return id;
}

// Writes the identity file through a file beside it, so that no reader ever
// sees half an identity. Without `replace` an identity another process wrote
// first is kept.
bool WriteId(FileOps& ops, const std::string& dir, const std::string& id, bool replace) {
  std::string temp = dir + "/" + kIdFile + "." + std::to_string(getpid()) + "." + NewId();
  if (ops.WriteNewFile(temp, id + "\n") != 0) {
    unlink(temp.c_str());
    return false;
  }
  std::string target = dir + "/" + kIdFile;
  int error = replace ? (rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno)
                      : ops.RenameNoReplace(temp, target);
  if (error != 0) unlink(temp.c_str());
  return error == 0;
}

// The folder's identity, "" when it has none yet. An identity under the old
// file name is written under the new one and the old file removed once the
// new one holds it; where the folder cannot be written the old file stays
// and is read as before.
std::string ReadId(FileOps& ops, const std::string& dir) {
  std::string id = ReadIdFile(dir + "/" + kIdFile);
  if (!id.empty()) return id;
  id = ReadIdFile(dir + "/" + kOldIdFile);
  if (id.empty()) return id;
  WriteId(ops, dir, id, false);
  if (ReadIdFile(dir + "/" + kIdFile) == id) unlink((dir + "/" + kOldIdFile).c_str());
  return id;
}

FolderKind KindOf(std::string_view name) {
  std::string lower = LowerCase(name);
  if (lower == "contacts") return FolderKind::kContacts;
  if (lower == "calendar") return FolderKind::kCalendar;
  return FolderKind::kMail;
}

Layout Detect(const std::string& root) {
  bool nested = false;
  for (const std::string& name : SubDirs(root)) {
    if (name[0] == '.') {
      if (IsDir(root + "/" + name + "/cur")) return Layout::kMaildirPlusPlus;
    } else if (name != "cur" && name != "new" && name != "tmp") {
      nested = true;
    }
  }
  return nested ? Layout::kFs : Layout::kMaildirPlusPlus;
}

std::vector<std::string> Split(std::string_view dotted) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t dot = dotted.find('.', start);
    out.emplace_back(dotted.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

}  // namespace

HostCore::HostCore(HostOptions options)
    : journal(std::make_unique<MoveJournal>(options.journal_file)),
      ops_(options.file_ops ? options.file_ops : &SystemFileOps()),
      warn_(std::move(options.warn)) {
  for (StoreConfig& config : options.stores) {
    StoreState store;
    store.layout = config.layout == Layout::kAuto ? Detect(config.root) : config.layout;
    store.config = std::move(config);
    store.node = std::make_shared<FolderState>();
    store.node->id = "store:" + store.config.name;
    store.node->store = stores_.size();
    store.node->role = FolderRole::kStore;
    store.node->name = store.config.name;
    stores_.push_back(std::move(store));
  }
  bars = std::make_shared<CommandBarStore>(options.state_file, warn_);
  bars->Load();
}

void HostCore::Warn(const std::string& message) const {
  if (warn_) warn_(message);
}

std::string HostCore::Dir(const FolderState& folder) const {
  const StoreState& store = stores_[folder.store];
  std::string dir = store.config.root;
  if (folder.role != FolderRole::kFolder) return dir;
  if (store.layout == Layout::kFs) {
    for (const std::string& part : folder.path) dir += "/" + part;
  } else {
    dir += "/";
    for (const std::string& part : folder.path) dir += "." + part;
  }
  return dir;
}

// Names the layout cannot store as one folder are refused rather than
// escaped: Dovecot reads a directory name only in canonical modified UTF-7,
// which never encodes printable ASCII, so an escaped "." would give a folder
// that IMAP clients see but cannot open.
std::string HostCore::EncodeComponent(size_t store, std::string_view name) const {
  const bool dots = stores_[store].layout == Layout::kMaildirPlusPlus;
  if (dots && name.find('.') != std::string_view::npos) {
    Raise(err::kHostException, "A folder name in this store cannot contain \".\".");
  }
  if (!dots && name[0] == '.') {
    Raise(err::kHostException, "A folder name in this store cannot start with \".\".");
  }
  std::string encoded = EncodeFolderName(name);
  if (encoded == "cur" || encoded == "new" || encoded == "tmp") {
    Raise(err::kHostException, "The folder name \"" + encoded + "\" is reserved in this store.");
  }
  return encoded;
}

std::vector<std::vector<std::string>> HostCore::DotFolders(size_t store) {
  const std::string& root = stores_[store].config.root;
  std::vector<std::vector<std::string>> found;
  for (const std::string& name : SubDirs(root)) {
    if (name.size() < 2 || name[0] != '.' || name == "..") continue;
    std::vector<std::string> parts = Split(std::string_view(name).substr(1));
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); })) {
      continue;
    }
    if (IsDir(root + "/" + name + "/cur")) found.push_back(std::move(parts));
  }
  // A folder whose parent has no directory: give the parent one, so that
  // the tree has no holes (the INBOX part itself is the Inbox).
  std::vector<std::vector<std::string>> all = found;
  for (const auto& parts : found) {
    for (size_t n = 1; n < parts.size(); ++n) {
      std::vector<std::string> parent(parts.begin(), parts.begin() + static_cast<long>(n));
      if (n == 1 && IsInboxName(parent[0])) continue;
      if (std::find(all.begin(), all.end(), parent) != all.end()) continue;
      FolderState state;
      state.store = store;
      state.path = parent;
      EnsureMaildir(state);
      all.push_back(std::move(parent));
    }
  }
  return all;
}

std::string HostCore::InboxSpelling(size_t store) {
  const std::string& root = stores_[store].config.root;
  for (const std::string& name : SubDirs(root)) {
    std::string_view part = name;
    if (stores_[store].layout == Layout::kMaildirPlusPlus) {
      if (part.empty() || part[0] != '.') continue;
      part.remove_prefix(1);
      part = part.substr(0, part.find('.'));
    }
    if (IsInboxName(part)) return std::string(part);
  }
  return "INBOX";
}

std::shared_ptr<FolderState> HostCore::StateFor(size_t store, FolderRole role,
                                                std::vector<std::string> path) {
  FolderState probe;
  probe.store = store;
  probe.role = role;
  probe.path = path;
  const std::string dir = Dir(probe);
  std::string fallback = "path:" + stores_[store].config.name + "/";
  for (const std::string& part : path) fallback += part + "/";

  std::string id = ReadId(*ops_, dir);
  if (id.empty()) {
    id = NewId();
    if (!WriteId(*ops_, dir, id, false)) id = ReadId(*ops_, dir);
    if (id.empty()) id = fallback;
  }
  std::shared_ptr<FolderState> state;
  auto it = registry_.find(id);
  if (it != registry_.end()) {
    state = it->second;
    bool same_place = state->store == store && state->role == role && state->path == path;
    if (!same_place && IsDir(Dir(*state)) && ReadId(*ops_, Dir(*state)) == id) {
      // Two directories with one identity: this one is a copy.
      id = NewId();
      if (!WriteId(*ops_, dir, id, true)) id = fallback;
      state = nullptr;
    }
  }
  if (!state) {
    state = std::make_shared<FolderState>();
    state->id = id;
    registry_[id] = state;
  } else if (state->path != path || state->store != store) {
    state->index = FolderIndex{};
  }
  state->store = store;
  state->role = role;
  state->path = std::move(path);
  state->name = role == FolderRole::kInbox ? "Inbox" : DecodeFolderName(state->path.back());
  state->kind = role == FolderRole::kInbox ? FolderKind::kMail : KindOf(state->name);
  return state;
}

std::shared_ptr<FolderState> HostCore::InboxOf(size_t store) {
  if (store >= stores_.size() || !IsDir(stores_[store].config.root)) return nullptr;
  return StateFor(store, FolderRole::kInbox, {});
}

std::vector<std::shared_ptr<FolderState>> HostCore::Children(const FolderState& parent) {
  const size_t store = parent.store;
  const StoreState& s = stores_[store];
  std::vector<std::vector<std::string>> paths;
  if (s.layout == Layout::kMaildirPlusPlus) {
    std::vector<std::string> prefix = parent.path;
    if (parent.role == FolderRole::kInbox) prefix = {InboxSpelling(store)};
    for (auto& parts : DotFolders(store)) {
      if (parts.size() != prefix.size() + 1) continue;
      if (!std::equal(prefix.begin(), prefix.end(), parts.begin())) continue;
      if (parent.role == FolderRole::kStore && IsInboxName(parts[0])) continue;
      paths.push_back(std::move(parts));
    }
  } else {
    std::vector<std::string> prefix = parent.path;
    if (parent.role == FolderRole::kInbox) prefix = {InboxSpelling(store)};
    FolderState container;
    container.store = store;
    container.role = prefix.empty() ? FolderRole::kInbox : FolderRole::kFolder;
    container.path = prefix;
    const std::string container_dir = Dir(container);
    for (const std::string& name : SubDirs(container_dir)) {
      if (name[0] == '.' || name == "cur" || name == "new" || name == "tmp") continue;
      if (prefix.empty() && IsInboxName(name)) continue;
      if (LinksToAncestor(container_dir, name)) continue;
      std::vector<std::string> parts = prefix;
      parts.push_back(name);
      paths.push_back(std::move(parts));
    }
  }
  std::vector<std::shared_ptr<FolderState>> out;
  if (parent.role == FolderRole::kStore) {
    if (auto inbox = InboxOf(store)) out.push_back(inbox);
  }
  std::vector<std::shared_ptr<FolderState>> rest;
  for (auto& parts : paths) rest.push_back(StateFor(store, FolderRole::kFolder, std::move(parts)));
  std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
    return LowerCase(a->name) < LowerCase(b->name);
  });
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::shared_ptr<FolderState> HostCore::AddFolder(const FolderState& parent, std::string_view name) {
  if (!IsValidUtf8(name) || !IsAcceptableFolderName(name)) {
    Raise(err::kHostException, "The folder name is not valid.");
  }
  const size_t store = parent.store;
  if (!IsDir(stores_[store].config.root)) {
    Raise(err::kHostException,
          "The store's folder " + stores_[store].config.root + " does not exist.");
  }
  std::string lower = LowerCase(name);
  for (const auto& child : Children(parent)) {
    if (LowerCase(child->name) == lower) {
      Raise(err::kHostException, "A folder named \"" + std::string(name) + "\" exists already.");
    }
  }
  std::vector<std::string> path = parent.path;
  if (parent.role == FolderRole::kInbox) path = {InboxSpelling(store)};
  path.push_back(EncodeComponent(store, name));
  FolderState probe;
  probe.store = store;
  probe.path = path;
  if (stores_[store].layout == Layout::kFs && parent.role == FolderRole::kInbox) {
    mkdir((stores_[store].config.root + "/" + path[0]).c_str(), 0700);
  }
  const std::string dir = Dir(probe);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Raise(err::kHostException, "The folder could not be created: " + std::string(strerror(errno)));
  }
  EnsureMaildir(probe);
  if (!IsDir(dir + "/cur")) {
    Raise(err::kHostException, "The folder could not be created: " + std::string(strerror(errno)));
  }
  ops_->SyncDir(DirName(dir));
  return StateFor(store, FolderRole::kFolder, std::move(path));
}

void HostCore::SyncPending() {
  std::set<std::string> dirs;
  dirs.swap(unsynced_);
  for (const std::string& dir : dirs) ops_->SyncDir(dir);
}

void HostCore::EnsureMaildir(const FolderState& folder) {
  const std::string dir = Dir(folder);
  mkdir(dir.c_str(), 0700);
  for (const char* sub : {"/cur", "/new", "/tmp"}) mkdir((dir + sub).c_str(), 0700);
  if (folder.role == FolderRole::kFolder &&
      stores_[folder.store].layout == Layout::kMaildirPlusPlus) {
    // Courier's mark of a Maildir++ subfolder.
    int fd = open((dir + "/maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
}

std::vector<std::shared_ptr<FolderState>> HostCore::AllFolders() {
  std::vector<std::shared_ptr<FolderState>> out;
  std::vector<std::shared_ptr<FolderState>> stack;
  for (auto it = stores_.rbegin(); it != stores_.rend(); ++it) stack.push_back(it->node);
  while (!stack.empty()) {
    auto folder = stack.back();
    stack.pop_back();
    if (folder->role != FolderRole::kStore) out.push_back(folder);
    auto children = Children(*folder);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

bool HostCore::Relocate(FolderState& folder) {
  if (folder.role == FolderRole::kStore) return IsDir(stores_[folder.store].config.root);
  // A folder whose identity could not be written is known by its place.
  if (folder.id.rfind("path:", 0) == 0) return IsDir(Dir(folder));
  if (IsDir(Dir(folder)) && ReadId(*ops_, Dir(folder)) == folder.id) return true;
  AllFolders();
  return IsDir(Dir(folder)) && ReadId(*ops_, Dir(folder)) == folder.id;
}

}  // namespace qz::host::maildir
