# Cross build for one Windows architecture.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=0 WIN32_LEAN_AND_MEAN)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KESTRUN_ARCH_SUFFIX win32x86_64)
else()
  set(KESTRUN_ARCH_SUFFIX win32x86)
endif()

add_library(kestrun_hddinfo STATIC ${HDDINFO_SOURCES})
target_compile_options(kestrun_hddinfo PRIVATE ${KESTRUN_LIBRARY_FLAGS})
target_include_directories(kestrun_hddinfo PUBLIC ${CMAKE_SOURCE_DIR})

add_subdirectory(build)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/CMakeLists.txt)
  add_subdirectory(tests)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
