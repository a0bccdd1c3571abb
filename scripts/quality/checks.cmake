# SPDX-License-Identifier: Apache-2.0
# Reliability checks of the host tree, included by cmake/host.cmake:
#   - the fuzz targets (fuzz/), built with clang, each run for a bounded time;
#   - a second host tree built with ASan+UBSan whose whole CTest run is one test;
#   - every host GoogleTest program run under valgrind memcheck;
#   - the benchmarks (bench/), built but never run by CTest.
# Labels: fuzz, sanitize, memcheck; `ctest -LE "fuzz|sanitize|memcheck"` skips them.
# The nested trees are configured with KESTRUN_QUALITY=OFF, so nothing recurses.

if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
endif()

# Host GoogleTest programs: executables anywhere under tests/ that link gtest.
function(kestrun_collect_gtest_programs dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND libs AND ("gtest" IN_LIST libs OR "gtest_main" IN_LIST libs))
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kestrun_collect_gtest_programs(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(KESTRUN_GTEST_PROGRAMS)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/CMakeLists.txt)
  kestrun_collect_gtest_programs(${CMAKE_SOURCE_DIR}/tests KESTRUN_GTEST_PROGRAMS)
endif()
if(NOT KESTRUN_GTEST_PROGRAMS)
  message(STATUS "sanitizer and memcheck runs skipped: no host GoogleTest programs yet")
  return()
endif()

# The same tree with ASan+UBSan, host only, building just the test programs
# (and what they link). Its CTest holds their cases; the JVM suite leaves
# itself out of sanitizer builds.
include(ExternalProject)
set(KESTRUN_SANITIZE_DIR ${CMAKE_BINARY_DIR}/sanitize)
ExternalProject_Add(sanitized_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${KESTRUN_SANITIZE_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DKESTRUN_SANITIZE=address,undefined
    -DKESTRUN_CROSS=OFF
    -DKESTRUN_QUALITY=OFF
    -DKESTRUN_JDK_INCLUDE=${KESTRUN_JDK_INCLUDE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${KESTRUN_GTEST_PROGRAMS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
add_test(NAME sanitize.host_tests
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${KESTRUN_SANITIZE_DIR} --output-on-failure
          --no-tests=error)
set_tests_properties(sanitize.host_tests PROPERTIES
  LABELS sanitize TIMEOUT 600
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

find_program(KESTRUN_VALGRIND valgrind)
if(NOT KESTRUN_VALGRIND)
  message(WARNING "memcheck runs skipped: valgrind not found (scripts/setup.sh)")
  return()
endif()
foreach(program ${KESTRUN_GTEST_PROGRAMS})
  add_test(NAME memcheck.${program}
    COMMAND ${KESTRUN_VALGRIND} --tool=memcheck --error-exitcode=1 --leak-check=full
            --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes -q
            $<TARGET_FILE:${program}> --gtest_brief=1)
  set_tests_properties(memcheck.${program} PROPERTIES LABELS memcheck TIMEOUT 900)
endforeach()
