/*
 * Builds the Settings dialog as six pages under one tab strip, fills it from the stored settings,
 * the list and filter files and the host's folders, and turns clicks into changes of the controls.
 * BuildControls has to run before Form_Load, because it sets the control pointers that loading and
 * the click handlers use. Form_Load works in numbered steps that fail one by one, so a bad file
 * leaves the rest filled. Files not shown in full are noted in unread_files_, since saving from
 * incomplete controls would lose entries. The handlers here change controls and members such as
 * SelectedInboxName but write no file.
 */
#include "ui/settings/frm_settings.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/failure.h"
#include "platform/number.h"
#include "platform/steps.h"
#include "platform/text.h"
#include "store/categories.h"
#include "store/data_files.h"
#include "store/settings_keys.h"
#include "ui/importexport/settings_buttons.h"
#include "ui/settings/sender_list_editor.h"
#include "ui/settings/settings_fields.h"

namespace qz {
namespace {

// The dialog's own operation name in loading failures:
// "There was a Settings Error: ...".
constexpr std::string_view kLoadOperation = "Settings";

// BuildGeneralPage shows the bare prefix until ShowJunkFolder replaces the caption with prefix and
// folder name, so both texts start alike.
constexpr std::string_view kJunkNamePrefix = "Current Folder Name: ";
constexpr std::string_view kJunkIdPrefix = "Current Folder ID: ";
// The ID label shows at most the last 32 characters of an entry id.
constexpr size_t kShownIdChars = 32;

// Geometry in pixels. Pages are frames relative to the form; their controls
// are relative to their page.
// The tab strip is wide enough for its six captions side by side.
constexpr int kFormWidth = 580;
// The strip ends at 8 + 380 = 388, the Ok and Cancel buttons run from 396 to 424, and 12 pixels
// remain below them.
constexpr int kFormHeight = 436;
constexpr ui::Rect kTabStripRect{8, 8, 564, 380};
// Lies inside the tab strip: the right edge is 16 + 548 = 564 against the strip's 572, and the top
// of 36 leaves room for the tab captions.
constexpr ui::Rect kPageRect{16, 36, 548, 344};
constexpr int kRowHeight = 22;

}  // namespace

// Gives the text that Form_Load puts into Label36 in place of its bare "Version:".
std::string VersionText() {
  return "Version: " + Decimal(QZ_VERSION_MAJOR) + "." + Decimal(QZ_VERSION_MINOR) + "." +
         Decimal(QZ_VERSION_PATCH);
}

// Sets only the caption and size. The control pointers get their values in BuildControls, so
// nothing here may touch a control.
frmSettings::frmSettings(AddinState& s) : ui::Form("frmSettings"), s_(s) {
  caption = kDialogTitle;
  width = kFormWidth;
  height = kFormHeight;
}

// A dialog that is already open, modal or modeless, is left as it is, so a second request cannot
// show the same form object twice.
void frmSettings::ShowModal() {
  if (IsOpen()) return;
  s_.env.ui.ShowModal(*this);
}

void frmSettings::ShowModeless() {
  if (IsOpen()) return;
  s_.env.ui.ShowModeless(*this);
}

// Pairs each slider with its settings key. The array copies the current pointers, so it is of use
// only after BuildFilterSettingsPage has set them.
std::array<frmSettings::Bound<ui::Slider>, 7> frmSettings::WeightSliders() const {
  return {{{sldrGeneral, keys::kGeneral},
           {sldrCasino, keys::kCasino},
           {sldrAdult, keys::kAdult},
           {sldrMoney, keys::kMoney},
           {sldrFree, keys::kFree},
           {sldrDebt, keys::kDebt},
           {sldrPersonal, keys::kPersonal}}};
}

// Check4 is included although it stays hidden, so its setting is loaded like the other five and
// the box holds the stored value.
std::array<frmSettings::Bound<ui::CheckBox>, 6> frmSettings::OptionBoxes() const {
  return {{{Check1, keys::kMarkUnread},
           {Check2, keys::kMoveToDeletedItems},
           {Check3, keys::kShowDialog},
           {Check4, keys::kScanOnOpen},
           {Check5, keys::kMoveBanned},
           {Check6, keys::kMoveAllowed}}};
}

// ---------------------------------------------------------------------------
// Controls

void frmSettings::BuildControls() {
  TabStrip1 = &Add<ui::TabStrip>("TabStrip1", kTabStripRect);
  // TabStrip1_Click picks the page by comparing these captions, so a caption changed here must be
  // changed there too, or its tab shows an empty strip.
  for (const char* tab :
       {"General", "Filter Settings", "Custom Filters", "Banned", "Allowed", "Help"}) {
    TabStrip1->AddTab(tab);
  }
  TabStrip1->on_click = [this] { TabStrip1_Click(); };

  // At design time the pages lie side by side below each other's tab;
  // loading lays them over Frame3's rectangle.
  auto page = [this](const char* name, int index) {
    ui::Rect r = kPageRect;
    // Tops run from 36 for index 0 to 56 for index 5. Form_Load later gives every page Frame3's
    // place, top 40, whose bottom of 384 still fits the strip.
    r.top += index * 4;
    auto& frame = Add<ui::Frame>(name, r);
    frame.border = false;
    return &frame;
  };
  // Each frame must exist before its page is built, because the builder passes it as the parent of
  // the controls it adds.
  Frame6 = page("Frame6", 0);
  BuildGeneralPage();
  Frame3 = page("Frame3", 1);
  BuildFilterSettingsPage();
  Frame7 = page("Frame7", 2);
  BuildCustomFiltersPage();
  Frame4 = page("Frame4", 3);
  BuildBannedPage();
  Frame5 = page("Frame5", 4);
  BuildAllowedPage();
  Frame16 = page("Frame16", 5);
  BuildHelpPage();

  Command1 = &Add<ui::Button>("Command1", {412, 396, 76, 28});
  Command1->set_caption("Ok");
  Command1->on_click = [this] { Command1_Click(); };
  Command2 = &Add<ui::Button>("Command2", {496, 396, 76, 28});
  Command2->set_caption("Cancel");
  Command2->on_click = [this] { Command2_Click(); };
}

void frmSettings::BuildGeneralPage() {
  auto label = [this](const char* name, std::string_view text, ui::Rect r) {
    auto& l = Add<ui::Label>(name, r, Frame6);
    l.set_caption(text);
    return &l;
  };
  Label25 = label("Label25", "Junk Mail Options", {8, 4, 300, 16});
  // Check4 lies on the page but is never shown.
  ui::CheckBox** const boxes[] = {&Check1, &Check2, &Check3, &Check4, &Check5, &Check6};
  int top = 24;
  // Box, caption and name are matched by position alone: entry i of `boxes` takes
  // kOptionFields[i], so both tables must keep the order Check1 to Check6.
  for (size_t i = 0; i < std::size(boxes); ++i) {
    auto& box = Add<ui::CheckBox>("Check" + Decimal(static_cast<int64_t>(i + 1)),
                                  {16, top, 520, 20}, Frame6);
    box.set_caption(settings::kOptionFields[i].caption);
    *boxes[i] = &box;
    // The hidden box takes no row, so Check5 moves up to the place right below Check3, at 24 + 3 *
    // 22 = 90.
    if (boxes[i] == &Check4) {
      box.set_visible(false);
    } else {
      top += kRowHeight;
    }
  }
  // After five visible rows `top` is 24 + 5 * 22 = 134, so Check4 is parked below the last row,
  // where it cannot cover a box in use.
  Check4->set_geometry({16, top, 520, 20});

  // The ID label is wide enough for its prefix and 32 characters.
  Label40 = label("Label40", "Select Junk Mail Folder", {8, 150, 300, 16});
  Label41 = label("Label41", kJunkNamePrefix, {16, 172, 520, 16});
  Label42 = label("Label42", kJunkIdPrefix, {16, 192, 520, 16});
  Command15 = &Add<ui::Button>("Command15", {16, 214, 150, 28}, Frame6);
  Command15->set_caption("Use Current Folder");
  Command15->on_click = [this] { Command15_Click(); };

  Label38 = label("Label38", "Select Default Inbox", {8, 256, 300, 16});
  Label39 = label("Label39", "List of Inboxes", {16, 278, 96, 16});
  lstFolders = &Add<ui::ListBox>("lstFolders", {116, 276, 424, 64}, Frame6);
  lstFolders->on_click = [this] { lstFolders_Click(); };
}

void frmSettings::BuildFilterSettingsPage() {
  auto label = [this](std::string name, std::string_view text, ui::Rect r) {
    Add<ui::Label>(std::move(name), r, Frame3).set_caption(text);
  };
  label("lblCategoryRatings", "Category Ratings", {8, 4, 300, 16});
  label("lblRatingsNote",
        "Giving a higher value to a category will allow fewer E-Mails containing that "
        "content into your inbox",
        {8, 22, 532, 32});
  ui::Slider** const sliders[] = {&sldrGeneral, &sldrCasino, &sldrAdult,   &sldrMoney,
                                  &sldrFree,    &sldrDebt,   &sldrPersonal};
  int top = 60;
  // The slider pointer comes from `sliders` and its caption and name from kWeightFields, matched
  // by index. If the orders differed, a slider would stand beside one category's caption while
  // WeightSliders loaded another's weight into it.
  for (size_t i = 0; i < std::size(sliders); ++i) {
    const settings::Field& field = settings::kWeightFields[i];
    const std::string suffix(field.key);  // "General", ...
    label("lbl" + suffix, field.caption, {8, top, 140, 16});
    label("lblMin" + suffix, "Minimum", {152, top, 60, 16});
    // Starting 4 pixels higher centres the slider on its labels: in the first row the labels span
    // 60 to 76 and the slider 56 to 80, both around 68.
    auto& slider = Add<ui::Slider>("sldr" + suffix, {216, top - 4, 240, 24}, Frame3);
    // The range is set here, before Form_Load gives the slider its stored weight.
    slider.min = settings::kMinWeight;
    slider.max = settings::kMaxWeight;
    *sliders[i] = &slider;
    label("lblMax" + suffix, "Maximum", {460, top, 80, 16});
    // Seven rows start at 60, 96 and so on up to 276, so the last slider ends at 296, inside the
    // page height of 344.
    top += 36;
  }
}

void frmSettings::BuildCustomFiltersPage() {
  auto label = [this](const char* name, std::string_view text, ui::Rect r) {
    Add<ui::Label>(name, r, Frame7).set_caption(text);
  };
  auto button = [this](const char* name, std::string_view text, ui::Rect r) {
    auto& b = Add<ui::Button>(name, r, Frame7);
    b.set_caption(text);
    return &b;
  };
  TreeView1 = &Add<ui::TreeView>("TreeView1", {8, 8, 240, 290}, Frame7);
  TreeView1->on_node_click = [this](ui::TreeNode& node) { TreeView1_NodeClick(node); };
  label("lblFilterNote", "(Note: You may view a filter by clicking on it)", {8, 302, 240, 36});

  label("lblFilterText", "Filter Text", {260, 8, 280, 16});
  txtFilterText = &Add<ui::TextBox>("txtFilterText", {260, 26, 280, 22}, Frame7);
  txtFilterText->max_length = 45;

  label("lblFilterCategory", "Filter Category", {260, 56, 280, 16});
  Combo1 = &Add<ui::ComboBox>("Combo1", {260, 74, 280, 22}, Frame7);
  // The list keeps the order of kCategoryNames, because TreeView1_NodeClick uses a name's position
  // in that table as the index to select here.
  for (std::string_view name : kCategoryNames) Combo1->AddItem(name);

  label("lblFilterWeight", "Weight (A higher value will filter more e-mail containing filter text)",
        {260, 104, 280, 32});
  Combo2 = &Add<ui::ComboBox>("Combo2", {260, 138, 80, 22}, Frame7);
  // Weight n has to stay at index n - 1: TreeView1_NodeClick turns "Weight: 2" into index 1.
  for (std::string_view weight : {"1", "2", "3"}) Combo2->AddItem(weight);

  Command10 = button("Command10", "Add", {260, 174, 88, 28});
  Command10->on_click = [this] { Command10_Click(); };
  Command11 = button("Command11", "Modify", {356, 174, 88, 28});
  Command11->on_click = [this] { Command11_Click(); };
  Command12 = button("Command12", "Remove", {452, 174, 88, 28});
  Command12->on_click = [this] { Command12_Click(); };
  Command16 = button("Command16", "Import / Export", {260, 212, 280, 28});
  Command16->on_click = [this] { Command16_Click(); };
}

void frmSettings::BuildBannedPage() {
  lstBanned = &Add<ui::ListBox>("lstBanned", {8, 8, 300, 330}, Frame4);
  lstBanned->on_click = [this] { lstBanned_Click(); };
  Add<ui::Label>("lblBannedAddress", {320, 8, 220, 16}, Frame4).set_caption("E-Mail Address");
  txtBanned = &Add<ui::TextBox>("txtBanned", {320, 26, 220, 22}, Frame4);
  auto button = [this](const char* name, std::string_view text, int top) {
    auto& b = Add<ui::Button>(name, {320, top, 220, 28}, Frame4);
    b.set_caption(text);
    return &b;
  };
  Command3 = button("Command3", "Add", 60);
  Command3->on_click = [this] { Command3_Click(); };
  Command4 = button("Command4", "Modify", 94);
  Command4->on_click = [this] { Command4_Click(); };
  Command6 = button("Command6", "Remove", 128);
  Command6->on_click = [this] { Command6_Click(); };
  Command13 = button("Command13", "Import / Export", 180);
  Command13->on_click = [this] { Command13_Click(); };
}

// Mirrors BuildBannedPage with the same coordinates, so the two pages look alike when the user
// switches tabs. A layout change usually belongs in both.
void frmSettings::BuildAllowedPage() {
  lstAllowed = &Add<ui::ListBox>("lstAllowed", {8, 8, 300, 330}, Frame5);
  lstAllowed->on_click = [this] { lstAllowed_Click(); };
  Add<ui::Label>("lblAllowedAddress", {320, 8, 220, 16}, Frame5).set_caption("E-Mail Address");
  txtAllowed = &Add<ui::TextBox>("txtAllowed", {320, 26, 220, 22}, Frame5);
  auto button = [this](const char* name, std::string_view text, int top) {
    auto& b = Add<ui::Button>(name, {320, top, 220, 28}, Frame5);
    b.set_caption(text);
    return &b;
  };
  Command5 = button("Command5", "Add", 60);
  Command5->on_click = [this] { Command5_Click(); };
  Command7 = button("Command7", "Modify", 94);
  Command7->on_click = [this] { Command7_Click(); };
  Command8 = button("Command8", "Remove", 128);
  Command8->on_click = [this] { Command8_Click(); };
  Command14 = button("Command14", "Import / Export", 180);
  Command14->on_click = [this] { Command14_Click(); };
}

// The two topic labels act as links through their click handlers, while Label34 and Label36 only
// show text.
void frmSettings::BuildHelpPage() {
  auto label = [this](const char* name, std::string_view text, ui::Rect r) {
    auto& l = Add<ui::Label>(name, r, Frame16);
    l.set_caption(text);
    return &l;
  };
  Label34 = label("Label34",
                  "Click on one of the below categories of help (Note: You must be connected to "
                  "the internet)",
                  {8, 8, 532, 32});
  Label31 = label("Label31", "- Technical Support", {24, 52, 300, 18});
  Label31->on_click = [this] { Label31_Click(); };
  Label32 = label("Label32", "- Frequently Asked Questions", {24, 76, 300, 18});
  Label32->on_click = [this] { Label32_Click(); };
  Label36 = label("Label36", "Version:", {8, 320, 300, 16});
}

// ---------------------------------------------------------------------------
// Loading

void frmSettings::Form_Load() {
  // Stays set until the last step, also while LoadFilterTree yields to the message loop and other
  // events can run.
  loading_ = true;
  unread_files_.clear();
  // The selected node may belong to the tree that LoadFilterTree clears, so the selection is
  // dropped before any step runs.
  SelectedFilterNode = nullptr;
  FilterSelected = false;
  // A failed step is reported and the next one still runs. Later steps therefore may not assume
  // that earlier ones succeeded.
  Steps steps(ReportAndContinue(s_.env.ui, std::string(kLoadOperation)));
  // Lines are the step numbers below; a step with parts numbers them
  // 10 * step + part.
  steps(1, [&] { JunkFolderChanged = false; });
  steps(2, [&] { ShowJunkFolder(s_.JunkMailName, s_.JunkMailID); });
  steps(3, [&] { Label36->set_caption(VersionText()); });
  // Puts all pages in one place, so from here on visibility alone decides which page is seen. Step
  // 13 leaves just the selected one showing.
  steps(4, [&] {
    for (ui::Frame* frame : {Frame4, Frame5, Frame16, Frame6, Frame7}) {
      frame->set_geometry(Frame3->geometry());
    }
  });
  // Gives both boxes a first choice, so a filter added before the user picks anything still gets a
  // category and a weight.
  steps(5, [&] {
    Combo1->set_list_index(0);
    Combo2->set_list_index(0);
  });
  // Each slider is a step of its own, numbered 61 to 67, so an unreadable weight leaves the other
  // six loaded and the report tells which one failed.
  int part = 0;
  for (const auto& [slider, key] : WeightSliders()) {
    steps(60 + ++part, [&] {
      // The verdict weighs with the same value (GetWeight), so what the
      // slider shows is what counts.
      slider->set_value(GetWeight(s_.env.settings, key));
    });
  }
  part = 0;
  for (const auto& [box, key] : OptionBoxes()) {
    // The boxes are steps 71 to 76, in the order of OptionBoxes.
    steps(70 + ++part, [&] { box->set_value(ToInt32(GetQzFlag(s_.env.settings, key))); });
  }
  steps(8, [&] { LoadSenderList(*lstBanned, kDialogBanFileName); });
  steps(9, [&] { LoadSenderList(*lstAllowed, kDialogAllowFileName); });
  // Must follow the loading of both lists. It also covers a load that failed before its first
  // entry, because the steps go on; the box then shows the placeholder rather than nothing.
  steps(101, [&] {
    if (lstBanned->ListCount() == 0) lstBanned->AddItem(kNoAddresses);
  });
  steps(102, [&] {
    if (lstAllowed->ListCount() == 0) lstAllowed->AddItem(kNoAddresses);
  });
  // Has to come before LoadInboxList, which selects the folder whose name equals
  // SelectedInboxName.
  steps(111, [&] { SelectedInboxName = GetQzSetting(s_.env.settings, keys::kDefaultFolderName); });
  // Not wrapped in a step, because it runs its own steps. The number 112 marks it as the second
  // part of step 11.
  LoadInboxList(112);
  steps(12, [&] { LoadFilterTree(); });
  steps(13, [&] { TabStrip1_Click(); });
  loading_ = false;
}

void frmSettings::ShowJunkFolder(std::string_view name, std::string_view entry_id) {
  Label41->set_caption(std::string(kJunkNamePrefix) + std::string(name));
  // An id of 48 characters shows only characters 17 to 48; a shorter one than the limit is shown
  // whole. The full id stays with the caller.
  Label42->set_caption(std::string(kJunkIdPrefix) + RightChars(entry_id, kShownIdChars));
}

void frmSettings::LoadSenderList(ui::ListBox& list, std::string_view file_name) {
  // Entries read before a failure stay in the list, so a short file loses
  // nothing when it is saved again.
  try {
    ListFileReader file(DataFilePath(s_.DataFolder, file_name), CountLineForm::kWholeLine);
    // A count of zero adds nothing here, and the placeholder is left to Form_Load.
    for (int i = 0; i < file.count(); ++i) list.AddItem(file.ReadEntry());
    // Entries the count leaves out are not shown, so saving would drop them.
    if (file.LinesBeyondCount()) unread_files_.emplace(file_name);
  } catch (const Failure&) {
    // The mark is set before the failure goes on to Form_Load's step, which reports it, so the
    // file is known as incomplete when the dialog saves.
    unread_files_.emplace(file_name);
    throw;
  }
}

void frmSettings::LoadInboxList(int line) {
  // One step per folder, so a folder the host cannot name hides no other.
  Steps steps(ReportAndContinue(s_.env.ui, std::string(kLoadOperation)));
  host::Ref<host::Folders> folders;
  // Stays 0 when the folders cannot be fetched or counted, so the loop below does nothing and
  // `folders` is not used.
  int32_t count = 0;
  steps(line, [&] {
    folders = s_.GblOutlook->Session()->Folders();
    count = folders->Count();
  });
  // The host numbers its folders from 1, while the list box counts from 0.
  for (int32_t i = 1; i <= count; ++i) {
    steps(line, [&] {
      const std::string name = folders->Item(i)->Name();
      lstFolders->AddItem(name);
      // The new entry is the last one, so with four entries its index is 3. Names are compared
      // exactly; if several folders share the name, the last is selected, and with no match
      // SelectedInboxName keeps the stored name.
      if (name == SelectedInboxName) lstFolders->set_list_index(lstFolders->ListCount() - 1);
    });
  }
}

// ---------------------------------------------------------------------------
// Tabs, Help and Cancel

void frmSettings::HideAllControls() {
  SetBannedSenders(false);
  SetCustomSettings(false);
  SetGeneralSettings(false);
  SetAllowedSenders(false);
  SetFilterSettings(false);
  SetHelp(false);
}

// Each of these six setters switches a whole frame, and the controls on it appear and vanish with
// their parent. The frame numbers do not follow the order of the tabs.
void frmSettings::SetGeneralSettings(bool Visible) { Frame6->set_visible(Visible); }
void frmSettings::SetFilterSettings(bool Visible) { Frame3->set_visible(Visible); }
void frmSettings::SetCustomSettings(bool Visible) { Frame7->set_visible(Visible); }
void frmSettings::SetBannedSenders(bool Visible) { Frame4->set_visible(Visible); }
void frmSettings::SetAllowedSenders(bool Visible) { Frame5->set_visible(Visible); }
void frmSettings::SetHelp(bool Visible) { Frame16->set_visible(Visible); }

void frmSettings::TabStrip1_Click() {
  // Hiding everything first means the old page need not be known. A caption that matches none of
  // the tests below leaves all pages hidden.
  HideAllControls();
  const std::string& tab = TabStrip1->SelectedCaption();
  if (tab == "General") SetGeneralSettings(true);
  if (tab == "Custom Filters") SetCustomSettings(true);
  if (tab == "Filter Settings") SetFilterSettings(true);
  if (tab == "Banned") SetBannedSenders(true);
  if (tab == "Allowed") SetAllowedSenders(true);
  if (tab == "Help") SetHelp(true);
}

// Joins the help base from the settings and a page name. The scheme test is exact, so a missing
// value, or one whose scheme is in capitals, gives way to the default base.
std::string frmSettings::HelpAddress(std::string_view page) const {
  std::string base(TrimBlanks(GetQzSetting(s_.env.settings, kHelpBaseAddressKey)));
  // Only a web address is handed to the desktop's opener.
  if (!base.starts_with("https://") && !base.starts_with("http://")) {
    base = s_.env.default_help_base;
  }
  // Adds a slash only where one is missing, so base and page never run together. An empty base
  // stays empty, and the result is then the page name alone.
  if (!base.empty() && !base.ends_with('/')) base += '/';
  return base + std::string(page);
}

void frmSettings::Label31_Click() { s_.env.shell.Open(HelpAddress("support.html#support")); }

void frmSettings::Label32_Click() { s_.env.shell.Open(HelpAddress("support.html#faq")); }

// Closes the dialog without writing anything, so edits held in the controls are not saved.
void frmSettings::Command2_Click() { Unload(); }

// ---------------------------------------------------------------------------
// General page

void frmSettings::Command15_Click() {
  const std::string& name = s_.CurrentFolderName;
  // Blanks and letter case are ignored, so " Inbox " is refused as well. Only the name is
  // compared, so a folder of that name is refused whichever store it is in.
  if (TrimBlanks(UpperCase(name)) == "INBOX") {
    s_.env.ui.MsgBox("You cannot select folder '" + name + "' as your destination",
                     MsgBoxButtons::kOkOnly, kDialogTitle);
    return;
  }
  // Records that a folder was chosen and updates the labels; s_.JunkMailName and s_.JunkMailID
  // keep their old values here.
  JunkFolderChanged = true;
  ShowJunkFolder(name, s_.CurrentFolderID);
}

void frmSettings::lstFolders_Click() {
  const int selected = lstFolders->list_index();
  // A click that leaves nothing selected gives a negative index, and the earlier choice then
  // stands.
  if (selected >= 0) SelectedInboxName = lstFolders->List(selected);
}

// ---------------------------------------------------------------------------
// Banned and Allowed pages

void frmSettings::Command3_Click() { settings::AddSender(s_.env.ui, *lstBanned, *txtBanned); }
void frmSettings::Command4_Click() { settings::ModifySender(s_.env.ui, *lstBanned, *txtBanned); }
void frmSettings::Command6_Click() { settings::RemoveSender(*lstBanned); }
void frmSettings::lstBanned_Click() { settings::SenderListClick(*lstBanned, *txtBanned); }

// The Allowed page uses the same editor functions as the Banned page with its own box and text
// field. The button numbers interleave: 3, 4 and 6 are Add, Modify and Remove for Banned, and 5, 7
// and 8 for Allowed.
void frmSettings::Command5_Click() { settings::AddSender(s_.env.ui, *lstAllowed, *txtAllowed); }
void frmSettings::Command7_Click() { settings::ModifySender(s_.env.ui, *lstAllowed, *txtAllowed); }
void frmSettings::Command8_Click() { settings::RemoveSender(*lstAllowed); }
void frmSettings::lstAllowed_Click() { settings::SenderListClick(*lstAllowed, *txtAllowed); }

// ---------------------------------------------------------------------------
// Import / Export buttons: the import/export operations work on the page's
// list box or on the filter tree (ui/importexport/settings_buttons.h).

void frmSettings::Command13_Click() { ImportExportSenderList(s_, *lstBanned); }
void frmSettings::Command14_Click() { ImportExportSenderList(s_, *lstAllowed); }
// Imported groups can take keys that FilterKeyCounter has yet to reach. Command10_Click copes by
// jumping 10 numbers ahead on each clash until a key is free.
void frmSettings::Command16_Click() { ImportExportCustomFilters(s_, *TreeView1); }

}  // namespace qz
