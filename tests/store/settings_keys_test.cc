#include "store/settings_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "platform/text_file.h"

namespace qz {
namespace {

TEST(CodePageSetting, ChoosesTheCodePageOfTheDataFilesAndRefusesUnknownNames) {
  const std::string saved = AnsiCodePage();
  MemorySettingsStore store;
  EXPECT_EQ(ApplyCodePageSetting(store), "");  // absent: unchanged
  EXPECT_EQ(AnsiCodePage(), saved);

  SaveQzSetting(store, keys::kCodePage, " iso-8859-15 ");
  EXPECT_EQ(ApplyCodePageSetting(store), "");
  EXPECT_EQ(AnsiToUtf8("\xA4"), "\u20AC");  // the euro sign's place in Latin-9

  SaveQzSetting(store, keys::kCodePage, "no-such-code-page");
  const std::string chosen = AnsiCodePage();
  EXPECT_THAT(ApplyCodePageSetting(store), ::testing::HasSubstr("no-such-code-page"));
  EXPECT_EQ(AnsiCodePage(), chosen);
  SetAnsiCodePage(saved);
}

}  // namespace
}  // namespace qz
