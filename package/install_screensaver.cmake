# SPDX-License-Identifier: MIT
# Run by `cmake --install` once the screen saver's hack is in place: says
# where it went and the line of the programs: list in ~/.xscreensaver that
# makes it a choice of xscreensaver. Debian's daemon finds a hack named
# without a path only in /usr/libexec/xscreensaver and on its PATH; a hack
# it cannot find it starts again and again, on a black screen. So anywhere
# else the line names the hack by its full path, quoted for the shell the
# daemon runs it with where the path needs it. TINTWAVE_HACK_DIR is the
# hack's folder, relative to the prefix unless absolute.
if(IS_ABSOLUTE "${TINTWAVE_HACK_DIR}")
  set(hack_dir "${TINTWAVE_HACK_DIR}")
else()
  set(hack_dir "${CMAKE_INSTALL_PREFIX}/${TINTWAVE_HACK_DIR}")
endif()
string(REGEX REPLACE "/+" "/" hack_dir "${hack_dir}")
string(REGEX REPLACE "(.)/$" "\\1" hack_dir "${hack_dir}")
set(hack "${hack_dir}/tintwave")
message(STATUS "The screen saver's hack is ${hack}.")
if(hack_dir STREQUAL "/usr/libexec/xscreensaver")
  set(command tintwave)
  message(STATUS "To choose it in xscreensaver-settings, add this line to the programs: list of ~/.xscreensaver:")
else()
  set(command "${hack}")
  if(NOT command MATCHES "^[A-Za-z0-9_./+,:=@%-]+$")
    string(REPLACE "'" "'\\''" command "${command}")
    set(command "'${command}'")
  endif()
  message(STATUS "xscreensaver finds a hack named without a path only in /usr/libexec/xscreensaver and on its PATH. "
                 "To choose this one in xscreensaver-settings, add this line, with its full path, "
                 "to the programs: list of ~/.xscreensaver:")
endif()
message(STATUS "  \"Tintwave\"  ${command} --root  \\n\\")
