#include "desktop/maildir_desktop_host.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/failure.h"

namespace qz::desktop {

namespace fs = std::filesystem;

namespace {

// A Maildir file name without its ":2,flags" suffix: the order the host
// keeps items in.
std::string UniqueName(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(0, colon);
}

// The delivery time a Maildir unique name begins with, 0 when it does not.
int64_t DeliveryTime(const std::string& unique) {
  size_t digits = 0;
  while (digits < unique.size() && digits < 12 &&
         std::isdigit(static_cast<unsigned char>(unique[digits]))) {
    ++digits;
  }
  if (digits < 9) return 0;
  return std::stoll(unique.substr(0, digits));
}

}  // namespace

MaildirExplorerModel::MaildirExplorerModel(host::maildir::MaildirHost& host)
    : ExplorerModel(&host.components()), host_(host) {
  poll_.setInterval(3000);
}

host::Ref<host::Application> MaildirExplorerModel::application() { return host_.application(); }

void MaildirExplorerModel::ShowFolder(const host::Ref<host::MAPIFolder>& folder) {
  last_positions_.clear();
  host_.ShowFolder(folder);
}

void MaildirExplorerModel::Select(const std::vector<int32_t>& positions) {
  std::vector<host::Ref<host::Item>> items;
  host::Ref<host::Items> all = explorer()->CurrentFolder()->Items();
  for (int32_t p : positions) items.push_back(all->Item(p));
  host_.SetSelection(std::move(items));
  last_positions_ = positions;
}

std::vector<int32_t> MaildirExplorerModel::SelectedPositions() {
  std::vector<int32_t> positions;
  try {
    host::Ref<host::Explorer> window = explorer();
    if (window.IsNothing()) return positions;
    host::Ref<host::Selection> selection = window->Selection();
    int32_t selected = selection->Count();
    if (selected == 0) return positions;
    host::Ref<host::Items> items = window->CurrentFolder()->Items();
    int32_t count = items->Count();
    auto path_at = [&](int32_t p) { return host_.ItemPath(items->Item(p)); };
    for (int32_t i = 1; i <= selected; ++i) {
      std::string path = host_.ItemPath(selection->Item(i));
      if (path.empty()) continue;
      int32_t found = 0;
      // Where it was, where the one before it was (an item above it left),
      // else a binary search by the unique names the host orders by.
      for (int32_t guess : last_positions_) {
        for (int32_t p : {guess, guess - 1}) {
          if (found == 0 && p >= 1 && p <= count && path_at(p) == path) found = p;
        }
      }
      if (found == 0) {
        std::string key = UniqueName(path);
        int32_t lo = 1;
        int32_t hi = count;
        while (lo <= hi) {
          int32_t mid = lo + (hi - lo) / 2;
          std::string here = path_at(mid);
          if (here == path) {
            found = mid;
            break;
          }
          if (UniqueName(here) < key) {
            lo = mid + 1;
          } else {
            hi = mid - 1;
          }
        }
      }
      // Names the search cannot order (two files of one unique name): a walk,
      // in folders small enough for one.
      constexpr int32_t kMaxWalk = 20000;
      for (int32_t p = 1; found == 0 && count <= kMaxWalk && p <= count; ++p) {
        if (path_at(p) == path) found = p;
      }
      if (found != 0) positions.push_back(found);
    }
  } catch (const Failure&) {
    // The folder went away while being read: nothing is shown selected.
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  last_positions_ = positions;
  return positions;
}

void MaildirExplorerModel::Click(const host::Ref<host::CommandBarControl>& control) {
  host_.Click(control);
}

void MaildirExplorerModel::CloseWindow() {
  poll_.stop();
  if (explorer().IsNothing()) return;
  host_.CloseExplorer();
}

void MaildirExplorerModel::CheckMail() { host_.ProcessPendingEvents(); }

std::vector<std::string> MaildirExplorerModel::ItemKeys(const host::Ref<host::MAPIFolder>& folder) {
  std::vector<std::string> keys;
  listing_ = Listing{};
  try {
    listing_.entry_id = folder->EntryID();
    listing_.mail = folder->DefaultItemType() == host::kMailItemType;
  } catch (const Failure&) {
    return keys;
  }
  listing_.dir = host_.FolderDirectory(folder);
  listing_.files = host_.ItemFiles(folder);
  keys.reserve(listing_.files.size());
  for (const auto& file : listing_.files) keys.push_back(file.unique);
  return keys;
}

const MaildirExplorerModel::Listing* MaildirExplorerModel::ListingOf(
    const host::Ref<host::MAPIFolder>& folder) {
  try {
    if (listing_.dir.empty() || folder->EntryID() != listing_.entry_id) return nullptr;
  } catch (const Failure&) {
    return nullptr;
  }
  return &listing_;
}

ItemRow MaildirExplorerModel::Row(const host::Ref<host::MAPIFolder>& folder, int32_t position) {
  const Listing* listing = ListingOf(folder);
  if (listing == nullptr || position < 1 ||
      position > static_cast<int32_t>(listing->files.size())) {
    return ExplorerModel::Row(folder, position);
  }
  const auto& file = listing->files[static_cast<size_t>(position - 1)];
  if (!listing->mail) {
    ItemRow row = ExplorerModel::Row(folder, position);
    row.date = DeliveryTime(file.unique);
    return row;
  }
  ItemRow row;
  row.unread = file.unread;
  host::maildir::HeaderSummary summary;
  row.readable = host_.HeadersOf(listing->dir).Get(file.unique, file.path, summary);
  row.sender = std::move(summary.sender);
  row.subject = std::move(summary.subject);
  row.date = summary.date != 0 ? summary.date : DeliveryTime(file.unique);
  return row;
}

void MaildirExplorerModel::RowsRead(const host::Ref<host::MAPIFolder>& folder) {
  if (const Listing* listing = ListingOf(folder); listing && listing->mail) {
    host_.HeadersOf(listing->dir).Save(true);
  }
}

int32_t MaildirExplorerModel::UnreadCount(const host::Ref<host::MAPIFolder>& folder) {
  // From the host's listing of the folder, which it keeps up to date with
  // its own moves and reads again only when another program changed the
  // folder: a clean's many refreshes do not read the directory each time.
  return host_.UnreadCount(folder);
}

void MaildirExplorerModel::OnChanged(std::function<void()> changed) {
  QObject::disconnect(&poll_, nullptr, nullptr, nullptr);
  QObject::connect(&poll_, &QTimer::timeout, &poll_, std::move(changed));
  poll_.start();
}

MaildirDesktopHost::MaildirDesktopHost(host::maildir::HostOptions options) {
  for (const auto& store : options.stores) {
    if (!description_.empty()) description_ += ", ";
    description_ += store.root;
  }
  host_ = std::make_unique<host::maildir::MaildirHost>(std::move(options));
  model_ = std::make_unique<MaildirExplorerModel>(*host_);
  host::Ref<host::MAPIFolder> inbox = host_->Inbox(1);
  if (inbox.IsNothing()) {
    host::Ref<host::Folders> top = host_->application()->Session()->Folders();
    if (top->Count() > 0) inbox = top->Item(1);
  }
  if (!inbox.IsNothing()) host_->OpenExplorer(inbox);
}

MaildirDesktopHost::~MaildirDesktopHost() {
  notifier_.reset();
  ShutDown();
}

void MaildirDesktopHost::WatchNewMail() {
  if (notifier_) return;
  // Messages that arrived while the program was not running are judged
  // now, as a mail client judges what it downloads at start-up.
  host_->WatchNewMail(true);
  int fd = host_->event_fd();
  if (fd < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { TakeDeliveries(); });
  // What was waiting is handled at the first turn of the event loop.
  QTimer::singleShot(0, notifier_.get(), [this] { TakeDeliveries(); });
}

void MaildirDesktopHost::TakeDeliveries() {
  // One message per turn of the event loop: a close asked for while one is
  // judged then comes before the next, and what is left waits in new/ for
  // the next start (which judges what it finds there).
  if (held_ || !host_->ProcessPendingEvents(1) || more_scheduled_ || !notifier_) return;
  more_scheduled_ = true;
  QTimer::singleShot(0, notifier_.get(), [this] {
    more_scheduled_ = false;
    TakeDeliveries();
  });
}

bool CopySampleMailbox(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + from + ": " + ec.message();
    return false;
  }
  std::vector<fs::path> maildirs = {fs::path(to), fs::path(to) / ".Deleted Items",
                                    fs::path(to) / ".Sent Items"};
  for (fs::directory_iterator it(to, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (it->is_directory() && name.size() > 1 && name[0] == '.') maildirs.push_back(it->path());
  }
  for (const fs::path& dir : maildirs) {
    for (const char* sub : {"cur", "new", "tmp"}) {
      fs::create_directories(dir / sub, ec);
      if (ec) {
        error = "cannot make " + (dir / sub).string() + ": " + ec.message();
        return false;
      }
    }
  }
  return true;
}

}  // namespace qz::desktop
