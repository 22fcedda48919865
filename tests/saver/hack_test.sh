#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The screen saver's hack as xscreensaver starts it: what it makes of each
# option of its settings file for the player (a stand-in beside a copy of
# it records its arguments), the defaults the settings file leaves to it,
# and one line and status 1 for options it refuses.
#   hack_test.sh HACK
source "$(dirname "$0")/../support/shell_test.sh"
hack=$1

tree=$work/usr
mkdir -p "$tree/libexec/xscreensaver" "$tree/bin"
cp "$hack" "$tree/libexec/xscreensaver/tintwave"
chmod +x "$tree/libexec/xscreensaver/tintwave"
printf '#!/bin/sh\nfor a in "$@"; do printf "[%%s]" "$a"; done\n' > "$tree/bin/tintwave-play"
chmod +x "$tree/bin/tintwave-play"
run() { "$tree/libexec/xscreensaver/tintwave" "$@"; }

# Arguments, then what the player gets.
while IFS='|' read -r given expected; do
  eval "args=($given)"
  got=$(run "${args[@]}" 2>&1) || fail "$given: status $?: $got"
  [ "$got" = "$expected" ] || fail "$given: the player got $got, not $expected"
done << 'EOF'
|[--next-after][120.000][--root]
--root|[--next-after][120.000][--root]
--root --minutes 5|[--next-after][300.000][--root]
--minutes 0.5 --window-id 0x2a|[--next-after][30.000][--window-id][0x2a]
--root --folder '/scenes/of a day' --blend --shuffle|[--next-after][120.000][--root][--blend][--shuffle][--][/scenes/of a day]
--root --day-length 600 --minutes 1440|[--next-after][86400.000][--root][--day-length][600]
--folder -x --root|[--next-after][120.000][--root][--][-x]
EOF

# Refused, with one line and status 1; the player is not started.
while IFS='|' read -r given line; do
  eval "args=($given)"
  status=0
  got=$(run "${args[@]}" 2>&1) || status=$?
  [ "$status" -eq 1 ] || fail "$given: status $status"
  [ "$got" = "$line" ] || fail "$given: said $got, not $line"
done << 'EOF'
--minutes|tintwave: --minutes needs a value
--minutes abc|tintwave: --minutes takes a number of minutes from 0.1 to 1440, not abc
--minutes 0|tintwave: --minutes takes a number of minutes from 0.1 to 1440, not 0
--minutes 1441|tintwave: --minutes takes a number of minutes from 0.1 to 1440, not 1441
--minutes 1.2.3|tintwave: --minutes takes a number of minutes from 0.1 to 1440, not 1.2.3
--minutes '5;reboot'|tintwave: --minutes takes a number of minutes from 0.1 to 1440, not 5;reboot
--folder ''|tintwave: --folder needs a directory
--fps|tintwave: unknown option --fps (see --help)
EOF

run --help | grep -q -- "--minutes M" || fail "--help does not list --minutes"

finish "hack test"
