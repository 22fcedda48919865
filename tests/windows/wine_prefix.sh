#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Wine prefix of one test run and the one X server its windows go to.
# "setup DIR" makes the prefix DIR/prefix afresh, starts Xvfb (its display
# name in DIR/display) and keeps Wine's server running with its desktop on
# that display, so that each program the tests start under Wine starts in a
# fraction of a second; "cleanup DIR" ends both. Wine's desktop belongs to
# the display of the first program that needs one, so every program of the
# run uses this display, and the tests that look at it take turns.
set -euo pipefail
action=$1
dir=$2
export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
stop() {
  # -k only asks the server to end its programs; it ends after them, and
  # writes the registry into the prefix as it goes, so the prefix is taken
  # away (or the display ended) only once it is gone.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -f "$dir/xvfb.pid" ]; then
    # Only the server this script started: a process id may have been
    # given to another program since.
    pid=$(cat "$dir/xvfb.pid")
    if tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q "^Xvfb -displayfd"; then
      kill "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/xvfb.pid" "$dir/display"
  fi
}
case $action in
  setup)
    stop
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # A screen wider than 4:3, so a full-screen picture has bars beside it,
    # and tall enough for the 960 x 720 window.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$dir/display.new" </dev/null >/dev/null 2>&1 &
    echo $! > "$dir/xvfb.pid"
    for _ in $(seq 100); do
      [ -s "$dir/display.new" ] && break
      sleep 0.1
    done
    export DISPLAY=":$(tr -d '\n' < "$dir/display.new")"
    rm -f "$dir/display.new"
    wineboot -i >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    # Persistent until cleanup (or for ten minutes without a program).
    wineserver -p600 </dev/null >/dev/null 2>&1
    # The first program starts Wine's services and its desktop, which keep
    # the output of the program that started them open: this one's, not a
    # test's.
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
    echo "$DISPLAY" > "$dir/display"
    ;;
  cleanup)
    stop
    ;;
esac
