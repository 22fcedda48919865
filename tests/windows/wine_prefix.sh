#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Wine prefix of one test run: "setup DIR" makes it afresh and keeps its
# server running, so that each program the tests start under Wine starts in
# a fraction of a second; "cleanup DIR" ends the server.
set -euo pipefail
action=$1
prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's set-up needs no display; its windows are never shown.
unset DISPLAY WAYLAND_DISPLAY
case $action in
  setup)
    if [ -d "$prefix" ]; then
      wineserver -k 2>/dev/null || true
      rm -rf "$prefix"
    fi
    mkdir -p "$prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    # Persistent until cleanup (or for ten minutes without a program).
    wineserver -p600 </dev/null >/dev/null 2>&1
    # The first program in a server starts Wine's services, which keep the
    # output of the program that started them open: this one's, not a test's.
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
    ;;
  cleanup)
    wineserver -k 2>/dev/null || true
    ;;
esac
