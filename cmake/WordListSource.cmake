# cmake -DIN=list.txt -DOUT=source.cc -DFUNCTION=Name -DHEADER=learning/x.h
#   -P WordListSource.cmake
# Writes a C++ source defining `const std::vector<std::string>&
# qz::learning::Name()` (declared in HEADER) from a word list (one entry a
# line, "#" comments and blank lines skipped, lower-cased), so the program
# has the list without reading a file at run time. An entry may hold blanks
# between its words.

# The bytes that mean something to a CMake list (";", "[", "]") are held as
# placeholders while the file is cut into lines.
file(READ "${IN}" content ENCODING UTF-8)
string(REPLACE ";" "<qz-semicolon>" content "${content}")
string(REPLACE "[" "<qz-open>" content "${content}")
string(REPLACE "]" "<qz-close>" content "${content}")
string(REPLACE "\r" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
get_filename_component(list_name "${IN}" NAME)
set(body "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" word)
  if(word STREQUAL "" OR word MATCHES "^#")
    continue()
  endif()
  string(REPLACE "<qz-semicolon>" ";" word "${word}")
  string(REPLACE "<qz-open>" "[" word "${word}")
  string(REPLACE "<qz-close>" "]" word "${word}")
  string(TOLOWER "${word}" word)
  string(REPLACE "\\" "\\\\" word "${word}")
  string(REPLACE "\"" "\\\"" word "${word}")
  string(APPEND body "      \"${word}\",\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from ${list_name} by WordListSource.cmake; do not edit.
#include \"${HEADER}\"

namespace qz::learning {

const std::vector<std::string>& ${FUNCTION}() {
  static const std::vector<std::string> words = {
${body}  };
  return words;
}

}  // namespace qz::learning
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
