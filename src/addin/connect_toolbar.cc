// The toolbar, the explorer's events and the first button's command.
#include <string>
#include <string_view>

#include "addin/connect.h"
#include "engine/frm_progress.h"
#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace qz {

// One of the four buttons: the member it binds, the captions it is found by
// at start-up (the second may be empty), what a new one gets, and its click.
struct Connect::ToolbarButton {
  // Pointers to members let one loop in SetUpToolbar find, create and bind all four buttons; a row
  // names where its control and its subscription live inside Connect.
  host::Ref<host::CommandBarControl> Connect::*member;
  host::Subscription Connect::*click_subscription;
  void (Connect::*click)(host::Ref<host::CommandBarControl>, bool&);
  std::string_view looked_for[2];
  std::string_view caption;
  std::string_view tag;
  int32_t face_id;
};

// clang-format off
const Connect::ToolbarButton Connect::kButtons[4] = {
    {&Connect::btnSpamFilter, &Connect::btnSpamFilter_Click_, &Connect::btnSpamFilter_Click,
     {kCleanFolder, kEmptyJunk}, kCleanFolder, "Clean Folder", 721},
    {&Connect::btnBanEMail, &Connect::btnBanEMail_Click_, &Connect::btnBanEMail_Click,
     {"Ban Sender", ""}, "Ban Sender", "Add sender to ban list", 323},
    {&Connect::btnAllowEMail, &Connect::btnAllowEMail_Click_, &Connect::btnAllowEMail_Click,
     {"Allow Sender", ""}, "Allow Sender", "Add sender to allow list", 322},
    {&Connect::btnSettings, &Connect::btnSettings_Click_, &Connect::btnSettings_Click,
     {"Settings", ""}, "Settings", "View/Modify Settings", 548},
};
// clang-format on

void Connect::BindButton(const ToolbarButton& button, host::Ref<host::CommandBarControl> control) {
  // The control is stored in its member before the handler is subscribed, because the handlers and
  // NewExplorer_FolderSwitch reach the buttons through those members. The lambda copies the click
  // pointer, so it holds no reference to the table row.
  this->*button.member = control;
  auto click = button.click;
  this->*button.click_subscription = control->Click().Subscribe(
      [this, click](host::Ref<host::CommandBarControl> ctrl, bool& cancel_default) {
        (this->*click)(ctrl, cancel_default);
      });
}

// Reuses the bar and buttons that are already there and creates only what is absent, so running it
// at each start adds no duplicates. It must run before the explorer's events are handled, since
// those handlers use oCommandBar and the button members without testing them.
void Connect::SetUpToolbar(host::Ref<host::CommandBars> bars) {
  bool found = false;
  for (int32_t i = 1, count = bars->Count(); i <= count; ++i) {
    if (bars->Item(i)->Name() == kCommandBarName) found = true;
  }
  if (found) {
    oCommandBar = bars->Item(kCommandBarName);
    oCommandBar->SetVisible(true);
  } else {
    oCommandBar = bars->Add(kCommandBarName);
    // The position is set for a new bar alone; an existing one is made visible and stays where it
    // was.
    oCommandBar->SetPosition(host::kBarTop);
  }

  for (const ToolbarButton& button : kButtons) {
    host::Ref<host::CommandBarControls> controls = oCommandBar->Controls();
    host::Ref<host::CommandBarControl> bound;
    for (int32_t i = 1, count = controls->Count(); i <= count; ++i) {
      host::Ref<host::CommandBarControl> control = controls->Item(i);
      std::string caption = control->Caption();
      // An empty second caption is skipped rather than compared; otherwise "Ban Sender", whose
      // second entry is "", would also claim a control with a blank caption.
      if (caption != button.looked_for[0] &&
          (button.looked_for[1].empty() || caption != button.looked_for[1])) {
        continue;
      }
      control->SetVisible(true);
      // The first button may have been left reading kEmptyJunk, which is why that text is among
      // its captions. It goes back to kCleanFolder until a folder switch decides anew.
      if (button.member == &Connect::btnSpamFilter) control->SetCaption(kCleanFolder);
      // With several matches the last one is kept.
      bound = control;
    }
    // Face, style, tag and action are set on a new button only; a button that was found keeps its
    // own.
    if (bound.IsNothing()) {
      bound = controls->Add(host::kControlButton, /*temporary=*/false);
      bound->SetCaption(button.caption);
      bound->SetStyle(host::kButtonIconAndCaption);
      bound->SetFaceId(button.face_id);
      bound->SetTag(button.tag);
      bound->SetOnAction(host::OnActionFor(std::string(kConnectProgId)));
      bound->SetVisible(true);
    }
    // Binding waits until the inner loop is over, so a button gets one click subscription even
    // when several controls matched.
    BindButton(button, bound);
  }
  oCommandBar->SetVisible(true);
}

