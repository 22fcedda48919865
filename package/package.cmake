# SPDX-License-Identifier: MIT
# The Debian package, made by CPack: `cmake --build build --target package`
# (or `cpack -G DEB` in the build directory) writes tintwave_VERSION_ARCH.deb.
# It holds whatever `cmake --install` installs, every component: the
# programs, their manual pages, the samples, the desktop entry and its icon.

# The desktop entry and the icon drawn from a sample at build time.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tintwave.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TINTWAVE_ICON}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${TINTWAVE_ICON_SIZE}x${TINTWAVE_ICON_SIZE}/apps)

# Debian's form of the version: "0.94alpha" sorts before 0.94 as 0.94~alpha.
if(TINTWAVE_VERSION_SUFFIX)
  set(TINTWAVE_UPSTREAM_VERSION "${TINTWAVE_VERSION_NUMBER}~${TINTWAVE_VERSION_SUFFIX}")
else()
  set(TINTWAVE_UPSTREAM_VERSION "${TINTWAVE_VERSION_NUMBER}")
endif()
set(TINTWAVE_DEB_REVISION 1)
set(TINTWAVE_DEB_VERSION "${TINTWAVE_UPSTREAM_VERSION}-${TINTWAVE_DEB_REVISION}")
set(TINTWAVE_PACKAGE_MAINTAINER "Tintwave maintainers <maintainers@tintwave.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

# The package's documents: the copyright note and a changelog of this build.
string(TIMESTAMP TINTWAVE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TINTWAVE_PACKAGE_DOCS ${PROJECT_BINARY_DIR}/package-docs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${TINTWAVE_PACKAGE_DOCS}/changelog.Debian @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${TINTWAVE_PACKAGE_DOCS}/copyright COPYONLY)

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
# Called only when asked for (the export tool's video output).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The long description, after the summary line; CPack indents it and marks
# the empty line between the paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "Tintwave shows one 320 x 400, 256-colour BMP picture full screen and
brings it to life by palette cycling: a range of its colour table turns
by one place every frame, continuously or back and forth. It shows the
picture full screen, in a window, in the terminal or nowhere, and can
write a copy of a picture with new animation parameters.

The package holds the viewer, its tools and manual pages, five sample
pictures and an Open-with entry for BMP files.")
# After CPack has installed everything into its staging directory: the
# manual pages compressed and the package's documents added, as Debian
# lays them out.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stage_package.cmake)
set(CPACK_TINTWAVE_PACKAGE_DOCS ${TINTWAVE_PACKAGE_DOCS})
include(CPack)
