#ifndef QUENZIL_UI_SETTINGS_FRM_SETTINGS_H_
#define QUENZIL_UI_SETTINGS_FRM_SETTINGS_H_

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/form.h"
#include "store/state.h"

namespace qz {

// The settings key of our own that holds the help site's base address
// (section "Settings"). The Help page opens this address followed by
// "support.html#support" or "support.html#faq". When the key is absent,
// empty, or not an http:// or https:// address, Services::default_help_base
// is used instead. A base without a trailing "/" gets one.
inline constexpr std::string_view kHelpBaseAddressKey = "HelpBaseAddress";

// The version the Help page shows: "Version: " + major.minor.revision of the
// project's version in the build ("Version: 1.5.358").
std::string VersionText();

// The Settings dialog: six pages behind a tab strip ("General", "Filter
// Settings", "Custom Filters", "Banned", "Allowed", "Help"), "Ok" and
// "Cancel".
//
// The add-in creates one object on first use and keeps it. Every opening
// (the Ui calls Load) rebuilds the controls and fills them from the settings
// store and the data files in AddinState::DataFolder; the pages edit only
// the controls; "Ok" asks for confirmation and then writes everything back,
// refreshes InboxStoreIndex, the junk folder and PhraseTable, and closes the
// dialog. "Cancel" and the close box write nothing.
//
// Loading reports each failing step as "There was a Settings Error: ..."
// (title "Quenzil") and goes on with the next one. A failing step of "Ok" is
// reported as "There was a SaveSettings Error: ..." with the step as "Line:";
// the remaining steps still run, and the dialog then stays open so the user
// sees what was not saved. A data file is either replaced whole or left as it
// was.
//
// Loading yields to the message loop once per custom filter, and saving
// yields while the phrase table is rebuilt, so host events can run inside
// both; a nested attempt to show the dialog again while it is open does
// nothing.
//
// Control pointers below are valid from Load until the next Load; they are
// null before the first one.
class frmSettings : public ui::Form {
 public:
  explicit frmSettings(AddinState& s);

  // Shows the dialog modally (the toolbar's Settings button) and returns
  // when it has closed, or modelessly (Connect::ShowForm) and returns at
  // once. Both do nothing while the dialog is already open.
  void ShowModal();
  void ShowModeless();
  bool IsOpen() const { return loading_ || loaded(); }

  // Dialog state that lives as long as the object (see the class comment).
  bool JunkFolderChanged = false;
  std::string SelectedInboxName;
  int32_t FilterKeyCounter = 0;
  ui::TreeNode* SelectedFilterNode = nullptr;
  bool FilterSelected = false;

  // Frame.
  ui::TabStrip* TabStrip1 = nullptr;
  ui::Frame* Frame6 = nullptr;     // General
  ui::Frame* Frame3 = nullptr;     // Filter Settings
  ui::Frame* Frame7 = nullptr;     // Custom Filters
  ui::Frame* Frame4 = nullptr;     // Banned
  ui::Frame* Frame5 = nullptr;     // Allowed
  ui::Frame* Frame16 = nullptr;    // Help
  ui::Button* Command1 = nullptr;  // Ok
  ui::Button* Command2 = nullptr;  // Cancel

  // General page.
  ui::Label* Label25 = nullptr;
  ui::CheckBox* Check1 = nullptr;
  ui::CheckBox* Check2 = nullptr;
  ui::CheckBox* Check3 = nullptr;
  ui::CheckBox* Check4 = nullptr;  // hidden
  ui::CheckBox* Check5 = nullptr;
  ui::CheckBox* Check6 = nullptr;
  ui::Label* Label40 = nullptr;
  ui::Label* Label41 = nullptr;
  ui::Label* Label42 = nullptr;
  ui::Button* Command15 = nullptr;  // Use Current Folder
  ui::Label* Label38 = nullptr;
  ui::Label* Label39 = nullptr;
  ui::ListBox* lstFolders = nullptr;

  // Filter Settings page.
  ui::Slider* sldrGeneral = nullptr;
  ui::Slider* sldrCasino = nullptr;
  ui::Slider* sldrAdult = nullptr;
  ui::Slider* sldrMoney = nullptr;
  ui::Slider* sldrFree = nullptr;
  ui::Slider* sldrDebt = nullptr;
  ui::Slider* sldrPersonal = nullptr;

  // Custom Filters page.
  ui::TreeView* TreeView1 = nullptr;
  ui::TextBox* txtFilterText = nullptr;
  ui::ComboBox* Combo1 = nullptr;   // category
  ui::ComboBox* Combo2 = nullptr;   // weight
  ui::Button* Command10 = nullptr;  // Add
  ui::Button* Command11 = nullptr;  // Modify
  ui::Button* Command12 = nullptr;  // Remove
  ui::Button* Command16 = nullptr;  // Import / Export

