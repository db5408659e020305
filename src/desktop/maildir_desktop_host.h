#ifndef QUENZIL_DESKTOP_MAILDIR_DESKTOP_HOST_H_
#define QUENZIL_DESKTOP_MAILDIR_DESKTOP_HOST_H_

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop/explorer_model.h"
#include "host/maildir/maildir_host.h"

class QSocketNotifier;

namespace qz::desktop {

// The explorer window over the Maildir host's one explorer. Positions are
// found again by the item's file. Items are known by their unique names;
// the lines of mail folders come from the folder's header cache (only the
// header of a message is read, once), dated by the "Date:" header, else by
// the delivery time Maildir file names begin with; unread counts are read
// from the folders' file names (no message is opened for them).
class MaildirExplorerModel : public ExplorerModel {
 public:
  explicit MaildirExplorerModel(host::maildir::MaildirHost& host);

  host::Ref<host::Application> application() override;
  void ShowFolder(const host::Ref<host::MAPIFolder>& folder) override;
  void Select(const std::vector<int32_t>& positions) override;
  std::vector<int32_t> SelectedPositions() override;
  void Click(const host::Ref<host::CommandBarControl>& control) override;
  void CloseWindow() override;
  void CheckMail() override;
  ItemRow Row(const host::Ref<host::MAPIFolder>& folder, int32_t position) override;
  std::vector<std::string> ItemKeys(const host::Ref<host::MAPIFolder>& folder) override;
  void RowsRead(const host::Ref<host::MAPIFolder>& folder) override;
  int32_t UnreadCount(const host::Ref<host::MAPIFolder>& folder) override;
  bool KeepsDates() override { return true; }
  // Other programs change a Maildir without telling anyone: the window is
  // asked to look again every few seconds.
  void OnChanged(std::function<void()> changed) override;

 private:
  // The folder's files as its keys were last read: rows are read by these
  // positions, so a line always belongs to the key the window has for it.
  struct Listing {
    std::string entry_id;
    std::string dir;
    bool mail = false;
    std::vector<host::maildir::MaildirHost::ItemFile> files;
  };
  const Listing* ListingOf(const host::Ref<host::MAPIFolder>& folder);

  host::maildir::MaildirHost& host_;
  QTimer poll_;
  // The positions the selection was last found at, to find it again
  // without walking a large folder.
  std::vector<int32_t> last_positions_;
  Listing listing_;
};

// The Maildir stores on disk as the program's mail client. The explorer
// opens on the first store's Inbox; new mail delivered into an Inbox's new/
// is seen through inotify and raised from the Qt event loop, one message per
// turn of the loop.
class MaildirDesktopHost : public DesktopHost {
 public:
  explicit MaildirDesktopHost(host::maildir::HostOptions options);
  ~MaildirDesktopHost() override;

  host::AddInHost& mail_client() override { return *host_; }
  ExplorerModel& explorer_model() override { return *model_; }
  void WatchNewMail() override;
  void HoldNewMail() override { held_ = true; }
  std::string Description() const override { return description_; }

  host::maildir::MaildirHost& maildir_host() { return *host_; }

 private:
  void TakeDeliveries();

  std::unique_ptr<host::maildir::MaildirHost> host_;
  std::unique_ptr<MaildirExplorerModel> model_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::string description_;
  bool more_scheduled_ = false;
  bool held_ = false;
};

// Copies the Maildir at `from` to `to` (which must not exist yet), and makes
// the cur/, new/ and tmp/ folders a Maildir needs in it and in each of its
// folders, plus the folders "Deleted Items" and "Sent Items" (Maildir++).
// False, with `error` set, when something could not be copied.
bool CopySampleMailbox(const std::string& from, const std::string& to, std::string& error);

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_MAILDIR_DESKTOP_HOST_H_
