// The window's "Why?" page over damaged data files.
#include "desktop/verdict_explainer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/memory/memory_host.h"
#include "platform/settings_store.h"
#include "store/phrase_file.h"
#include "store/settings_keys.h"
#include "support/data_folder.h"
#include "support/file_bytes.h"

namespace qz::desktop {
namespace {

using ::testing::HasSubstr;

TEST(VerdictExplainer, ADamagedPhraseFileIsNamedInsteadOfAVerdict) {
  test::TestDataFolder data;
  MemorySettingsStore settings;
  // Points the explainer at the test's own data folder, so the file overwritten below is the one
  // it reads.
  SaveQzSetting(settings, keys::kFileLocation, data.folder());
  host::memory::MemoryHost host;
  auto inbox = host.AddStore("Mail")->AddFolder("Inbox");
  host::memory::MailMessage message;
  message.body = "cheap pills";
  auto mail = inbox->Deliver(message)->AsMailItem();
  // The undamaged files give a verdict first, which ties the later error text to the overwritten
  // phrase file.
  EXPECT_THAT(ExplainVerdict(settings, host.components(), mail), HasSubstr("Total"));

  test::WriteBytes(data.File(kPhraseFileName), EncodePhraseLine("garbage") + "\r\n");
  const std::string text = ExplainVerdict(settings, host.components(), mail);
  EXPECT_THAT(text, HasSubstr("The data files could not be read: Invalid file format\n"));
  EXPECT_THAT(text, HasSubstr(data.File(kPhraseFileName) + ", line 1"));
}

}  // namespace
}  // namespace qz::desktop
