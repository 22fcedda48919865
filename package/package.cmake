# SPDX-License-Identifier: MIT
# The Debian package, made by CPack: `cmake --build build --target package`
# (or `cpack -G DEB` in the build directory) writes tintwave_VERSION_ARCH.deb.
# It holds whatever `cmake --install` installs, every component: the
# programs, their manual pages, the samples, the desktop entries, their
# launcher and icon, the screen saver's hack and settings file, and the
# AppStream entry. The source release:
# `cmake --build build --target package_source` writes
# tintwave-VERSION.tar.gz (see cpack_options.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/news.cmake)

# NEWS is where each release's changes are written; its newest section is
# this version's.
tintwave_read_news(${PROJECT_SOURCE_DIR}/NEWS)
set(TINTWAVE_VERSION "${TINTWAVE_VERSION_NUMBER}${TINTWAVE_VERSION_SUFFIX}")
if(NOT TINTWAVE_NEWS_1_VERSION STREQUAL TINTWAVE_VERSION)
  message(FATAL_ERROR "NEWS: the newest section is for ${TINTWAVE_NEWS_1_VERSION}; "
                      "base/run.h says ${TINTWAVE_VERSION}")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/LICENSE)

# A template's text without its "#" comment lines.
function(tintwave_read_template out file)
  file(READ ${file} text)
  string(REGEX REPLACE "\n#[^\n]*" "" text "\n${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  set(${out} "${text}" PARENT_SCOPE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()

# Writes a generated file only when its text changed, so what depends on
# it is not made again at every configuration.
function(tintwave_write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

# The launcher the desktop entries start a program with; it finds the
# programs from where it lies. The entries themselves are written at
# installation (install_desktop.cmake), when the prefix is known, since
# they name the launcher by its full path.
set(TINTWAVE_LAUNCHER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tintwave)
file(RELATIVE_PATH TINTWAVE_BIN_FROM_LAUNCHER
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tintwave ${CMAKE_INSTALL_FULL_BINDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/desktop-start.in ${PROJECT_BINARY_DIR}/desktop/desktop-start @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/desktop/desktop-start DESTINATION ${TINTWAVE_LAUNCHER_DIR})
install(CODE "
  set(TINTWAVE_DESKTOP_ENTRIES
    \"${CMAKE_CURRENT_LIST_DIR}/tintwave.desktop.in\"
    \"${CMAKE_CURRENT_LIST_DIR}/tintwave-play.desktop.in\"
    \"${CMAKE_CURRENT_LIST_DIR}/io.github.tintwave.Tintwave.desktop.in\")
  set(TINTWAVE_LAUNCHER_DIR \"${TINTWAVE_LAUNCHER_DIR}\")
  set(TINTWAVE_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_desktop.cmake)

# The screen saver: a hack where Debian's xscreensaver looks for them,
# which starts the player from where it lies, and its settings file for
# xscreensaver-settings (named as the hack is).
set(TINTWAVE_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
file(RELATIVE_PATH TINTWAVE_BIN_FROM_HACK
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver ${CMAKE_INSTALL_FULL_BINDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/screensaver-hack.in ${PROJECT_BINARY_DIR}/screensaver/tintwave @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tintwave-screensaver.xml ${PROJECT_BINARY_DIR}/screensaver/tintwave.xml
               COPYONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/screensaver/tintwave DESTINATION ${TINTWAVE_HACK_DIR})
install(FILES ${PROJECT_BINARY_DIR}/screensaver/tintwave.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
# ... and where it went, with the line that makes it a choice of
# xscreensaver (by its full path outside /usr/libexec/xscreensaver).
install(CODE "set(TINTWAVE_HACK_DIR \"${TINTWAVE_HACK_DIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_screensaver.cmake)
install(FILES ${TINTWAVE_ICON}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${TINTWAVE_ICON_SIZE}x${TINTWAVE_ICON_SIZE}/apps)

# The AppStream entry, with a release for each section of NEWS.
set(releases "")
foreach(i RANGE 1 ${TINTWAVE_NEWS_COUNT})
  string(APPEND releases "    <release version=\"${TINTWAVE_NEWS_${i}_VERSION}\" date=\"${TINTWAVE_NEWS_${i}_DATE}\">\n"
                         "      <description>\n        <ul>\n")
  foreach(k RANGE 1 ${TINTWAVE_NEWS_${i}_ITEM_COUNT})
    set(item "${TINTWAVE_NEWS_${i}_ITEM_${k}}")
    string(REPLACE "&" "&amp;" item "${item}")
    string(REPLACE "<" "&lt;" item "${item}")
    string(REPLACE ">" "&gt;" item "${item}")
    string(APPEND releases "          <li>${item}</li>\n")
  endforeach()
  string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
endforeach()
set(metainfo_name io.github.tintwave.Tintwave.metainfo.xml)
file(READ ${CMAKE_CURRENT_LIST_DIR}/${metainfo_name} metainfo)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/${metainfo_name})
set(releases_mark "    <!-- @TINTWAVE_RELEASES@ -->\n")
string(FIND "${metainfo}" "${releases_mark}" mark_at)
if(mark_at LESS 0)
  message(FATAL_ERROR "${metainfo_name}: no ${releases_mark} line in <releases>")
endif()
string(REPLACE "${releases_mark}" "${releases}" metainfo "${metainfo}")
tintwave_write_if_changed(${PROJECT_BINARY_DIR}/package/${metainfo_name} "${metainfo}")
install(FILES ${PROJECT_BINARY_DIR}/package/${metainfo_name} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's form of the version: "0.94alpha" sorts before 0.94 as 0.94~alpha.
tintwave_debian_version(TINTWAVE_UPSTREAM_VERSION ${TINTWAVE_VERSION})
set(TINTWAVE_DEB_REVISION 1)
set(TINTWAVE_DEB_VERSION "${TINTWAVE_UPSTREAM_VERSION}-${TINTWAVE_DEB_REVISION}")
set(TINTWAVE_PACKAGE_MAINTAINER "Tintwave maintainers <maintainers@tintwave.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

# The package's documents: the copyright file (the licence text from
# LICENSE) and the changelog, an entry for each section of NEWS.
set(TINTWAVE_PACKAGE_DOCS ${PROJECT_BINARY_DIR}/package-docs)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" terms_at)
if(terms_at LESS 0)
  message(FATAL_ERROR "LICENSE: not the MIT licence text")
endif()
string(SUBSTRING "${licence}" ${terms_at} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " TINTWAVE_LICENCE_TEXT " ${licence}")
tintwave_read_template(copyright ${CMAKE_CURRENT_LIST_DIR}/copyright.in)
string(CONFIGURE "${copyright}" copyright @ONLY)
tintwave_write_if_changed(${TINTWAVE_PACKAGE_DOCS}/copyright "${copyright}")

tintwave_read_template(entry_template ${CMAKE_CURRENT_LIST_DIR}/changelog.in)
set(changelog "")
foreach(i RANGE 1 ${TINTWAVE_NEWS_COUNT})
  tintwave_debian_version(ENTRY_VERSION ${TINTWAVE_NEWS_${i}_VERSION})
  string(APPEND ENTRY_VERSION "-${TINTWAVE_DEB_REVISION}")
  string(REGEX REPLACE "([^\n]*\n)" "  \\1" ENTRY_CHANGES "${TINTWAVE_NEWS_${i}_LINES}")
  tintwave_changelog_date(ENTRY_DATE ${TINTWAVE_NEWS_${i}_YEAR} ${TINTWAVE_NEWS_${i}_MONTH} ${TINTWAVE_NEWS_${i}_DAY})
  string(CONFIGURE "${entry_template}" entry @ONLY)
  if(i GREATER 1)
    string(APPEND changelog "\n")
  endif()
  string(APPEND changelog "${entry}")
endforeach()
tintwave_write_if_changed(${TINTWAVE_PACKAGE_DOCS}/changelog.Debian "${changelog}")
# The package is not uploaded to Debian: a first entry closes no bug there.
if(TINTWAVE_NEWS_COUNT EQUAL 1)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/lintian-overrides ${TINTWAVE_PACKAGE_DOCS}/lintian-overrides COPYONLY)
else()
  file(REMOVE ${TINTWAVE_PACKAGE_DOCS}/lintian-overrides)
endif()

# The release's changes, for people: NEWS beside the package's documents.
install(FILES ${PROJECT_SOURCE_DIR}/NEWS DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintwave)
set(CPACK_PACKAGE_VERSION ${TINTWAVE_UPSTREAM_VERSION})
set(CPACK_PACKAGE_VENDOR "the Tintwave developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "palette-cycling picture viewer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TINTWAVE_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TINTWAVE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font the window's on-screen line is drawn in; the libraries come from
# dpkg-shlibdeps after it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# Called only when asked for (the export tool's video output).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
# The screen saver that runs the hack.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The long description, after the summary line; CPack indents it and marks
# the empty line between the paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "Tintwave shows one 320 x 400, 256-colour BMP picture full screen and
brings it to life by palette cycling: a range of its colour table turns
by one place every frame, continuously or back and forth. It shows the
picture full screen, in a window, in the terminal or nowhere, and can
write a copy of a picture with new animation parameters.

tintwave-play plays Deluxe Paint ILBM and PBM pictures and Canvas Cycle
JSON scenes with all their cycling ranges; started from the menu entry it
plays the sample scenes and pictures in turn, full screen.

The package holds the viewer, the player, the tools tintwave-convert and
tintwave-export with their manual pages, sample pictures and scenes, the
menu entry, an Open-with entry for BMP files, and a screen saver for
xscreensaver.")
# After CPack has installed everything into its staging directory: the
# manual pages and NEWS compressed and the package's documents added, as
# Debian lays them out.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stage_package.cmake)
set(CPACK_TINTWAVE_PACKAGE_DOCS ${TINTWAVE_PACKAGE_DOCS})

# The source release: what git tracks, under tintwave-VERSION/.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "tintwave-${TINTWAVE_VERSION}")
set(CPACK_TINTWAVE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TINTWAVE_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake)
include(CPack)
