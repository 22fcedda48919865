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

# The programs' icon, made here from the icon the Linux package uses (the
# waterfall sample drawn by samples/make_icon) at the sizes Windows shows,
# packed by icoutils' icotool; the cross build puts it in every program, and
# the installer takes it for itself, its uninstaller and the uninstall entry.
find_program(TINTWAVE_ICOTOOL icotool)
set(windows_icon_args)
if(TINTWAVE_ICOTOOL)
  set(windows_icon_dir ${PROJECT_BINARY_DIR}/windows-icon)
  set(TINTWAVE_WINDOWS_ICON ${windows_icon_dir}/tintwave.ico)
  set(windows_icon_pngs)
  set(windows_icon_commands)
  foreach(size 16 24 32 48 64 256)
    list(APPEND windows_icon_pngs ${windows_icon_dir}/tintwave-${size}.png)
    list(APPEND windows_icon_commands
      COMMAND make_icon ${TINTWAVE_SAMPLE_DIR}/waterfall.bmp ${windows_icon_dir}/tintwave-${size}.png ${size})
  endforeach()
  # The largest as PNG inside the icon, as Windows keeps its 256 x 256 ones.
  list(POP_BACK windows_icon_pngs largest_png)
  add_custom_command(OUTPUT ${TINTWAVE_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_icon_dir}
    ${windows_icon_commands}
    COMMAND ${TINTWAVE_ICOTOOL} -c -o ${TINTWAVE_WINDOWS_ICON} ${windows_icon_pngs} --raw=${largest_png}
    DEPENDS make_icon ${TINTWAVE_SAMPLE_DIR}/waterfall.bmp samples
    COMMENT "Making the Windows programs' icon"
    VERBATIM)
  add_custom_target(windows_icon DEPENDS ${TINTWAVE_WINDOWS_ICON})
  set(TINTWAVE_WINDOWS_ICON ${TINTWAVE_WINDOWS_ICON} PARENT_SCOPE)
  set(windows_icon_args -DTINTWAVE_WINDOWS_ICON=${TINTWAVE_WINDOWS_ICON})
else()
  message(STATUS "icotool not found: the Windows programs have no icon")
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
             -DCMAKE_BUILD_TYPE=Release -DTINTWAVE_WERROR=${TINTWAVE_WERROR} ${windows_icon_args}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TINTWAVE_WINDOWS_DIR}/tintwave.exe ${TINTWAVE_WINDOWS_DIR}/tintwave-play.exe
                   ${TINTWAVE_WINDOWS_DIR}/tintwave-convert.exe ${TINTWAVE_WINDOWS_DIR}/tintwave-export.exe)
if(TINTWAVE_ICOTOOL)
  add_dependencies(windows_programs windows_icon)
endif()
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

# The sample pictures, scenes and worlds (a day for the gallery to follow).
set(windows_samples ${TINTWAVE_SAMPLE_FILES} ${TINTWAVE_SCENE_FILES} ${TINTWAVE_WORLD_FILES})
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
# The uninstall entry's publisher and address: the AppStream entry's.
file(STRINGS ${PROJECT_SOURCE_DIR}/package/io.github.tintwave.Tintwave.metainfo.xml metainfo_lines
  REGEX "<developer_name>|<url type=\"homepage\">")
string(REGEX REPLACE ".*<developer_name>([^<]*)</developer_name>.*" "\\1" TINTWAVE_PUBLISHER "${metainfo_lines}")
string(REGEX REPLACE ".*<url type=\"homepage\">([^<]*)</url>.*" "\\1" TINTWAVE_HOMEPAGE "${metainfo_lines}")
set(TINTWAVE_INSTALLER_ICON "")
if(TINTWAVE_ICOTOOL)
  set(TINTWAVE_INSTALLER_ICON "Icon \"${TINTWAVE_WINDOWS_ICON}\"\nUninstallIcon \"${TINTWAVE_WINDOWS_ICON}\"")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi.in ${windows_stage}/../installer.nsi @ONLY)

add_custom_command(OUTPUT ${windows_stage}/tintwave.exe ${windows_stage}/tintwave-play.exe
                   ${windows_stage}/tintwave-convert.exe ${windows_stage}/tintwave-export.exe ${windows_staged_samples}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_stage}/samples
  COMMAND ${CMAKE_COMMAND} -E copy ${TINTWAVE_WINDOWS_DIR}/tintwave.exe ${TINTWAVE_WINDOWS_DIR}/tintwave-play.exe
          ${TINTWAVE_WINDOWS_DIR}/tintwave-convert.exe ${TINTWAVE_WINDOWS_DIR}/tintwave-export.exe ${windows_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${windows_samples} ${windows_stage}/samples
  DEPENDS windows_programs ${TINTWAVE_WINDOWS_DIR}/tintwave.exe ${windows_samples} samples scenes worlds
  COMMENT "Staging the Windows release"
  VERBATIM)
set(windows_staged ${windows_stage}/tintwave.exe ${windows_stage}/tintwave-play.exe ${windows_stage}/tintwave-convert.exe
  ${windows_stage}/tintwave-export.exe ${windows_staged_samples}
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
    DEPENDS ${windows_staged} ${windows_stage}/../installer.nsi ${TINTWAVE_WINDOWS_ICON}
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
