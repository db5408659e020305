# Build helpers shared by every folder.
#
# qz_library(NAME DIR [DEPS ...]) makes one static library from the *.cc files
# directly inside DIR (subfolders are libraries of their own). New files are
# picked up at configure time, so adding a source needs no edit here.
# qz_tests(NAME DIR [DEPS ...]) does the same for a GoogleTest executable and
# registers its tests with CTest.

set(QZ_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# The verdict's single-precision sums must come out bit for bit.
set(QZ_FP_FLAGS -ffp-contract=off -fno-fast-math)

function(qz_apply_flags target)
  target_compile_options(${target} PRIVATE ${QZ_WARNINGS} ${QZ_FP_FLAGS})
endfunction()

function(qz_library name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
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
