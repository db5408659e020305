# cmake -DIN=list.txt -DOUT=source.cc -P WordListSource.cmake
# Writes a C++ source defining qz::learning::BuiltInOrdinaryWords() from a
# word list (one word a line, "#" comments and blank lines skipped), so the
# program has the list without reading a file at run time.
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(body "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" word)
  if(word STREQUAL "" OR word MATCHES "^#")
    continue()
  endif()
  string(TOLOWER "${word}" word)
  string(REPLACE "\\" "\\\\" word "${word}")
  string(REPLACE "\"" "\\\"" word "${word}")
  string(APPEND body "      \"${word}\",\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from ordinary-words.txt by WordListSource.cmake; do not edit.
#include \"learning/candidates.h\"

namespace qz::learning {

const std::vector<std::string>& BuiltInOrdinaryWords() {
  static const std::vector<std::string> words = {
${body}  };
  return words;
}

}  // namespace qz::learning
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
