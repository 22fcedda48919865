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
# draws, and the programs on top. Only the platform's folders make the
# system's calls, so only they include a system's headers.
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
# No system call above platform/: a file of a layer outside platform/
# includes no header of a system. The headers known: POSIX's and Linux's
# (unistd.h, fcntl.h, spawn.h, termios.h, poll.h, dirent.h, dlfcn.h,
# pthread.h, pwd.h, grp.h, sched.h, syslog.h, glob.h, libgen.h, netdb.h,
# sys/, arpa/, netinet/, linux/, asm/), the signals (signal.h and <csignal>:
# the C library declares signal(), but which signals come is the system's),
# Windows' (windows.h, win*.h, io.h, direct.h, process.h, conio.h, tchar.h,
# shellapi.h, shlobj.h, objbase.h, commctrl.h), DOS's (dos.h, i86.h,
# bios.h, dpmi.h, go32.h), and the window system's and the browser's
# (SDL2/, SDL.h, X11/, emscripten.h, emscripten/).
set(system_headers
    "(unistd|fcntl|spawn|termios|poll|dirent|dlfcn|pthread|pwd|grp|sched|syslog|glob|libgen|netdb)\\.h"
    "(sys|arpa|netinet|linux|asm)/.*"
    "signal\\.h" "csignal"
    "windows\\.h" "win[a-z0-9_]*\\.h" "(io|direct|process|conio|tchar|shellapi|shlobj|objbase|commctrl)\\.h"
    "(dos|i86|bios|dpmi|go32)\\.h"
    "SDL2/.*" "SDL\\.h" "X11/.*" "emscripten\\.h" "emscripten/.*")
list(JOIN system_headers "|" system_pattern)
set(system_failures)
foreach(layer ${layers})
  string(SUBSTRING "${layer}/" 0 9 start)
  if(start STREQUAL "platform/")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" included "${line}")
      if(included MATCHES "^(${system_pattern})$")
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        list(APPEND system_failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures OR system_failures)
  set(text)
  if(failures)
    list(JOIN failures "\n" lines)
    string(APPEND text "includes from a folder above:\n${lines}\n")
  endif()
  if(system_failures)
    list(JOIN system_failures "\n" lines)
    string(APPEND text "a system's header above platform/ (ask the platform's interface instead):\n${lines}\n")
  endif()
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every include points down or sideways, and none above platform/ names a system's header")
