# qz_link_choice(NAME INCLUDES dirs... OPTIONS flags... SHARED libs...
#                STATIC names...) makes the interface target NAME: the
# shared libraries SHARED for whatever links it but, for a program whose
# property QZ_STATIC_LINK is true, each library of STATIC (a pkg-config
# --static list of names, in link order) from its static archive where one
# is installed and from its shared object otherwise.
#
# Why: a program started once per message (a delivery filter) spends most of
# its time mapping shared objects and binding their symbols. The desktop
# program keeps the shared libraries, which Qt shares with it (two copies of
# GLib in one process would not work).
function(qz_link_choice name)
  cmake_parse_arguments(A "" "" "INCLUDES;OPTIONS;SHARED;STATIC" ${ARGN})
  set(arch_dir /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
  set(items "")
  foreach(lib ${A_STATIC})
    if(lib MATCHES "^(pthread|dl|m|rt|c)$")
      list(APPEND items ${lib})
      continue()
    endif()
    find_file(qz_archive_${lib} lib${lib}.a PATHS ${arch_dir} /usr/lib /usr/local/lib
              NO_DEFAULT_PATH)
    if(qz_archive_${lib})
      list(APPEND items ${qz_archive_${lib}})
      continue()
    endif()
    # No archive: the shared object, by its run-time name when the
    # development link is not installed.
    file(GLOB shared_objects ${arch_dir}/lib${lib}.so ${arch_dir}/lib${lib}.so.*)
    list(SORT shared_objects)
    if(NOT shared_objects)
      message(FATAL_ERROR "${name}: no library ${lib} to link")
    endif()
    list(GET shared_objects 0 first)
    list(APPEND items ${first})
  endforeach()
  # An archive must come after every one that uses it: keep the last of
  # each name pkg-config repeats.
  list(REVERSE items)
  list(REMOVE_DUPLICATES items)
  list(REVERSE items)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${A_INCLUDES})
  target_compile_options(${name} INTERFACE ${A_OPTIONS})
  string(REPLACE ";" "$<SEMICOLON>" items "${items}")
  string(REPLACE ";" "$<SEMICOLON>" shared "${A_SHARED}")
  target_link_libraries(${name} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:QZ_STATIC_LINK>>,${items},${shared}>")
endfunction()
