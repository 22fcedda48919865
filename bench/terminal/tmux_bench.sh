#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The terminal display in a real tmux: tintwave-play shows a scene in a
# private tmux server's pane of COLSxROWS cells (a client attached through a
# pty of that size, so tmux also draws for it), and the bench reads what the
# pane sent tmux through pipe-pane: the frames (synchronized updates ended)
# a second and the bytes a frame, over 10 s after 2 s of start-up, with the
# processor time of the player and of the tmux server over the same time.
#
#   tmux_bench.sh BUILD_DIR [SCENE] [SIZE...]     SIZE as COLSxROWS
#   TMUX_BENCH_DETACHED=1 tmux_bench.sh ...        with no client attached
#
# SCENE defaults to the harbour sample (640 x 480, 16 ranges; at 640x240
# every pixel is a half cell). Each size is measured without and with blend.
set -euo pipefail
build=$(cd "$1" && pwd)
scene=$(realpath "${2:-$build/samples/harbour.lbm}")
shift $(( $# >= 2 ? 2 : 1 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(640x240 160x50 80x24)
command -v tmux > /dev/null || { echo "tmux is not installed" >&2; exit 1; }
work=$(mktemp -d)
socket=$work/socket
cleanup() {
  tmux -S "$socket" kill-server 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

warmup=2
window=10
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2> /dev/null || echo 0; }

# Counts, from the pane's output on standard input, the bytes and the ends of
# synchronized updates between WARMUP and WARMUP + WINDOW seconds after the
# first byte.
cat > "$work/count.py" << 'EOF'
import sys, time
warmup, window = float(sys.argv[1]), float(sys.argv[2])
end_mark = b"\x1b[?2026l"
start = None
frames = bytes_in = 0
tail = b""
stdin = sys.stdin.buffer.raw
while True:
    chunk = stdin.read(1 << 16)
    if not chunk:
        break
    now = time.monotonic()
    if start is None:
        start = now
    t = now - start
    if t >= warmup + window:
        break
    if t >= warmup:
        bytes_in += len(chunk)
        frames += (tail + chunk).count(end_mark)
    tail = chunk[-(len(end_mark) - 1):]
print(frames, bytes_in, flush=True)
# Taking the rest, so the pane is never held up by a full pipe.
while stdin.read(1 << 16):
    pass
EOF

printf '| terminal | blend | frames/s | bytes/frame | player cpu | tmux cpu |\n'
printf '|---|---|---|---|---|---|\n'
for size in "${sizes[@]}"; do
  cols=${size%x*}
  rows=${size#*x}
  for blend in "" --blend; do
    tmux -S "$socket" -f /dev/null new-session -d -x "$cols" -y "$rows" 'sleep 1000'
    tmux -S "$socket" set -g status off
    tmux -S "$socket" set -g window-size latest
    tmux -S "$socket" set -g remain-on-exit on
    # A client on a pty of the pane's size, its drawing thrown away.
    client=
    if [ "${TMUX_BENCH_DETACHED:-0}" = 0 ]; then
      script -qfec "stty cols $cols rows $rows; TERM=xterm-256color tmux -S '$socket' attach" /dev/null \
        > /dev/null 2>&1 < /dev/null &
      client=$!
    fi
    sleep 1
    tmux -S "$socket" pipe-pane -o "python3 '$work/count.py' $warmup $window > '$work/counts'"
    tmux -S "$socket" respawn-pane -k \
      "TINTWAVE_DISPLAY=terminal TINTWAVE_COLORS=24bit exec '$build/tintwave-play' $blend --seconds $((warmup + window + 2)) '$scene'"
    player=$(tmux -S "$socket" display -p '#{pane_pid}')
    server=$(tmux -S "$socket" display -p '#{pid}')
    shown=$(tmux -S "$socket" display -p '#{pane_width}x#{pane_height}')
    sleep "$warmup"
    player_start=$(cpu_ticks "$player")
    server_start=$(cpu_ticks "$server")
    sleep "$window"
    player_used=$(( $(cpu_ticks "$player") - player_start ))
    server_used=$(( $(cpu_ticks "$server") - server_start ))
    sleep 3
    tmux -S "$socket" pipe-pane 2> /dev/null || true
    sleep 0.5
    read -r frames bytes < "$work/counts" || { frames=0; bytes=0; }
    awk -v s="$shown" -v b="${blend:-no}" -v f="$frames" -v n="$bytes" -v w="$window" \
        -v p="$player_used" -v x="$server_used" -v t="$ticks" '
      BEGIN { printf "| %s | %s | %.1f | %d | %.1f %% | %.1f %% |\n", s, b == "--blend" ? "yes" : "no",
              f / w, f ? n / f : 0, 100 * p / t / w, 100 * x / t / w }'
    [ -z "$client" ] || kill "$client" 2> /dev/null || true
    tmux -S "$socket" kill-server 2> /dev/null || true
    wait 2> /dev/null || true
  done
done
