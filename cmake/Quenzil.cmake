# Build helpers shared by every folder.
#
# qz_library(NAME DIR [DEPS ...]) makes one static library from the *.cc files
# directly inside DIR (subfolders are libraries of their own). New files are
# picked up at configure time, so adding a source needs no edit here.
# qz_tests(NAME DIR [DEPS ...]) does the same for a GoogleTest executable and
# registers its tests with CTest.
# qz_layer(NAME DIR DEPS...) records a layer: its folder and the libraries it
# may use. qz_library records its own; the layer check (CheckLayerIncludes)
# allows a folder to include only from its layer and the layers its DEPS
# reach, so the DEPS lists are the one table of allowed arrows.

set(QZ_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# The verdict's single-precision sums must come out bit for bit.
set(QZ_FP_FLAGS -ffp-contract=off -fno-fast-math)

function(qz_apply_flags target)
  target_compile_options(${target} PRIVATE ${QZ_WARNINGS} ${QZ_FP_FLAGS})
endfunction()

function(qz_layer name dir)
  set_property(GLOBAL APPEND PROPERTY QZ_LAYERS ${name})
  set_property(GLOBAL PROPERTY QZ_LAYER_DIR_${name} ${dir})
  set_property(GLOBAL PROPERTY QZ_LAYER_DEPS_${name} ${ARGN})
endfunction()

# Writes one line per layer, "FOLDER: FOLDER..." with the folders it may
# include from (its own first), for the layer check.
function(qz_write_layer_table file)
  get_property(layers GLOBAL PROPERTY QZ_LAYERS)
  set(text "")
  foreach(layer ${layers})
    set(todo ${layer})
    set(seen "")
    set(dirs "")
    while(todo)
      list(POP_FRONT todo next)
      if(next IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${next})
      get_property(dir GLOBAL PROPERTY QZ_LAYER_DIR_${next})
      if(dir)
        list(APPEND dirs ${dir})
      endif()
      get_property(deps GLOBAL PROPERTY QZ_LAYER_DEPS_${next})
      list(APPEND todo ${deps})
    endwhile()
    list(POP_FRONT dirs own)
    string(JOIN " " allowed ${own} ${dirs})
    string(APPEND text "${own}: ${allowed}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

function(qz_library name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  qz_layer(${name} ${dir} ${A_DEPS})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    qz_apply_flags(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

function(qz_tests name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} qz_testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QZ_BINARY_DIR="${CMAKE_BINARY_DIR}")
  qz_apply_flags(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()
