# SPDX-License-Identifier: MIT
# Run at installation (cmake --install, and CPack's staging): writes the
# desktop entries with the full path of their launcher under the prefix
# being installed to. Each entry is written straight to its place, so two
# installations at once (a package being made while the tests install into
# a folder of their own) do not share a file.
#   TINTWAVE_DESKTOP_ENTRIES   the entries' templates (NAME.desktop.in)
#   TINTWAVE_LAUNCHER_DIR      the launcher's folder, under the prefix
#   TINTWAVE_APPLICATIONS_DIR  where the entries go, under the prefix
foreach(dir_variable TINTWAVE_LAUNCHER_DIR TINTWAVE_APPLICATIONS_DIR)
  if(NOT IS_ABSOLUTE "${${dir_variable}}")
    set(${dir_variable} "${CMAKE_INSTALL_PREFIX}/${${dir_variable}}")
  endif()
endforeach()
set(TINTWAVE_LAUNCHER "${TINTWAVE_LAUNCHER_DIR}/desktop-start")
# An Exec argument with a space in it is quoted, its specials escaped.
if(TINTWAVE_LAUNCHER MATCHES "[ \t\"`$\\\\]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${TINTWAVE_LAUNCHER}")
  set(TINTWAVE_LAUNCHER "\"${quoted}\"")
endif()
foreach(template ${TINTWAVE_DESKTOP_ENTRIES})
  get_filename_component(name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  file(READ "${template}" text)
  string(CONFIGURE "${text}" text @ONLY)
  set(entry "${TINTWAVE_APPLICATIONS_DIR}/${name}")
  message(STATUS "Installing: $ENV{DESTDIR}${entry}")
  file(WRITE "$ENV{DESTDIR}${entry}" "${text}")
  file(CHMOD "$ENV{DESTDIR}${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
endforeach()
