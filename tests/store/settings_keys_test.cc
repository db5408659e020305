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

  // Names that are unknown, or whose code page would read the count lines,
  // line ends and "*" as something else, get one and the same warning.
  const std::string chosen = AnsiCodePage();
  for (const char* refused :
       {"no-such-code-page", "UTF-16", "UTF-16LE", "UTF-32", "UTF-7", "ibm-037", "ISO-2022-JP"}) {
    SaveQzSetting(store, keys::kCodePage, refused);
    EXPECT_EQ(ApplyCodePageSetting(store),
              "Unknown code page \"" + std::string(refused) +
                  "\" in setting CodePage (a code page must keep ASCII as it is); the data files "
                  "are read as iso-8859-15.");
    EXPECT_EQ(AnsiCodePage(), chosen);
  }
  for (const char* accepted : {"UTF-8", "EUC-JP", "GBK", "koi8-r", "cp1252"}) {
    SaveQzSetting(store, keys::kCodePage, accepted);
    EXPECT_EQ(ApplyCodePageSetting(store), "") << accepted;
    EXPECT_EQ(AnsiCodePage(), accepted);
  }
  SetAnsiCodePage(saved);
}

}  // namespace
}  // namespace qz
