# SPDX-License-Identifier: Apache-2.0
# Cross build for Windows on ARM64 (cmake/toolchain-clang-arm64.cmake): the
# DLL and its freestanding test programs. No aarch64 mingw-w64 runtime
# exists here, so nothing from one is linked: msvcrt.dll, which Windows on
# ARM64 ships natively, supplies the C functions; a few headers in
# build/arm64/include give the library's sources the std:: names they use.
# No C runtime starts these images: the stack guard is seeded by the entry
# point, not by a constructor.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=0 WIN32_LEAN_AND_MEAN KESTRUN_NO_CRT_STARTUP)
set(KESTRUN_ARCH_SUFFIX win32aarch64)
set(KESTRUN_ARM64_DIR ${CMAKE_SOURCE_DIR}/build/arm64)
set(KESTRUN_MINGW_INCLUDE /usr/share/mingw-w64/include CACHE PATH "mingw-w64 headers (aarch64 capable)")

# -fno-builtin keeps clang from turning printf-family calls into puts and
# fwrite, and memset loops into calls it picks itself. Frames over a page
# probe the stack through build/arm64/stack_probe.cpp.
add_compile_options(-fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-builtin "$<$<COMPILE_LANGUAGE:CXX>:-nostdinc++>"
  "SHELL:-include ${KESTRUN_ARM64_DIR}/msvcrt_stdio.h")
# Every frame with a buffer carries a guard value checked before it returns,
# as in the x86 builds (platform/stack_guard.cpp).
list(APPEND KESTRUN_LIBRARY_FLAGS -fstack-protector-strong)
include_directories(BEFORE SYSTEM ${KESTRUN_ARM64_DIR}/include ${KESTRUN_MINGW_INCLUDE})
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")
# lld 16, not Debian's default 14: lld 14 starts the export table at
# ordinal 0 with an empty slot, a fifth export that is none of ours.
find_program(KESTRUN_LLD NAMES ld.lld-16 REQUIRED)
add_link_options(-nostdlib -fuse-ld=lld --ld-path=${KESTRUN_LLD} -Wl,--no-insert-timestamp)

# Import libraries from our own definition files: only what is called.
find_program(KESTRUN_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
set(KESTRUN_ARM64_IMPORTS)
foreach(lib kernel32 iphlpapi shell32 msvcrt)
  set(out ${CMAKE_BINARY_DIR}/imports/lib${lib}.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/imports
    COMMAND ${KESTRUN_DLLTOOL} -m arm64 -d ${KESTRUN_ARM64_DIR}/${lib}.def -l ${out}
    DEPENDS ${KESTRUN_ARM64_DIR}/${lib}.def VERBATIM)
  list(APPEND KESTRUN_ARM64_IMPORTS ${out})
endforeach()
# version.dll is the inspect tool's alone: the DLL must never import it.
set(KESTRUN_ARM64_VERSION_IMPORT ${CMAKE_BINARY_DIR}/imports/libversion.a)
add_custom_command(OUTPUT ${KESTRUN_ARM64_VERSION_IMPORT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/imports
  COMMAND ${KESTRUN_DLLTOOL} -m arm64 -d ${KESTRUN_ARM64_DIR}/version.def -l ${KESTRUN_ARM64_VERSION_IMPORT}
  DEPENDS ${KESTRUN_ARM64_DIR}/version.def VERBATIM)
add_custom_target(kestrun_arm64_imports DEPENDS ${KESTRUN_ARM64_IMPORTS} ${KESTRUN_ARM64_VERSION_IMPORT})

# libstdc++'s headers (mingw-w64's, which are not tied to x86) for the
# programs that use std::string and the containers; build/arm64/cxx
# supplies the little of its library they need.
file(GLOB KESTRUN_ARM64_CXX_FOUND LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-win32/include/c++)
list(SORT KESTRUN_ARM64_CXX_FOUND)
list(POP_BACK KESTRUN_ARM64_CXX_FOUND KESTRUN_ARM64_CXX_NEWEST)
set(KESTRUN_ARM64_CXX_INCLUDE "${KESTRUN_ARM64_CXX_NEWEST}" CACHE PATH "libstdc++ headers for the ARM64 tools")
if(NOT IS_DIRECTORY "${KESTRUN_ARM64_CXX_INCLUDE}/x86_64-w64-mingw32")
  message(FATAL_ERROR "no libstdc++ headers for the ARM64 tools: install g++-mingw-w64-x86-64-win32")
endif()
set(KESTRUN_ARM64_CXX_SOURCES ${KESTRUN_ARM64_DIR}/cxx/runtime.cpp ${KESTRUN_ARM64_DIR}/cxx/tree_links.cpp
  ${KESTRUN_ARM64_DIR}/cxx/console_entry.cpp ${KESTRUN_ARM64_DIR}/stack_probe.cpp)

add_subdirectory(build/arm64 build)
add_subdirectory(tools/inspect)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/arm64/CMakeLists.txt)
  add_subdirectory(tests/arm64)
endif()
