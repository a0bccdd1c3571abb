# SPDX-License-Identifier: Apache-2.0
# Linux host build: the same sources against the scripted stand-in, plus the
# two Windows cross builds as external projects and every test under CTest.
enable_testing()

set(KESTRUN_HOST_INCLUDES ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/standin)

option(KESTRUN_COVERAGE "instrument the host build for coverage" OFF)
option(KESTRUN_CROSS "also build and test the Windows DLLs" ON)
set(KESTRUN_SANITIZE "" CACHE STRING "host sanitizers, e.g. address,undefined")

if(KESTRUN_COVERAGE)
  add_compile_options(--coverage -O0)
  add_link_options(--coverage)
endif()
if(KESTRUN_SANITIZE)
  add_compile_options(-fsanitize=${KESTRUN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KESTRUN_SANITIZE})
endif()

# The stand-in for the Windows calls; test infrastructure, so it may use the
# heap and a lock.
add_library(kestrun_standin STATIC standin/windows_standin.cpp)
target_compile_options(kestrun_standin PRIVATE ${KESTRUN_TEST_FLAGS})
target_include_directories(kestrun_standin PUBLIC ${KESTRUN_HOST_INCLUDES})
set_target_properties(kestrun_standin PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(kestrun_hddinfo STATIC ${HDDINFO_SOURCES})
target_compile_options(kestrun_hddinfo PRIVATE ${KESTRUN_LIBRARY_FLAGS})
target_link_libraries(kestrun_hddinfo PUBLIC kestrun_standin)
set_target_properties(kestrun_hddinfo PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The bridge as a shared library a real JVM loads, with test-only natives
# that script the stand-in. The DLLs never contain those.
set(KESTRUN_JNI_INCLUDES ${KESTRUN_JDK_INCLUDE} ${KESTRUN_JDK_INCLUDE}/linux)
add_library(kestrun_bridge_objects OBJECT ${BRIDGE_SOURCES})
target_compile_options(kestrun_bridge_objects PRIVATE ${KESTRUN_LIBRARY_FLAGS})
target_include_directories(kestrun_bridge_objects PRIVATE ${KESTRUN_JNI_INCLUDES} ${KESTRUN_HOST_INCLUDES})
set_target_properties(kestrun_bridge_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(EXISTS ${CMAKE_SOURCE_DIR}/standin/standin_jni.cpp)
  add_library(kestrun_host SHARED $<TARGET_OBJECTS:kestrun_bridge_objects> standin/standin_jni.cpp)
  target_compile_options(kestrun_host PRIVATE ${KESTRUN_WARNINGS})
  target_include_directories(kestrun_host PRIVATE ${KESTRUN_JNI_INCLUDES} ${KESTRUN_HOST_INCLUDES})
  target_link_libraries(kestrun_host PRIVATE kestrun_hddinfo)
endif()

# Windows cross builds.
if(KESTRUN_CROSS)
  include(ExternalProject)
  foreach(bits 64 32)
    set(KESTRUN_WIN${bits}_DIR ${CMAKE_BINARY_DIR}/cross-win${bits})
    # Named as a product so that the jar, which embeds the DLL, rebuilds after it.
    set(dll_suffix win32x86_64)
    if(bits EQUAL 32)
      set(dll_suffix win32x86)
    endif()
    ExternalProject_Add(win${bits}
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${KESTRUN_WIN${bits}_DIR}
      CMAKE_GENERATOR Ninja
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw${bits}.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DKESTRUN_JDK_INCLUDE=${KESTRUN_JDK_INCLUDE}
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${KESTRUN_WIN${bits}_DIR}/build/Kestrun-${dll_suffix}.dll
      INSTALL_COMMAND ""
      USES_TERMINAL_BUILD ON)
  endforeach()
endif()

# The ARM64 DLL, built freestanding with clang and lld (no aarch64 mingw-w64
# toolchain exists here), and its tests under Debian 13's arm64 Wine.
option(KESTRUN_ARM64 "also build and test the Windows ARM64 DLL" ${KESTRUN_CROSS})
if(KESTRUN_ARM64)
  set(KESTRUN_WINARM64_DIR ${CMAKE_BINARY_DIR}/cross-winarm64)
  ExternalProject_Add(winarm64
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${KESTRUN_WINARM64_DIR}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-clang-arm64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DKESTRUN_JDK_INCLUDE=${KESTRUN_JDK_INCLUDE}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KESTRUN_WINARM64_DIR}/build/Kestrun-win32aarch64.dll
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endif()

# The Java declarations (sources and jar); the JVM suite builds on them.
if(EXISTS ${CMAKE_SOURCE_DIR}/java/CMakeLists.txt)
  add_subdirectory(java)
endif()

set(KESTRUN_WINE ${CMAKE_SOURCE_DIR}/scripts/wine.sh)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/CMakeLists.txt)
  add_subdirectory(tests)
endif()

# Reliability and performance checks (fuzzing, sanitizer and memcheck runs,
# benchmarks); the nested trees those start turn this off.
option(KESTRUN_QUALITY "fuzz, sanitizer and memcheck runs; benchmarks" ON)
if(KESTRUN_QUALITY AND NOT KESTRUN_SANITIZE AND NOT KESTRUN_COVERAGE
   AND EXISTS ${CMAKE_SOURCE_DIR}/scripts/quality/checks.cmake)
  include(${CMAKE_SOURCE_DIR}/scripts/quality/checks.cmake)
endif()

if(EXISTS ${CMAKE_SOURCE_DIR}/bench/jni/CMakeLists.txt)
  add_subdirectory(bench/jni)
endif()
