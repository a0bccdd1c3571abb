# SPDX-License-Identifier: Apache-2.0
# Cross build for one Windows architecture.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=0 WIN32_LEAN_AND_MEAN)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KESTRUN_ARCH_SUFFIX win32x86_64)
else()
  set(KESTRUN_ARCH_SUFFIX win32x86)
endif()

# libstdc++'s headers redefine __USE_MINGW_ANSI_STDIO to 1, which routes
# fprintf and sprintf to mingw's own bundled formatter. Reading <stdio.h>
# first, while the =0 above still holds, keeps the library on msvcrt's.
# Every frame with a buffer carries a guard value checked before it returns.
list(APPEND KESTRUN_LIBRARY_FLAGS -include stdio.h -fstack-protector-strong)

# The guard and its failure routine, for everything built with those flags.
add_library(kestrun_stack_guard STATIC ${CMAKE_SOURCE_DIR}/platform/stack_guard.cpp)
target_compile_options(kestrun_stack_guard PRIVATE ${KESTRUN_WARNINGS} -fno-exceptions -fno-rtti)

add_library(kestrun_hddinfo STATIC ${HDDINFO_SOURCES})
target_compile_options(kestrun_hddinfo PRIVATE ${KESTRUN_LIBRARY_FLAGS})
target_include_directories(kestrun_hddinfo PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kestrun_hddinfo PUBLIC kestrun_stack_guard)

add_subdirectory(build)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/CMakeLists.txt)
  add_subdirectory(tests)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
