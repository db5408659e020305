# Installs the build in BIN under a fresh prefix and fails when a program,
# the shipped data, the menu entry, its icon, a manual page or a shell
# completion is missing there.
set(prefix ${BIN}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BIN} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(missing "")
foreach(f bin/quenzil bin/quenzil-desktop share/quenzil/Orvane.Dat share/quenzil/OrvaneCust.Dat
          share/quenzil/AddBan.Dat share/quenzil/AddAllow.Dat share/quenzil/AddContact.Dat
          share/quenzil/sample-maildir/cur share/applications/quenzil-desktop.desktop
          share/icons/hicolor/scalable/apps/quenzil-desktop.svg
          share/man/man1/quenzil.1 share/man/man1/quenzil-desktop.1
          share/bash-completion/completions/quenzil
          share/bash-completion/completions/quenzil-desktop share/zsh/site-functions/_quenzil)
  if(NOT EXISTS ${prefix}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()
file(STRINGS ${prefix}/share/applications/quenzil-desktop.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=quenzil-desktop" "Icon=quenzil-desktop")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
message(STATUS "everything installed")
