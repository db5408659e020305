#ifndef QUENZIL_TESTS_UI_IMPORTEXPORT_IMPORT_EXPORT_FIXTURE_H_
#define QUENZIL_TESTS_UI_IMPORTEXPORT_IMPORT_EXPORT_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "store/state.h"
#include "support/environment.h"
#include "support/temp_folder.h"
#include "ui/importexport/frm_import_export.h"

namespace qz::test {

// The standard mailbox with the scripted Ui and the test loop, an add-in
// state bound to them, and a temporary folder for the files moved in and
// out.
class ImportExportTest : public ::testing::Test {
 protected:
  ImportExportTest();

  // Runs `script` as the user the next time frmImportExport is shown.
  void OnDialog(std::function<void(frmImportExport&)> script);
  // The user picks import from a file (typing `path`) or from the address
  // book, or export to `path`, with the duplicate option `duplicates`
  // (Option1, Option2 or Option3 of the dialog; null keeps "Skip
  // Duplicates"), and presses Ok.
  void ChooseImportFile(const std::string& path,
                        ui::OptionButton* frmImportExport::*duplicates = nullptr);
  void ChooseAddressBook();
  void ChooseExport(const std::string& path);

  // Files in the temporary folder: raw bytes in and out.
  std::string Path(const std::string& name) const { return tmp.File(name); }
  void WriteBytes(const std::string& name, const std::string& bytes) const;
  std::string ReadBytes(const std::string& name) const;
  bool Exists(const std::string& name) const;

  std::vector<std::string> Boxes() const { return env.ui.BoxTexts(); }

  TestEnvironment env;
  AddinState s;
  TempFolder tmp;
};

// Lines joined with CR LF after each, as every file the system writes.
std::string CrLf(const std::vector<std::string>& lines);

// A list box holding `items`.
void Fill(ui::ListBox& list, const std::vector<std::string>& items);

// Adds a filter group (keys n + "a"/"b"/"c") as the Settings dialog holds it.
void AddFilter(ui::TreeView& tree, int n, const std::string& text, const std::string& category,
               const std::string& weight);
// The keys and texts of the tree's nodes in collection order, "key=text".
std::vector<std::string> Nodes(const ui::TreeView& tree);

}  // namespace qz::test

#endif  // QUENZIL_TESTS_UI_IMPORTEXPORT_IMPORT_EXPORT_FIXTURE_H_
