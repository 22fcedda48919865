#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The screen saver's hack as xscreensaver starts it: what it makes of each
# option of its settings file for the player (a stand-in beside a copy of
# it records its arguments), the defaults the settings file leaves to it,
# and one line and status 1 for options it refuses; and the line of
# ~/.xscreensaver that `cmake --install` gives for it: the hack by name
# where Debian's daemon looks for hacks, by its full path anywhere else,
# quoted where the shell would split it.
#   hack_test.sh HACK BUILD_DIR
source "$(dirname "$0")/../support/shell_test.sh"
hack=$1
build=$2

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

# Installed under DESTDIR with each prefix; the path the line names, as the
# daemon's shell reads it (empty: the hack by name).
while IFS='|' read -r prefix named; do
  stage=$work/stage
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
    { fail "cmake --install --prefix $prefix: $(tail -n 3 "$work/install.log")"; continue; }
  hack_path=$prefix/libexec/xscreensaver/tintwave
  [ -x "$stage$hack_path" ] || fail "--prefix $prefix: no hack at $hack_path"
  grep -qxF -- "-- The screen saver's hack is $hack_path." "$work/install.log" ||
    fail "--prefix $prefix: the installation does not say the hack is $hack_path"
  command=$(sed -n 's/^--   "Tintwave"  \(.*\) --root  \\n\\$/\1/p' "$work/install.log")
  eval "words=($command)"
  if [ -z "$named" ]; then
    [ "$command" = tintwave ] || fail "--prefix $prefix: the line starts [$command], not the hack by name"
  elif [ ${#words[@]} -ne 1 ] || [ "${words[0]}" != "$named" ]; then
    fail "--prefix $prefix: the line starts [$command], which the shell reads as [${words[*]}]"
  fi
done << 'EOF'
/usr|
/usr/local|/usr/local/libexec/xscreensaver/tintwave
/opt/scenes of a day|/opt/scenes of a day/libexec/xscreensaver/tintwave
/opt/it's $HOME|/opt/it's $HOME/libexec/xscreensaver/tintwave
EOF

finish "hack test"
