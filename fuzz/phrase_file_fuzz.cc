// The phrase file: LoadPhraseTable, the line reader of the tool, and the
// plain form's reader, on any bytes. Only a Failure may come out.
#include <string_view>

#include "fuzz_files.h"
#include "platform/failure.h"
#include "store/phrase_file.h"
#include "store/phrase_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Write("Orvane.Dat", bytes);
  fuzz::Write("OrvaneCust.Dat", "0\r\n");
  fuzz::Environment env;
  try {
    LoadPhraseTable(env.state);
    if (env.state.PhraseTable.size() != static_cast<size_t>(env.state.PhraseCount))
      __builtin_trap();
  } catch (const Failure&) {
    if (env.state.PhraseTable.size() != static_cast<size_t>(env.state.PhraseCount))
      __builtin_trap();
  }
  try {
    ReadPhraseFileLines(fuzz::Folder() + "Orvane.Dat");
  } catch (const Failure&) {
  }
  try {
    ReadPlainPhraseFile(fuzz::Folder() + "Orvane.Dat");
  } catch (const Failure&) {
  }
  return 0;
}
