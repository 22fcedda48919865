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
  BUILD_BYPRODUCTS ${TINTWAVE_WINDOWS_DIR}/tintwave.exe ${TINTWAVE_WINDOWS_DIR}/tintwave-play.exe)
if(NOT TINTWAVE_SANITIZE)
  set(TINTWAVE_WINDOWS_BUILT ON PARENT_SCOPE)
endif()

# The release: a zip of the programs, the samples, README.txt and
# LICENSE.txt (both with Windows' line ends), and an installer made from the
# same files with Debian's nsis. The version is the project's own.
set(windows_version ${TINTWAVE_VERSION_NUMBER}${TINTWAVE_VERSION_SUFFIX})
set(windows_release_name tintwave-${windows_version}-windows)
set(windows_stage ${PROJECT_BINARY_DIR}/windows-release/${windows_release_name})
set(TINTWAVE_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${windows_release_name}.zip)
set(TINTWAVE_WINDOWS_INSTALLER ${PROJECT_BINARY_DIR}/tintwave-${windows_version}-setup.exe)
set(TINTWAVE_WINDOWS_ZIP ${TINTWAVE_WINDOWS_ZIP} PARENT_SCOPE)
set(TINTWAVE_WINDOWS_INSTALLER ${TINTWAVE_WINDOWS_INSTALLER} PARENT_SCOPE)

set(TINTWAVE_VERSION_TEXT ${windows_version})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/README.txt.in ${windows_stage}/README.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_stage}/LICENSE.txt @ONLY NEWLINE_STYLE WIN32)

set(windows_samples ${TINTWAVE_SAMPLE_FILES} ${TINTWAVE_SCENE_FILES})
set(TINTWAVE_INSTALLER_SAMPLES)
set(TINTWAVE_UNINSTALLER_SAMPLES)
set(windows_staged_samples)
foreach(sample ${windows_samples})
  get_filename_component(sample_name ${sample} NAME)
  string(APPEND TINTWAVE_INSTALLER_SAMPLES "  File \"samples\\${sample_name}\"\n")
  string(APPEND TINTWAVE_UNINSTALLER_SAMPLES "  Delete \"$INSTDIR\\samples\\${sample_name}\"\n")
  list(APPEND windows_staged_samples ${windows_stage}/samples/${sample_name})
endforeach()
set(TINTWAVE_INSTALLER ${TINTWAVE_WINDOWS_INSTALLER})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi.in ${windows_stage}/../installer.nsi @ONLY)

add_custom_command(OUTPUT ${windows_stage}/tintwave.exe ${windows_stage}/tintwave-play.exe ${windows_staged_samples}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_stage}/samples
  COMMAND ${CMAKE_COMMAND} -E copy ${TINTWAVE_WINDOWS_DIR}/tintwave.exe ${TINTWAVE_WINDOWS_DIR}/tintwave-play.exe
          ${windows_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${windows_samples} ${windows_stage}/samples
  DEPENDS windows_programs ${TINTWAVE_WINDOWS_DIR}/tintwave.exe ${windows_samples} samples scenes
  COMMENT "Staging the Windows release"
  VERBATIM)
set(windows_staged ${windows_stage}/tintwave.exe ${windows_stage}/tintwave-play.exe ${windows_staged_samples}
  ${windows_stage}/README.txt ${windows_stage}/LICENSE.txt)

add_custom_command(OUTPUT ${TINTWAVE_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TINTWAVE_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${TINTWAVE_WINDOWS_ZIP} --format=zip ${windows_release_name}
  WORKING_DIRECTORY ${windows_stage}/..
  DEPENDS ${windows_staged}
  COMMENT "Packing ${windows_release_name}.zip"
  VERBATIM)
set(windows_release_outputs ${TINTWAVE_WINDOWS_ZIP})

find_program(TINTWAVE_MAKENSIS makensis)
if(TINTWAVE_MAKENSIS)
  add_custom_command(OUTPUT ${TINTWAVE_WINDOWS_INSTALLER}
    COMMAND ${TINTWAVE_MAKENSIS} -V2 -NOCD ${windows_stage}/../installer.nsi
    WORKING_DIRECTORY ${windows_stage}
    DEPENDS ${windows_staged} ${windows_stage}/../installer.nsi
    COMMENT "Making the Windows installer with makensis"
    VERBATIM)
  list(APPEND windows_release_outputs ${TINTWAVE_WINDOWS_INSTALLER})
  set(TINTWAVE_WINDOWS_INSTALLER_BUILT ON PARENT_SCOPE)
else()
  message(STATUS "makensis not found: no Windows installer")
endif()
add_custom_target(windows_release ${windows_all} DEPENDS ${windows_release_outputs})
# The programs, the zip and the installer: docs/windows.md's one command.
add_custom_target(windows ${windows_all} DEPENDS windows_programs windows_release)
