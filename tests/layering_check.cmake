# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# The program's folders stack from the bottom up; a file may include its own
# folder's headers and those of the folders below it, never one above. The
# viewer's core at the bottom; then the scene model, the readers and writers
# on it alone, a scene as a player shows it (showing/) and what the programs
# open (opening/: the viewer's picture through the core, and the choice
# among the readers) and the programs' shared command-line values and
# whole-file read (cli/), all portable and under every platform, so that
# the host's player and the page's scene player both run them. The
# platform's folders are layers of their own: the POSIX files (which give
# the whole-file read its side of POSIX), the screen and the presenter
# interface, the host platform's interface and shared rules above them,
# the SDL2 and terminal presenters, and Linux's side of the host above all
# these; then the other platforms. Above the platforms the art the build
# draws, and the programs on top.
set(layers base picture display animation app scene formats showing opening cli
    platform/adapter platform/posix platform/screen platform/host platform/sdl platform/terminal platform/linux
    platform/dos platform/web platform/windows samples player convert export)
# The tests and the benchmarks stand outside: they may include any layer.
set(outside tests bench)
set(failures)
# Every folder of the platform, and every other folder of sources, is one
# of the layers, so a new one is checked too.
file(GLOB platform_parts LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*)
foreach(part ${platform_parts})
  if(IS_DIRECTORY ${SOURCE_DIR}/${part} AND NOT part IN_LIST layers)
    list(APPEND failures "${part}: a folder that is not in the list of layers")
  endif()
endforeach()
file(GLOB top_parts LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(part ${top_parts})
  # A build tree inside the sources is no folder of sources.
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${part} OR part STREQUAL "platform" OR part IN_LIST layers
     OR part IN_LIST outside OR EXISTS ${SOURCE_DIR}/${part}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE part_sources ${SOURCE_DIR}/${part}/*.cpp ${SOURCE_DIR}/${part}/*.h)
  if(part_sources)
    list(APPEND failures "${part}: a folder of sources that is not in the list of layers")
  endif()
endforeach()
# The layer an included path belongs to: the longest layer it lies in, or -1.
function(layer_of path result)
  set(best -1)
  set(best_length 0)
  set(index 0)
  foreach(layer ${layers})
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(start STREQUAL "${layer}/" AND length GREATER best_length)
      set(best ${index})
      set(best_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${result} ${best} PARENT_SCOPE)
endfunction()
set(index 0)
foreach(layer ${layers})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      layer_of("${included}" included_layer)
      if(included_layer GREATER index)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        list(APPEND failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "includes from a folder above:\n${text}")
endif()
message(STATUS "every include points down or sideways")