  // Banned page.
  ui::ListBox* lstBanned = nullptr;
  ui::TextBox* txtBanned = nullptr;
  ui::Button* Command3 = nullptr;   // Add
  ui::Button* Command4 = nullptr;   // Modify
  ui::Button* Command6 = nullptr;   // Remove
  ui::Button* Command13 = nullptr;  // Import / Export

  // Allowed page.
  ui::ListBox* lstAllowed = nullptr;
  ui::TextBox* txtAllowed = nullptr;
  ui::Button* Command5 = nullptr;   // Add
  ui::Button* Command7 = nullptr;   // Modify
  ui::Button* Command8 = nullptr;   // Remove
  ui::Button* Command14 = nullptr;  // Import / Export

  // Help page.
  ui::Label* Label34 = nullptr;
  ui::Label* Label31 = nullptr;  // Technical Support
  ui::Label* Label32 = nullptr;  // Frequently Asked Questions
  ui::Label* Label36 = nullptr;  // version

  // Page switching: each Set operation sets its page frame's visibility and
  // does nothing else; HideAllControls hides all six.
  void HideAllControls();
  void SetGeneralSettings(bool Visible);
  void SetFilterSettings(bool Visible);
  void SetCustomSettings(bool Visible);
  void SetBannedSenders(bool Visible);
  void SetAllowedSenders(bool Visible);
  void SetHelp(bool Visible);

  // Handlers, run by the controls' clicks.
  void TabStrip1_Click();
  void Command1_Click();  // Ok: confirm and save
  void Command2_Click();  // Cancel
  void Label31_Click();
  void Label32_Click();
  void Command15_Click();  // Use Current Folder
  void lstFolders_Click();
  void Command10_Click();  // filter Add
  void Command11_Click();  // filter Modify
  void Command12_Click();  // filter Remove
  void TreeView1_NodeClick(ui::TreeNode& Node);
  void Command3_Click();  // banned Add
  void Command4_Click();  // banned Modify
  void Command6_Click();  // banned Remove
  void lstBanned_Click();
  void Command5_Click();  // allowed Add
  void Command7_Click();  // allowed Modify
  void Command8_Click();  // allowed Remove
  void lstAllowed_Click();
  // "Import / Export": ImportExportSenderList on lstBanned (Command13) or
  // lstAllowed (Command14), ImportExportCustomFilters on TreeView1
  // (Command16); see ui/importexport/settings_buttons.h.
  void Command13_Click();
  void Command14_Click();
  void Command16_Click();

  // The help address for `page` ("support.html#faq"): the base address (see
  // kHelpBaseAddressKey) followed by `page`.
  std::string HelpAddress(std::string_view page) const;

 protected:
  void BuildControls() override;
  void Form_Load() override;

 private:
  // Each slider with its key in section "Weights", and each option box with
  // its key in section "Settings", in loading and saving order.
  template <typename T>
  struct Bound {
    T* control;
    std::string_view key;
  };
  std::array<Bound<ui::Slider>, 7> WeightSliders() const;
  std::array<Bound<ui::CheckBox>, 6> OptionBoxes() const;

  void BuildGeneralPage();
  void BuildFilterSettingsPage();
  void BuildCustomFiltersPage();
  void BuildBannedPage();
  void BuildAllowedPage();
  void BuildHelpPage();

  // Loading steps of their own.
  void LoadSenderList(ui::ListBox& list, std::string_view file_name);
  void LoadInboxList(int line);
  void LoadFilterTree();
  // Adds one filter's three nodes with the keys of number `id`. Fails with
  // err::kKeyNotUnique, adding nothing, when one of the keys is taken.
  void AddFilterGroup(int32_t id, std::string_view text, std::string_view category_text,
                      std::string_view weight_text);
  // The next filter number: FilterKeyCounter advanced by `step`;
  // err::kOverflow, leaving it as it was, past the 32-bit range.
  std::string NextFilterKey(int32_t step);

  // Saving steps of their own.
  void SaveJunkFolder();
  void SaveFilterTree();
  // A data file that failed to load may hold entries the dialog never saw
  // (a file it may not read, a count line out of range). Before saving
  // replaces such a file, its old content is kept beside it as
  // `file_name` + ".bak"; when that copy fails, so does the save of the file.
  void KeepUnreadFile(std::string_view file_name);

  // Shows a junk folder's name and the end of its entry id on the labels.
  void ShowJunkFolder(std::string_view name, std::string_view entry_id);

  AddinState& s_;
  // Data files whose loading failed at the last opening, by name.
  std::set<std::string, std::less<>> unread_files_;
  bool loading_ = false;
  bool saving_ = false;
};

}  // namespace qz

#endif  // QUENZIL_UI_SETTINGS_FRM_SETTINGS_H_
