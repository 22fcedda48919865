#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a person gets it: made by CPack from the build,
# unpacked with dpkg-deb into a temporary directory, every program in it
# run, every manual page rendered, the desktop entry and icon checked, and
# lintian run over it.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one package, got ${debs[*]}"; exit 1; }
deb=${debs[0]}
root=$work/root
dpkg-deb -x "$deb" "$root"
field() { dpkg-deb -f "$deb" "$1"; }

# The version is the one the program prints, in Debian's form.
usage=$(env -u TINTWAVE_MESSAGES "$root/usr/bin/tintwave") || fail "tintwave without arguments"
printed=$(sed -n 's/^Version: //p' <<< "$usage")
[ -n "$printed" ] || fail "no version in the usage text"
expected=$(sed -E 's/^([0-9.]+)(.+)$/\1~\2/' <<< "$printed")
[[ $(field Version) == "$expected"-* ]] || fail "package version $(field Version), program prints $printed"
[ "$(basename "$deb")" = "tintwave_$(field Version)_$(field Architecture).deb" ] || fail "file name $(basename "$deb")"
[[ $(field Depends) == *libsdl2* && $(field Depends) == *libc6* ]] || fail "Depends: $(field Depends)"
[[ $(field Recommends) == *ffmpeg* ]] || fail "Recommends: $(field Recommends)"

# Every program answers: the viewer with its usage, the others with --help.
count=0
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  count=$((count + 1))
  if [ "$name" = tintwave ]; then continue; fi
  "$program" --help > "$work/help.txt" 2>&1 || fail "$name --help: status $?"
  [ -s "$work/help.txt" ] || fail "$name --help says nothing"
done
[ "$count" -ge 1 ] || fail "no programs in usr/bin"

# The unpacked viewer shows an unpacked sample and ends by itself.
samples=("$root"/usr/share/tintwave/*.bmp)
[ ${#samples[@]} -eq 5 ] || fail "samples: ${samples[*]}"
TINTWAVE_DISPLAY=none timeout 60 "$root/usr/bin/tintwave" -1 -f -f -f "${samples[0]}" < /dev/null > "$work/show.txt" ||
  fail "showing ${samples[0]}: status $?"
[ ! -s "$work/show.txt" ] || fail "the showing printed: $(cat "$work/show.txt")"

# Every manual page renders without a warning; each program has one.
pages=("$root"/usr/share/man/man*/*)
for page in "${pages[@]}"; do
  [[ $page == *.gz ]] || fail "manual page not compressed: $page"
  if ! zcat "$page" | groff -man -Tutf8 -ww -z 2> "$work/groff.txt" || [ -s "$work/groff.txt" ]; then
    fail "$(basename "$page") does not render: $(cat "$work/groff.txt")"
  fi
  man -l "$page" 2>/dev/null | grep -q . || fail "man -l $(basename "$page") shows nothing"
done
for program in "$root"/usr/bin/*; do
  [ -e "$root/usr/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for $(basename "$program")"
done

# The desktop entry: valid, opens BMP files with the packaged viewer, and
# names an icon the package holds; nothing makes it a default.
entry=$root/usr/share/applications/tintwave.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'MimeType=image/bmp;' "$entry" || fail "no MimeType=image/bmp"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == *TINTWAVE_MESSAGES=dialog* ]] || fail "Exec does not ask for the message box: $exec_line"
command=$(tr ' ' '\n' <<< "$exec_line" | grep -v '=' | grep -vx 'env' | head -n 1)
[ -x "$root/usr/bin/$command" ] || fail "Exec runs $command, which is not in the package"
icon=$(sed -n 's/^Icon=//p' "$entry")
icons=("$root"/usr/share/icons/hicolor/*/apps/"$icon".png)
[ -e "${icons[0]}" ] || fail "no icon $icon"
for file in "${icons[@]}"; do
  size=$(basename "$(dirname "$(dirname "$file")")")
  file -b "$file" | grep -q "PNG image data, ${size/x/ x }," || fail "$file is not a ${size} PNG: $(file -b "$file")"
done
if dpkg-deb -c "$deb" | grep -Eq 'mimeapps\.list|defaults\.list'; then fail "the package sets a default application"; fi

# lintian: warnings are allowed, errors are not.
if command -v lintian > /dev/null; then
  lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
  if grep -q '^E:' "$work/lintian.txt"; then
    grep '^E:' "$work/lintian.txt"
    fail "lintian reports errors"
  fi
else
  echo "lintian is not installed: not run"
fi

echo "$(basename "$deb"): $(dpkg-deb -c "$deb" | grep -vc '/$') files"
[ "$failures" -eq 0 ] && echo "package test passed" || exit 1
