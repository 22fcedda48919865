#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The screen saver as a user meets it: the build installed into a tree of
# its own outside /usr (as --prefix /usr/local puts it), Debian's
# xscreensaver daemon on a private X server, run as an unprivileged user the
# test makes (the daemon launches no hack as root), with a ~/.xscreensaver
# that names only the installed hack, on the line `cmake --install` printed
# for it (its full path), with every option of its settings file set away
# from its default:
# - the settings file is XML, and each of its options reaches the player
#   (the daemon's log has the hack's command line; the player's own
#   command line has what the hack makes of it);
# - -activate shows a scene of the folder in its shape on the screen;
# - -next leaves the daemon answering, the hack ended;
# - -deactivate ends the hack within a second, leaving no process.
#   saver_test.sh BUILD_DIR [PYTHON]
source "$(dirname "$0")/../support/shell_test.sh"
build=$1
# Debian's Python, with Pillow.
python=${2:-/usr/bin/python3}

skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root, to make a user of its own"
for program in xscreensaver xscreensaver-command Xvfb useradd userdel runuser xmllint import; do
  command -v "$program" > /dev/null || skip "$program is not installed"
done
"$python" -c "import PIL" 2> /dev/null || skip "Pillow is not installed for $python"

# The installed tree, readable by the test's user (the build may sit in a
# home only root enters).
tree=$(mktemp -d /tmp/tintwave-saver.XXXXXX)
chmod 755 "$tree"
user=tintwave-saver-$$
xvfb=
daemon=
cleanup() {
  if [ -n "$daemon" ]; then
    kill "$daemon" 2> /dev/null || true
    wait "$daemon" 2> /dev/null || true
  fi
  if id "$user" > /dev/null 2>&1; then
    # Whatever of the test user's still runs (a fault, reported above)
    # goes before the user does.
    pkill -KILL -U "$(id -u "$user")" 2> /dev/null || true
    userdel "$user" 2> /dev/null || true
  fi
  [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null || true
  rm -rf "$tree" "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$tree/local" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
hack=$tree/local/libexec/xscreensaver/tintwave
settings=$tree/local/share/xscreensaver/config/tintwave.xml
[ -x "$hack" ] || { echo "FAIL: no hack in libexec/xscreensaver"; exit 1; }
[ -f "$settings" ] || { echo "FAIL: no settings file in share/xscreensaver/config"; exit 1; }
# The installation says where the hack went and the line to add, which
# names it by its full path: the daemon finds a hack named without a path
# only in /usr/libexec/xscreensaver and on its PATH.
grep -qxF -- "-- The screen saver's hack is $hack." "$work/install.log" ||
  fail "cmake --install does not say where the hack went: $(grep -i hack "$work/install.log")"
line=$(sed -n 's/^--   \("Tintwave"  .*\)  \\n\\$/\1/p' "$work/install.log")
[ "$line" = "\"Tintwave\"  $hack --root" ] || { echo "FAIL: cmake --install gives the line [$line]"; exit 1; }

# Three still scenes, 2 : 1, each two colours side by side.
scenes=$tree/scenes
mkdir "$scenes"
"$python" - "$scenes" << 'PY'
import sys
from PIL import Image
for name, left, right in (("a.png", (255, 0, 0), (0, 0, 255)), ("b.png", (0, 255, 0), (255, 255, 0)),
                          ("c.png", (0, 255, 255), (255, 0, 255))):
    picture = Image.new("RGB", (64, 32), left)
    picture.paste(right, (32, 0, 64, 32))
    picture.quantize(colors=4).save(f"{sys.argv[1]}/{name}")
PY
chmod -R a+rX "$tree"

# The settings file: XML, and the command line that sets every option
# away from its default, as xscreensaver-settings writes it (the day's
# pace only once the player has it).
xmllint --noout "$settings" || fail "the settings file is not well-formed XML"
day=
"$tree/local/bin/tintwave-play" --help | grep -q -- --day-length && day=yes
options=$("$python" - "$settings" "$scenes" "$day" << 'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "tintwave", root.attrib
args = [c.get("arg") for c in root.iter("command")]
kinds = set()
for element in root.iter():
    kinds.add(element.tag)
    if element.tag == "file":
        args.append(element.get("arg").replace("%", sys.argv[2]))
    elif element.tag == "number":
        low, high, default = (float(element.get(k)) for k in ("low", "high", "default"))
        args.append(element.get("arg").replace("%", "%g" % (low if default != low else high)))
    elif element.tag == "boolean":
        args.append(element.get("arg-set"))
    elif element.tag == "select":
        chosen = element.findall("option")[-1].get("arg-set")
        if "--day-length" not in chosen or sys.argv[3]:
            args.append(chosen)
assert {"file", "number", "boolean", "select"} <= kinds, kinds
print(" ".join(args))
PY
) || { echo "FAIL: reading the settings file"; exit 1; }
echo "options: $options"

home=$tree/home
mkdir "$home"
useradd -M -d "$home" -s /bin/sh "$user"
{
  echo "mode: one"
  echo "selected: 0"
  echo "timeout: 1:00:00"
  echo "cycle: 0"
  echo "lock: False"
  echo "fade: False"
  echo "unfade: False"
  echo "splash: False"
  echo "dpmsEnabled: False"
  # The printed line, with the settings file's options after its own
  # --root, as xscreensaver-settings writes them.
  echo "programs: $line${options#--root} \\n"
} > "$home/.xscreensaver"
chown -R "$user" "$home"

# The X server, on a display it picks. -noreset: by default the server
# resets when its last client goes, and turns away a client that connects
# during the reset; the daemon, whose one try at the display fails, then
# ends at once with status 1 and no word. The first look for its answer
# comes and goes just as the daemon connects, and on a loaded machine the
# reset can fall between them.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -n 1 "$work/display")
[ "$display" != : ] || { echo "FAIL: Xvfb did not start"; exit 1; }
as_user() { runuser -u "$user" -- env -i DISPLAY="$display" HOME="$home" PATH=/usr/bin:/bin "$@"; }

as_user xscreensaver --no-splash --log "$home/log" > "$work/daemon.txt" 2>&1 &
daemon=$!
answering() { as_user xscreensaver-command -time > /dev/null 2>&1; }
# Until it answers, or has ended.
for _ in $(seq 100); do answering && break; kill -0 "$daemon" 2> /dev/null || break; sleep 0.1; done
if ! answering; then
  status=running
  kill -0 "$daemon" 2> /dev/null || { status=0; wait "$daemon" || status=$?; daemon=; }
  cat "$work/daemon.txt"
  tail -20 "$home/log" 2> /dev/null || true
  echo "FAIL: the daemon does not answer (daemon: $status)"
  exit 1
fi

uid=$(id -u "$user")
# The user's live processes (an ended one waits as a zombie until the
# system's first process takes it), as PID STATE NAME PARENT.
live() { ps -U "$uid" -o pid=,stat=,comm=,ppid= | awk '$2 !~ /^Z/' || true; }
# The players: not a copy of one that has forked and not yet run another
# program (D-Bus, with no session bus to reach, forks the player to start
# one; on a loaded machine ps can see that copy).
players() {
  live | awk '$3 == "tintwave-play" { pid[$1] = $4 } END { for (p in pid) if (!(pid[p] in pid)) print p }'
}
wait_player() {
  for _ in $(seq 150); do
    [ -n "$(players)" ] && return 0
    sleep 0.1
  done
  return 1
}

# -activate: the hack runs with the options the settings file gave it.
as_user xscreensaver-command -activate > /dev/null || fail "-activate: status $?"
wait_player || { tail -20 "$home/log"; echo "FAIL: no player after -activate"; exit 1; }
player=$(players)
grep -qF "forked \"$hack $options\"" "$home/log" || fail "the log has no launch of \"$hack $options\""
command_line=$(tr '\0' ' ' < "/proc/$player/cmdline")
expected="--next-after 60.000 --root --blend --shuffle"
[ -z "$day" ] || expected="$expected --day-length 120"
expected="$expected -- $scenes "
[[ $command_line == *"/tintwave-play $expected" ]] || fail "the player runs as: $command_line (expected ...$expected)"

# The screen shows one of the scenes: 640 x 320 in the middle, black
# bars above and below (its name in $seen).
scene_seen() {
  seen=
  for _ in $(seq 40); do
    DISPLAY=$display import -window root "$work/shot.png" 2> /dev/null || true
    if seen=$("$python" - "$work/shot.png" << 'PY'
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
scenes = {"a": ((255, 0, 0), (0, 0, 255)), "b": ((0, 255, 0), (255, 255, 0)), "c": ((0, 255, 255), (255, 0, 255))}
at = shot.getpixel
bars = all(at((x, y)) == (0, 0, 0) for x in range(0, 640, 8) for y in list(range(0, 79, 4)) + list(range(401, 480, 4)))
for name, (left, right) in scenes.items():
    if bars and all(at((x, y)) == left for x in range(2, 318, 8) for y in range(82, 398, 8)) and \
            all(at((x, y)) == right for x in range(322, 638, 8) for y in range(82, 398, 8)):
        print(name)
        sys.exit(0)
sys.exit(1)
PY
    ); then break; fi
    sleep 0.25
  done
  [ -n "$seen" ]
}

# ... and the screen shows one of the scenes.
scene_seen || { cp "$work/shot.png" /tmp/tintwave-saver-shot.png; fail "no scene in its shape on the screen (last shot: /tmp/tintwave-saver-shot.png)"; }

# -next: the daemon goes on and answers; our hack was ended for the next.
as_user xscreensaver-command -next > /dev/null || fail "-next: status $?"
for _ in $(seq 30); do [ -z "$(players)" ] && break; sleep 0.1; done
[ -z "$(players | grep -x "$player")" ] || fail "-next left the hack running"
sleep 1
answering || fail "the daemon does not answer after -next"
kill -0 "$daemon" 2> /dev/null || fail "the daemon ended after -next"

# Back to ours, then -deactivate: gone within a second, nothing left.
# Each command waits until the daemon has done with the one before: it
# launches its drawing process (xscreensaver-gfx) afresh for each
# -activate, and on a loaded machine it has been seen to go astray when
# -activate came before the last one had ended and been reaped (it launched
# none for 20 s), and when -deactivate came while the new one was still
# starting (that one never ended). No process of that name, not even one
# ended and not yet reaped, and our scene on the screen, say it has.
as_user xscreensaver-command -deactivate > /dev/null || fail "-deactivate: status $?"
for _ in $(seq 100); do
  [[ $(ps -U "$uid" -o comm= || true) == *xscreensaver-gf* ]] || break
  sleep 0.1
done
as_user xscreensaver-command -activate > /dev/null || fail "-activate again: status $?"
wait_player || fail "no player after the second -activate"
scene_seen || fail "no scene on the screen after the second -activate"
start=$(date +%s%N)
as_user xscreensaver-command -deactivate > /dev/null || fail "-deactivate: status $?"
while [ -n "$(players)" ] && [ $(($(date +%s%N) - start)) -lt 3000000000 ]; do sleep 0.02; done
took=$((($(date +%s%N) - start) / 1000000))
[ -z "$(players)" ] || fail "the player still runs 3 s after -deactivate"
[ "$took" -le 1000 ] || fail "-deactivate took $took ms to end the player"
echo "-deactivate ended the player in $took ms"
kill -0 "$daemon" 2> /dev/null || fail "the daemon ended"
sleep 0.3
# Only the daemon itself remains of the user's processes.
left=$(live | awk '$3 != "xscreensaver"')
[ -z "$left" ] || fail "left running: $left"

finish "screen saver test"