void Connect::NewExplorer_FolderSwitch() {
  host::Ref<host::MAPIFolder> folder = NewExplorer->CurrentFolder();
  s_.CurrentFolderName = folder->Name();
  s_.CurrentFolderID = folder->EntryID();
  // Folders are compared by EntryID, not by name, so another folder with the junk folder's name is
  // not taken for it.
  if (folder->EntryID() != s_.JunkMailFolder->EntryID()) {
    // The caption is more than a label: btnSpamFilter_Click reads it back to choose between
    // filtering and emptying, so it has to follow the current folder.
    btnSpamFilter->SetCaption(kCleanFolder);
    bool holds_mail = folder->DefaultItemType() == host::kMailItemType;
    btnSpamFilter->SetEnabled(holds_mail);
    btnBanEMail->SetEnabled(holds_mail);
    btnAllowEMail->SetEnabled(holds_mail);
  } else {
    btnSpamFilter->SetCaption(kEmptyJunk);
    btnSpamFilter->SetEnabled(true);
    btnBanEMail->SetEnabled(true);
    btnAllowEMail->SetEnabled(true);
  }
}

void Connect::NewExplorer_Close() {
  oCommandBar->SetVisible(false);
  // Both subscriptions are dropped before the explorer they listen to is released.
  NewExplorer_FolderSwitch_.Reset();
  NewExplorer_Close_.Reset();
  NewExplorer.Release();
}

void Connect::btnSpamFilter_Click(host::Ref<host::CommandBarControl> /*ctrl*/,
                                  bool& /*cancel_default*/) {
  Steps steps(ReportAndContinue(s_.env.ui, "btnFilterClick"));
  steps(1, [&] {
    EnsureOlApp();
    s_.GblOutlook = s_.OlApp;
  });
  steps(2, [&] {
    // An empty folder ends the run here, before any question or progress window appears.
    if (oHostApp->ActiveExplorer()->CurrentFolder()->Items()->Count() == 0) steps.End();
  });
  std::string mode;
  steps(3, [&] { mode = btnSpamFilter->Caption(); });
  // The branch below depends on mode, which is meaningful only if step 3 was reached, so an ended
  // run leaves first.
  if (steps.ended()) return;
  if (mode == kCleanFolder) {
    steps(41, [&] { AddFolder(); });
    steps(42, [&] {
      frmProgress progress(s_);
      progress.set_process(std::string(kFilteringOutSpam));
      s_.env.ui.ShowModal(progress);
    });
  } else {
    steps(51, [&] {
      // Any answer but Yes ends the run. Nothing tests ended() between this step and the next, so
      // the deletion in step 52 is held back only by Steps itself.
      if (s_.env.ui.MsgBox("Are You Sure?", MsgBoxButtons::kYesNo, "Warning") !=
          MsgBoxResult::kYes) {
        steps.End();
      }
    });
    steps(52, [&] {
      frmProgress progress(s_);
      progress.set_process(std::string(kDeletingJunkMail));
      s_.env.ui.ShowModal(progress);
    });
  }
}

}  // namespace qz
