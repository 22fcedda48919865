#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a build's tests again with a person's own settings set against them:
# every name of cleared_environment.txt set to a value that would change
# what a program does, or stop it (no display but TINTWAVE_DISPLAY=none, a
# Wayland desktop's SDL_VIDEODRIVER, a dumb terminal, an X display and a
# tmux that are not there, ...), and HOME and XDG_CONFIG_HOME folders whose
# settings file sets another pace. A test passes here only if each program
# it starts gets the environment it needs and nothing else. Left out are
# the fuzzers (label fuzz), which start no program, and the release's tests
# that build a tree of their own (label release).
#   hostile_environment.sh BUILD_DIR [CTEST_OPTION...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shift

settings=$(mktemp -d /tmp/tintwave-hostile.XXXXXX)
trap 'rm -rf "$settings"' EXIT
mkdir -p "$settings/home/.config/tintwave" "$settings/config/tintwave"
# A frame time of 37 ms where the default is 100.
echo 37 > "$settings/home/.config/tintwave/tintwave.ini"
echo 37 > "$settings/config/tintwave/tintwave.ini"
export HOME=$settings/home XDG_CONFIG_HOME=$settings/config
export TINTWAVE_DISPLAY=none TINTWAVE_RENDER=full TINTWAVE_COLORS=16 TINTWAVE_MESSAGES=dialog
export SDL_VIDEODRIVER=wayland SDL_RENDER_DRIVER=opengles2
export DISPLAY=:7177 WAYLAND_DISPLAY=tintwave-hostile XSCREENSAVER_WINDOW=0x7177
export TERM=dumb COLORTERM=truecolor LINES=7 COLUMNS=13
export TMUX=$settings/tmux,7177,0 TMUX_PANE=%7
# Not cleared (the programs follow the person's clock), but no test may
# count on the machine's time zone either.
export TZ=XYZ-13:30

# Every name the tests clear has a value here.
while read -r name; do
  case $name in '' | '#'*) continue ;; esac
  if [[ $name == *'*' ]]; then
    compgen -e | grep -q "^${name%\*}" || { echo "hostile_environment.sh: no value for $name" >&2; exit 2; }
  elif [ -z "${!name+set}" ]; then
    echo "hostile_environment.sh: no value for $name" >&2
    exit 2
  fi
done < "$here/cleared_environment.txt"

ctest --test-dir "$build" -LE '^(fuzz|release)$' "$@"
