#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Wine prefix of one test run and the one X server its windows go to.
# "setup DIR" makes the prefix DIR/prefix afresh, starts Xvfb (its display
# name in DIR/display) and keeps Wine's server running with its desktop on
# that display, so that each program the tests start under Wine starts in a
# fraction of a second; "cleanup DIR" ends both. Wine's desktop belongs to
# the display of the first program that needs one, so every program of the
# run uses this display, and the tests that look at it take turns.
#
# The desktop is kept for the whole run. Wine closes it a second after the
# last program on it ends, and the next program that opens a window starts
# it again, handing it its own standard error: a test that reads a
# program's output to its end then waits for the desktop to close as well
# (a second more for each window, and under load more than the test
# allows). A program of the run's own stays on the desktop until the
# cleanup (or for an hour), after asking for the desktop window itself.
set -euo pipefail
action=$1
dir=$2
export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# How long the desktop is kept at most, should the cleanup never come.
DESKTOP_S=3600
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
  # The writer that keeps the desktop's program waiting, likewise.
  if [ -f "$dir/desktop.pid" ]; then
    pid=$(cat "$dir/desktop.pid")
    if tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q "^sleep $DESKTOP_S"; then
      kill "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$dir/desktop.pid" "$dir/desktop.fifo" "$dir/desktop.up"
}
case $action in
  setup)
    stop
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # A screen wider than 4:3, so a full-screen picture has bars beside it,
    # and tall enough for the 960 x 720 window. -noreset: by default the
    # server resets when its last client goes, and turns away a client
    # that connects during the reset; between two tests (or while Wine's
    # desktop is still being made) the run may have no client for a moment.
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 3>"$dir/display.new" </dev/null >/dev/null 2>&1 &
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
    # The first program starts Wine's services, which keep the output of the
    # program that started them open: this one's, not a test's.
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
    # The desktop's program: on the desktop from its start, it has the
    # desktop window made (rundll32 makes a window of its own), says so, and
    # waits for a line that the writer never sends.
    mkfifo "$dir/desktop.fifo"
    (cd "$dir" && exec wine cmd.exe /c "rundll32.exe user32.dll,GetDesktopWindow & echo up>desktop.up & set /p line=") \
      <"$dir/desktop.fifo" >/dev/null 2>&1 &
    sleep "$DESKTOP_S" >"$dir/desktop.fifo" 2>/dev/null </dev/null &
    echo $! > "$dir/desktop.pid"
    for _ in $(seq 600); do
      [ -f "$dir/desktop.up" ] && break
      sleep 0.1
    done
    [ -f "$dir/desktop.up" ] || { echo "wine_prefix.sh: Wine's desktop did not start" >&2; exit 1; }
    echo "$DISPLAY" > "$dir/display"
    ;;
  cleanup)
    stop
    ;;
esac
