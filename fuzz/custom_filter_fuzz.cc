// The custom filter file: LoadPhraseTable behind an empty phrase file, and
// the dialog's reader, on any bytes. Only a Failure may come out.
#include <string_view>

#include "fuzz_files.h"
#include "platform/failure.h"
#include "store/data_files.h"
#include "store/phrase_file.h"
#include "store/phrase_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Write("Orvane.Dat", EncodePhraseLine("0") + "\r\n");
  fuzz::Write("OrvaneCust.Dat", bytes);
  fuzz::Environment env;
  try {
    LoadPhraseTable(env.state);
  } catch (const Failure&) {
  }
  if (env.state.PhraseTable.size() != static_cast<size_t>(env.state.PhraseCount)) __builtin_trap();
  try {
    CustomFilterFileReader reader(fuzz::Folder() + "OrvaneCust.Dat");
    // The dialog reads as many filters as the count says; a lying count
    // ends at the end of the file.
    for (int32_t i = 0; i < reader.count(); ++i) reader.ReadFilter();
  } catch (const Failure&) {
  }
  return 0;
}
