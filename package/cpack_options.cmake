# SPDX-License-Identifier: MIT
# Read by CPack for each package it makes (CPACK_PROJECT_CONFIG_FILE). The
# Debian package needs nothing more; the source release (made from
# CPackSourceConfig.cmake, which installs no project) is set up here: the
# project at the top of tintwave-VERSION/, not under the Debian package's
# /usr, none of the package's staging steps, and exactly the files git
# tracks.
if(CPACK_INSTALL_CMAKE_PROJECTS)
  return()  # the Debian package
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_SET_DESTDIR OFF)
unset(CPACK_PRE_BUILD_SCRIPTS)

# The files git tracks, as they are in the working tree, copied to a tree of
# their own that CPack packs whole. Without git (a tree unpacked from a
# source release) the source tree is packed as it is, without build trees.
set(source "${CPACK_TINTWAVE_SOURCE_DIR}")
find_program(git_program git)
set(tracked "")
if(git_program)
  execute_process(COMMAND "${git_program}" -C "${source}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${source}" real_source)
  endif()
  if(status EQUAL 0 AND top STREQUAL real_source)
    execute_process(COMMAND "${git_program}" -C "${source}" -c core.quotePath=false ls-files
                    OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "git ls-files failed in ${source}")
    endif()
  endif()
endif()

if(tracked STREQUAL "")
  # Build trees are marked by their CMakeCache.txt.
  file(GLOB_RECURSE caches LIST_DIRECTORIES false "${source}/*/CMakeCache.txt")
  set(ignored "/\\.git/" "/node_modules/" "/__pycache__/" "\\.o$")
  foreach(cache ${caches})
    get_filename_component(build "${cache}" DIRECTORY)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" build "${build}")
    list(APPEND ignored "^${build}/")
  endforeach()
  set(CPACK_INSTALLED_DIRECTORIES "${source};/")
  set(CPACK_IGNORE_FILES ${ignored})
  return()
endif()

set(tree "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/source-tree")
file(REMOVE_RECURSE "${tree}")
# One name a line; git quotes only a name with a control character, a
# quote or a backslash in it, which a source file never has.
string(REPLACE ";" "\\;" tracked "${tracked}")
string(REPLACE "\n" ";" tracked "${tracked}")
foreach(path IN LISTS tracked)
  if(path MATCHES "^\"")
    message(FATAL_ERROR "a tracked file's name the source release cannot hold: ${path}")
  endif()
  if(path STREQUAL "" OR NOT EXISTS "${source}/${path}")
    continue()  # the list's end, or a file deleted and not yet committed
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  file(COPY "${source}/${path}" DESTINATION "${tree}/${dir}")
endforeach()
set(CPACK_INSTALLED_DIRECTORIES "${tree};/")
set(CPACK_IGNORE_FILES "")
