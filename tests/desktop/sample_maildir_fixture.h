#ifndef QUENZIL_TESTS_DESKTOP_SAMPLE_MAILDIR_FIXTURE_H_
#define QUENZIL_TESTS_DESKTOP_SAMPLE_MAILDIR_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/corrections_view.h"
#include "desktop/desktop_session.h"
#include "desktop/maildir_desktop_host.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "qt_app.h"
#include "support/data_folder.h"
#include "support/temp_folder.h"

// The window over real files: a copy of the shipped sample Maildir in a
// temporary folder, and the program's session over it with the filter
// loaded as the program loads it (AddFilterAddIn: the window's corrections
// too), its own settings, shell, command bar state and journal of moves.
namespace qz::desktop::testing {

class SampleMaildirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.File("Maildir");
    std::string error;
    ASSERT_TRUE(
        CopySampleMailbox(std::string(QZ_SOURCE_DIR) + "/data/sample-maildir", root_, error))
        << error;
  }
  void TearDown() override {
    CloseAllModals();
    session_.reset();
  }

  // Makes the session and starts it (the window shown, the add-in loaded);
  // the corrections view it made.
  CorrectionsView* StartSession() {
    host::maildir::HostOptions host_options;
    host_options.stores = {{"Demo Mail", root_, host::maildir::Layout::kMaildirPlusPlus}};
    host_options.state_file = temp_.File("command-bars");
    host_options.journal_file = temp_.File("moves.journal");
    auto host = std::make_unique<MaildirDesktopHost>(std::move(host_options));
    host_ = host.get();
    DesktopSession::Options options;
    options.settings = &settings_;
    options.shell = &shell_;
    options.addin_folder = temp_.File("quenzil") + "/";
    options.shipped_data_folder = data_.folder();
    session_ = std::make_unique<DesktopSession>(std::move(host), options);
    CorrectionsView* view = AddFilterAddIn(*session_, &host_->maildir_host());
    session_->Start();
    return view;
  }

  host::maildir::MaildirHost& maildir() { return host_->maildir_host(); }
  ExplorerWindow& window() { return session_->window(); }
  // The messages of the folder at `path` ("Inbox/Junk Mail"); -1 when none.
  int32_t CountIn(const char* path) {
    host::Ref<host::MAPIFolder> folder = maildir().FindFolder(path);
    return folder.IsNothing() ? -1 : folder->Items()->Count();
  }

  // The plain files in `dir` (a Maildir folder's cur/ or new/).
  static int32_t FilesIn(const std::filesystem::path& dir) {
    int32_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
  }

  test::TempFolder temp_;
  // Phrases of the sample mailbox's junk, each enough for a verdict alone.
  test::TestDataFolder data_{{{"free gift", "3", "8"}, {"make money fast", "3", "8"}}};
  std::string root_;
  MemorySettingsStore settings_;
  RecordingShell shell_;
  MaildirDesktopHost* host_ = nullptr;
  std::unique_ptr<DesktopSession> session_;
};

}  // namespace qz::desktop::testing

#endif  // QUENZIL_TESTS_DESKTOP_SAMPLE_MAILDIR_FIXTURE_H_
