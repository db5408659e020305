// The sender list files: LoadSenderLists with the input as each of the three
// files in turn, and the reader in both count line forms. Only a Failure may
// come out, and each list must agree with its count.
#include <string_view>

#include "fuzz_files.h"
#include "platform/failure.h"
#include "store/data_files.h"
#include "store/sender_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::string_view name : {kBanFileName, kAllowFileName, kContactFileName}) {
    for (std::string_view other : {kBanFileName, kAllowFileName, kContactFileName}) {
      fuzz::Write(other, other == name ? bytes : std::string_view("1\r\n*x*\r\n"));
    }
    fuzz::Environment env;
    try {
      LoadSenderLists(env.state);
    } catch (const Failure&) {
    }
    if (env.state.BannedList.size() != static_cast<size_t>(env.state.BannedCount) ||
        env.state.AllowedList.size() != static_cast<size_t>(env.state.AllowedCount)) {
      __builtin_trap();
    }
  }
  for (CountLineForm form : {CountLineForm::kField, CountLineForm::kWholeLine}) {
    try {
      ReadListFile(fuzz::Folder() + std::string(kBanFileName), form);
    } catch (const Failure&) {
    }
  }
  return 0;
}
