/*
 * Gives the import and export tests their scripted user, their files and short ways to build and
 * read lists and trees. The Choose methods queue a script through OnDialog and return at once; it
 * runs when the code under test shows the dialog.
 */
#include "import_export_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qz::test {

// `env` is declared before `s`, so the services exist before the state is bound to them.
ImportExportTest::ImportExportTest() : s(env.services) { s.GblOutlook = env.host.application(); }

void ImportExportTest::OnDialog(std::function<void(frmImportExport&)> script) {
  // The form name is what makes the cast below valid.
  env.ui.OnShow("frmImportExport", [script = std::move(script)](ui::Form& form) {
    script(static_cast<frmImportExport&>(form));
  });
}

void ImportExportTest::ChooseImportFile(const std::string& path,
                                        ui::OptionButton* frmImportExport::*duplicates) {
  // Captures copies, because the script runs after this call has returned.
  OnDialog([path, duplicates](frmImportExport& d) {
    d.txtInFileName->Type(path);
    if (duplicates != nullptr) (d.*duplicates)->Select();
    d.Command2->Click();
  });
}

void ImportExportTest::ChooseAddressBook() {
  OnDialog([](frmImportExport& d) {
    d.Option4->Select();
    d.Command2->Click();
  });
}

void ImportExportTest::ChooseExport(const std::string& path) {
  OnDialog([path](frmImportExport& d) {
    d.TabStrip1->ClickTab(1);
    d.txtOutFileName->Type(path);
    d.Command2->Click();
  });
}

void ImportExportTest::WriteBytes(const std::string& name, const std::string& bytes) const {
  // The stream is a temporary and closes at the end of the statement, so the bytes can be read
  // straight after. Binary mode keeps line ends as given.
  std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string ImportExportTest::ReadBytes(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ImportExportTest::Exists(const std::string& name) const {
  return std::filesystem::exists(Path(name));
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  // The last line gets its end too: {"1", "a"} gives "1\r\na\r\n".
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

void Fill(ui::ListBox& list, const std::vector<std::string>& items) {
  for (const std::string& item : items) list.AddItem(item);
}

void AddFilter(ui::TreeView& tree, int n, const std::string& text, const std::string& category,
               const std::string& weight) {
  const std::string key = std::to_string(n);
  // With n = 2 this is "2a", the parent of "2b" and "2c".
  ui::TreeNode& filter = tree.Add(nullptr, key + "a", text);
  tree.Add(&filter, key + "b", "Category: " + category);
  tree.Add(&filter, key + "c", "Weight: " + weight);
}

std::vector<std::string> Nodes(const ui::TreeView& tree) {
  std::vector<std::string> nodes;
  for (const ui::TreeNode* node : tree.nodes()) nodes.push_back(node->key() + "=" + node->text());
  return nodes;
}

}  // namespace qz::test
