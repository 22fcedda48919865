# SPDX-License-Identifier: MIT
# The normal build's side of the Windows programs: the cross build, as a
# build of its own in build/windows, made with every plain build where
# Debian's mingw-w64 is installed. A sanitizer build gains nothing from
# building it again, and its tests are left to the plain build.
find_program(TINTWAVE_MINGW_CXX x86_64-w64-mingw32-g++-win32)
if(NOT TINTWAVE_MINGW_CXX)
  message(STATUS "x86_64-w64-mingw32-g++-win32 not found: no Windows programs")
  return()
endif()

include(ExternalProject)
set(TINTWAVE_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
set(TINTWAVE_WINDOWS_DIR ${TINTWAVE_WINDOWS_DIR} PARENT_SCOPE)
if(TINTWAVE_SANITIZE)
  set(windows_all)
else()
  set(windows_all ALL)
endif()
ExternalProject_Add(windows_programs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${TINTWAVE_WINDOWS_DIR}
  CMAKE_ARGS --toolchain ${CMAKE_CURRENT_SOURCE_DIR}/toolchain.cmake
             -DCMAKE_BUILD_TYPE=Release -DTINTWAVE_WERROR=${TINTWAVE_WERROR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TINTWAVE_WINDOWS_DIR}/tintwave.exe)
if(NOT TINTWAVE_SANITIZE)
  set(TINTWAVE_WINDOWS_BUILT ON PARENT_SCOPE)
endif()
add_custom_target(windows ${windows_all} DEPENDS windows_programs)
