#ifndef QUENZIL_ADDIN_CONNECT_H_
#define QUENZIL_ADDIN_CONNECT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/addin.h"
#include "host/command_bars.h"
#include "host/events.h"
#include "host/object_model.h"
#include "store/state.h"

namespace qz {

class frmSettings;

// The name the host knows the add-in by; its buttons' OnAction is
// "!<SpamFilter.Connect>".
inline constexpr std::string_view kConnectProgId = "SpamFilter.Connect";
// The add-in's command bar.
inline constexpr std::string_view kCommandBarName = "Quenzil";
// The two captions of the first button: its mode.
inline constexpr std::string_view kCleanFolder = "Clean Folder";
inline constexpr std::string_view kEmptyJunk = "Empty Junk";
// The captions of the sender buttons.
inline constexpr std::string_view kBanSender = "Ban Sender";
inline constexpr std::string_view kAllowSender = "Allow Sender";
// The sender recorded for a selected item whose sender cannot be read (a
// refused read, or no mail item): an address under the reserved top-level
// domain ".invalid", so it belongs to no one and matches no real sender.
inline constexpr std::string_view kPlaceholderSender = "unknown-sender@quenzil.invalid";
// At most this many selected items per Ban or Allow command.
inline constexpr int32_t kMaxSelectedSenders = 20;

// The add-in object the host creates: the only way the host enters the
// program, through the five IDTExtensibility2 entry points, the events of the
// host objects it subscribes to and the clicks on its four toolbar buttons.
// It owns the add-in's shared state (state()) and every host object and
// subscription it holds; everything runs on the host's one user-interface
// thread, and handlers survive events nested inside their own yields.
class Connect : public host::IDTExtensibility2 {
 public:
  explicit Connect(Services& services);
  // Releases oHostApp, NewExplorer, the four buttons and myOlItems, in this
  // order, ending their event subscriptions.
  ~Connect() override;
  Connect(const Connect&) = delete;
  Connect& operator=(const Connect&) = delete;

  // Connection. Subscribes to the application's NewMail and Quit; stays
  // inactive (DisablePlugin) when the host has no explorer window or the
  // data files cannot be located (LocateDataFolder). Otherwise sets
  // GblOutlook, finds the Inbox store, runs start-up itself when
  // `connect_mode` is not kConnectAtStartup, subscribes to the ItemAdd of
  // that store's Inbox and writes "Version" = "1.5". A failure shows an OK
  // box titled "Quenzil" holding the error number, CR LF and the step number,
  // and ends the connection.
  void IDTExtensibility2_OnConnection(host::Ref<host::Application> application,
                                      int32_t connect_mode, host::Custom& custom) override;
  // Start-up, unless inactive: AddFolder, the first-run weights (once per
  // user), the OlApp, the junk folder's identity (taken from the settings or
  // derived once and written), JunkMailFolder, the explorer's FolderSwitch
  // and Close, the toolbar, the phrase table, the first button's state, and
  // one yield. An empty reference (err::kObjectRequired, e.g. no active
  // explorer) ends start-up silently; any other failure shows
  // FailureText("IDTExtensibility2_OnStartupComplete: ", ...) and ends it.
  // What was set up before a failure stays. Scans nothing.
  void IDTExtensibility2_OnStartupComplete(host::Custom& custom) override;
  // Releases oHostApp (ending its events); when `remove_mode` is not
  // kDisconnectHostShutdown, OnBeginShutdown runs first. Failures ignored.
  void IDTExtensibility2_OnDisconnection(int32_t remove_mode, host::Custom& custom) override;
  // Nothing is done.
  void IDTExtensibility2_OnAddInsUpdate(host::Custom& custom) override;
  void IDTExtensibility2_OnBeginShutdown(host::Custom& custom) override;

  // Makes sure the "Junk Mail" folder exists under the Inbox of the Inbox
  // store (re-found first). Every failure, usually "it exists", is ignored.
  void AddFolder();
  // Writes the first-run weights: "5" for each of the seven weight keys.
  void RunFirstTime();

  // Finds the command bar "Quenzil" among `bars` or adds it (docked at the
  // top), then finds each of the four buttons by caption, showing every
  // match, or appends a new permanent one; binds the button members, shows
  // the bar. The first button found is reset to "Clean Folder". No failure
  // handling: a failure ends it and reaches the caller.
  void SetUpToolbar(host::Ref<host::CommandBars> bars);
  // Records the folder shown (CurrentFolderName, CurrentFolderID), then sets
  // the first button to "Empty Junk" while the junk folder is shown and to
  // "Clean Folder" otherwise, and disables the first three buttons in
  // folders that do not hold mail. A failure ends it and reaches the caller
  // (the host's events drop it).
  void NewExplorer_FolderSwitch();
  // Hides the command bar and releases NewExplorer (no more folder-switch
  // events until the next start-up).
  void NewExplorer_Close();

