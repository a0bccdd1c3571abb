# SPDX-License-Identifier: Apache-2.0
# Cross build for Windows on ARM64 with Debian's clang and lld. Debian has
# no aarch64 mingw-w64 toolchain, only its headers, so everything is built
# freestanding: no CRT start-up, no C++ runtime, import libraries made from
# the project's own definition files (see cmake/windows_arm64.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-w64-windows-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-w64-windows-gnu)
set(CMAKE_RC_COMPILER llvm-rc)
# Nothing links without our own import libraries, so the compiler checks
# stop at compiling.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
