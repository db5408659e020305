#ifndef QUENZIL_TESTS_ENGINE_SCAN_FIXTURE_H_
#define QUENZIL_TESTS_ENGINE_SCAN_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frm_progress.h"
#include "store/phrase_table.h"
#include "store/state.h"
#include "support/data_folder.h"
#include "support/environment.h"

// The progress window's runs over the standard mailbox (with its "Junk
// Mail" folder), without the add-in around them: the state start-up would
// have set is set here.
namespace qz::test {

using host::memory::Op;

class ScanFixture : public ::testing::Test, public TestEnvironment {
 protected:
  ScanFixture() : TestEnvironment({.junk_mail_folder = true}), s(services) {
    s.GblOutlook = host.application();
    s.DataFolder = data.folder();
    s.JunkMailFolder = junk_mail;
    SetPhraseTable(s, {{std::string(kJunkPhrase), 3.0f, 8}});
  }

  // Shows the progress window for `process` as the toolbar command does and
  // returns once it has closed; its controls stay readable in `form`.
  void Run(std::string_view process) {
    form.set_process(std::string(process));
    ui.ShowModal(form);
  }

  std::string Progress() const { return form.lblProgress->caption(); }

  // Delivers one message per subject: those containing the junk phrase in
  // their body are junk.
  void Fill(const Ref<MemoryFolder>& folder, const std::vector<std::string>& subjects,
            const std::vector<int>& junk_positions) {
    for (size_t i = 0; i < subjects.size(); ++i) {
      bool junk = false;
      for (int p : junk_positions) junk = junk || p == static_cast<int>(i) + 1;
      folder->Deliver({.subject = subjects[i],
                       .body = junk ? "Buy cheap pills" : "See you at noon",
                       .sender_address = "someone@example.com"});
    }
  }

  static std::vector<std::string> Subjects(const Ref<MemoryFolder>& folder) {
    std::vector<std::string> out;
    for (const Ref<MemoryItem>& item : folder->items()) out.push_back(item->message().subject);
    return out;
  }
  static std::vector<std::string> Numbered(int n, const std::string& prefix = "m") {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
  }

  TestDataFolder data;
  AddinState s;
  frmProgress form{s};
};

}  // namespace qz::test

#endif  // QUENZIL_TESTS_ENGINE_SCAN_FIXTURE_H_