  // New mail. ItemAdd ignores items while MoveInProgress; otherwise reloads
  // the sender lists, waits up to one second (yielding, so nested events run)
  // for NewMail, and judges the item when a NewMail was seen since the last
  // handling, moving junk into JunkMailFolder marked read or unread by
  // "MarkUnread". Items of another kind and host exceptions pass silently;
  // any other failure shows "There was an error in OlItems_ItemAdd", the
  // number and the description, and the handler goes on.
  void myOlItems_ItemAdd(host::Ref<host::Item> item);
  void oHostApp_NewMail();
  void oHostApp_Quit();

  // Clean Folder / Empty Junk: scans the folder shown in the progress window
  // (after AddFolder), or, after "Are You Sure?" (title "Warning") is
  // answered Yes, empties the junk folder in it; nothing when the folder
  // shown is empty. Failures: ErrorText("btnFilterClick", ...), then the
  // next step. Both arguments are ignored.
  void btnSpamFilter_Click(host::Ref<host::CommandBarControl> ctrl, bool& cancel_default);
  // Ban Sender / Allow Sender: for at most 20 selected items (refused with a
  // message above that), after the confirmation unless "ShowDialog" is 1,
  // adds each sender not yet listed (compared upper-cased and trimmed; an
  // unreadable sender is kPlaceholderSender) to the list file, rewritten in
  // the commands' form. Ban moves the messages into the junk folder when
  // "MoveBanned" is 1 and the junk folder is not shown; Allow moves them from
  // the junk folder into the Inbox when "MoveAllowed" is 1, unjudged
  // (MoveInProgress). Failures other than a refused read or a non-mail item
  // show ErrorText("BanClick" / "AllowClick", ...) and the command goes on;
  // a list file that exists but cannot be read is left as it is.
  void btnBanEMail_Click(host::Ref<host::CommandBarControl> ctrl, bool& cancel_default);
  void btnAllowEMail_Click(host::Ref<host::CommandBarControl> ctrl, bool& cancel_default);
  // Shows frmSettings modally (created on first use and kept; nothing while
  // it is already open) and returns when it has closed. Failures:
  // ErrorText("ButtonSettings", ...).
  void btnSettings_Click(host::Ref<host::CommandBarControl> ctrl, bool& cancel_default);
  // Shows the same frmSettings modelessly and returns at once (nothing while
  // it is already open). No failure handling: a failure reaches the caller.
  void ShowForm();

  // The add-in's shared state.
  AddinState& state() { return s_; }
  bool disable_plugin() const { return DisablePlugin; }
  bool new_mail_pending() const { return NewMailPending; }
  bool new_mail_signal() const { return NewMailSignal; }

 private:
  enum class SenderCommand { kBan, kAllow };
  struct ToolbarButton;
  static const ToolbarButton kButtons[4];

  void RunSenderCommand(SenderCommand command);
  void BindButton(const ToolbarButton& button, host::Ref<host::CommandBarControl> control);
  void EnsureOlApp();
  frmSettings& SettingsDialog();

  AddinState s_;

  host::Ref<host::Application> oHostApp;
  host::Subscription oHostApp_NewMail_;
  host::Subscription oHostApp_Quit_;
  host::Ref<host::Items> myOlItems;
  host::Subscription myOlItems_ItemAdd_;
  bool DisablePlugin = false;
  bool NewMailPending = false;
  bool NewMailSignal = false;

  host::Ref<host::CommandBar> oCommandBar;
  host::Ref<host::CommandBarControl> btnSpamFilter;
  host::Ref<host::CommandBarControl> btnBanEMail;
  host::Ref<host::CommandBarControl> btnAllowEMail;
  host::Ref<host::CommandBarControl> btnSettings;
  host::Subscription btnSpamFilter_Click_;
  host::Subscription btnBanEMail_Click_;
  host::Subscription btnAllowEMail_Click_;
  host::Subscription btnSettings_Click_;
  host::Ref<host::Explorer> NewExplorer;
  host::Subscription NewExplorer_FolderSwitch_;
  host::Subscription NewExplorer_Close_;

  // Made on first use and kept while the add-in is loaded.
  std::unique_ptr<frmSettings> settings_dialog_;
};

// The host's entry for the add-in: kConnectProgId and a factory that makes
// a Connect over `services` (which must outlive every Connect it makes).
host::AddInRegistration ConnectRegistration(Services& services);

}  // namespace qz

#endif  // QUENZIL_ADDIN_CONNECT_H_
