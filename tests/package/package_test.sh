#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a person gets it: made by CPack from the build,
# unpacked with dpkg-deb into a temporary directory, every program in it
# run, every manual page rendered, the desktop entries, their launcher and
# icon, the AppStream entry and the package's documents checked, and lintian
# run over it.
#   package_test.sh BUILD_DIR
source "$(dirname "$0")/../support/shell_test.sh"
build=$1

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
[[ $(field Depends) == *fonts-dejavu-core* && $(field Depends) == *libsdl2-ttf* ]] || fail "Depends: $(field Depends)"
[[ $(field Recommends) == *ffmpeg* ]] || fail "Recommends: $(field Recommends)"
[[ $(field Suggests) == *xscreensaver* ]] || fail "Suggests: $(field Suggests)"
# The screen saver: the hack where Debian's xscreensaver looks for hacks,
# starting the packaged player, and its settings file where
# xscreensaver-settings looks, named as the hack is.
hack=$root/usr/libexec/xscreensaver/tintwave
[ -x "$hack" ] || fail "no executable hack in /usr/libexec/xscreensaver"
grep -q 'player=$(dirname "$0")/../../bin/tintwave-play$' "$hack" || fail "the hack does not start ../../bin/tintwave-play"
xmllint --noout "$root/usr/share/xscreensaver/config/tintwave.xml" || fail "no well-formed settings file for xscreensaver"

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
scenes=("$root"/usr/share/tintwave/*.lbm)
[ ${#scenes[@]} -eq 3 ] || fail "scenes: ${scenes[*]}"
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

# The desktop entries: both valid; each starts a packaged program through
# the packaged launcher and names an icon the package holds.
applications=$root/usr/share/applications
entry=$applications/tintwave.desktop
play_entry=$applications/tintwave-play.desktop
menu_entry=$applications/io.github.tintwave.Tintwave.desktop
key() { sed -n "s/^$1=//p" "$2"; }
launcher=
for file in "$entry" "$play_entry" "$menu_entry"; do
  name=$(basename "$file")
  [ -e "$file" ] || { fail "no $name"; continue; }
  desktop-file-validate "$file" || fail "desktop-file-validate $name"
  read -r command program rest <<< "$(key Exec "$file")"
  [[ $command == /* && -x $root$command ]] || fail "$name: Exec runs $command, which is not in the package"
  launcher=$command
  [ "$program" = "$(key TryExec "$file")" ] || fail "$name: Exec starts $program, TryExec names $(key TryExec "$file")"
  icon=$(key Icon "$file")
  icons=("$root"/usr/share/icons/hicolor/*/apps/"$icon".png)
  [ -e "${icons[0]}" ] || fail "$name: no icon $icon"
  for picture in "${icons[@]}"; do
    size=$(basename "$(dirname "$(dirname "$picture")")")
    file -b "$picture" | grep -q "PNG image data, ${size/x/ x }," || fail "$picture is not a ${size} PNG: $(file -b "$picture")"
  done
done
# "Open with": BMP and ILBM files in the player, out of the menu, never a
# default; the viewer's own entry names no file type.
[ "$(key Exec "$entry")" = "$launcher tintwave %f" ] || fail "Exec of tintwave.desktop: $(key Exec "$entry")"
if grep -q '^MimeType=' "$entry"; then fail "the viewer's entry is offered for files: $(key MimeType "$entry")"; fi
grep -qx 'NoDisplay=true' "$entry" || fail "the viewer's entry shows in the menu"
[ "$(key Exec "$play_entry")" = "$launcher tintwave-play %F" ] || fail "Exec of tintwave-play.desktop: $(key Exec "$play_entry")"
grep -qx 'MimeType=image/x-ilbm;image/bmp;' "$play_entry" || fail "the player's MimeType: $(key MimeType "$play_entry")"
grep -qx 'NoDisplay=true' "$play_entry" || fail "the player's Open-with entry shows in the menu"
if dpkg-deb -c "$deb" | grep -Eq 'mimeapps\.list|defaults\.list'; then fail "the package sets a default application"; fi
# The menu entry: the gallery, shown in the menu.
[ "$(key Exec "$menu_entry")" = "$launcher tintwave-play" ] || fail "Exec of the menu entry: $(key Exec "$menu_entry")"
[ "$(key Name "$menu_entry")" = Tintwave ] || fail "menu entry's name: $(key Name "$menu_entry")"
[ "$(key Categories "$menu_entry")" = 'Graphics;Viewer;' ] || fail "menu entry's categories: $(key Categories "$menu_entry")"
if grep -q '^NoDisplay=true' "$menu_entry"; then fail "the menu entry is hidden"; fi

# What a desktop takes for a BMP file, and what /etc/mailcap runs for one,
# with the package's entries alone and beside another BMP viewer (eog's
# installed entry): xdg-mime's choice over the entries and the cache
# update-desktop-database makes of them (as the package's trigger does), in
# a home with no choices of its own; and the mailcap lines of Debian's
# update-mime, its paths pointed at these entries.
other_viewer=/usr/share/applications/org.gnome.eog.desktop
update_mime=$(command -v update-mime || echo /usr/sbin/update-mime)
for system in alone beside-eog; do
  apps=$work/$system/applications
  mkdir -p "$apps" "$work/$system/home" "$work/$system/mime-packages"
  cp "$entry" "$play_entry" "$menu_entry" "$apps/"
  if [ $system = beside-eog ]; then
    [ -e "$other_viewer" ] || { echo "eog is not installed: the entries are not tried beside it"; continue; }
    cp "$other_viewer" "$apps/"
  fi
  update-desktop-database "$apps"
  default=$(env -i PATH="$PATH" HOME="$work/$system/home" XDG_DATA_HOME="$work/$system/home/data" \
            XDG_CONFIG_HOME="$work/$system/home/config" XDG_CONFIG_DIRS="$work/$system/none" \
            XDG_DATA_DIRS="$work/$system" xdg-mime query default image/bmp)
  [ -x "$update_mime" ] || { echo "update-mime is not installed: no mailcap"; continue; }
  sed -e "s|^my \$conffile\s*=.*|my \$conffile = '$work/$system/none';|" \
      -e "s|^my \$mailcap\s*=.*|my \$mailcap = '$work/$system/mailcap';|" \
      -e "s|^my \$mimedir\s*=.*|my \$mimedir = '$work/$system/mime-packages';|" \
      -e "s|^my \$appsdir\s*=.*|my \$appsdir = '$apps';|" \
      -e "s|^my \$orderfile\s*=.*|my \$orderfile = '$work/$system/none';|" "$update_mime" > "$work/update-mime"
  env -u DPKG_RUNNING_VERSION perl "$work/update-mime" || fail "update-mime over the entries ($system)"
  bmp_line=$(grep -m1 '^image/bmp;' "$work/$system/mailcap" || true)
  if grep -q "desktop-start tintwave %s" "$work/$system/mailcap"; then
    fail "mailcap hands files to the viewer ($system): $(grep 'desktop-start tintwave %s' "$work/$system/mailcap")"
  fi
  case $system in
    alone)
      [ "$default" = tintwave-play.desktop ] || fail "alone, the default for BMP is $default, not the player"
      [[ $bmp_line == "image/bmp; $launcher tintwave-play %s;"* ]] || fail "alone, mailcap's BMP line: $bmp_line" ;;
    beside-eog)
      [ "$default" = org.gnome.eog.desktop ] || fail "beside eog, the default for BMP is $default"
      [[ $bmp_line == "image/bmp; eog %s;"* ]] || fail "beside eog, mailcap's first BMP line: $bmp_line"
      grep -q "^image/bmp; $launcher tintwave-play %s;" "$work/$system/mailcap" ||
        fail "beside eog, mailcap has no line for the player" ;;
  esac
done

# The launcher: the named program of its own installation, full screen and
# with the message box, whatever the caller's environment says; tried with
# a stand-in program beside a copy of it, then with the packaged viewer.
fake=$work/fake
mkdir -p "$fake$(dirname "$launcher")" "$fake/usr/bin"
cp "$root$launcher" "$fake$launcher"
printf '#!/bin/sh\necho "$TINTWAVE_DISPLAY $TINTWAVE_MESSAGES" "$@"\n' > "$fake/usr/bin/tintwave"
chmod +x "$fake/usr/bin/tintwave"
started=$(TINTWAVE_DISPLAY=window "$fake$launcher" tintwave "/pictures/a b.bmp") || fail "launcher: status $?"
[ "$started" = "fullscreen dialog /pictures/a b.bmp" ] || fail "launcher started: $started"
"$fake$launcher" ../../bin/tintwave > /dev/null 2>&1 && fail "launcher ran a path"
# No display: the packaged viewer's usage text comes through the launcher.
through=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root$launcher" tintwave) || fail "packaged launcher: status $?"
[ "$through" = "$usage" ] || fail "the packaged launcher printed: $through"

# The AppStream entry: valid, starting the menu entry, listing every
# program, with this version's release.
metainfo=$root/usr/share/metainfo/io.github.tintwave.Tintwave.metainfo.xml
if [ -e "$metainfo" ]; then
  appstreamcli validate --no-net --strict "$metainfo" > "$work/appstream.txt" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.txt")"
  grep -q "<launchable type=\"desktop-id\">$(basename "$menu_entry")</launchable>" "$metainfo" ||
    fail "the AppStream entry does not launch $(basename "$menu_entry")"
  for program in "$root"/usr/bin/*; do
    grep -q "<binary>$(basename "$program")</binary>" "$metainfo" || fail "the AppStream entry lacks $(basename "$program")"
  done
  grep -q "<release version=\"$printed\"" "$metainfo" || fail "the AppStream entry has no release $printed"
else
  fail "no AppStream entry"
fi

# The package's documents: the copyright file in Debian's machine-readable
# form, a changelog that dpkg reads with the package's version first, NEWS.
docs=$root/usr/share/doc/tintwave
head -n 1 "$docs/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -qx 'Copyright: 2026 The Tintwave developers' "$docs/copyright" || fail "copyright: no holder"
[ "$(grep -c '^License: MIT$' "$docs/copyright")" -eq 2 ] || fail "copyright: no MIT licence paragraph"
zcat "$docs/changelog.Debian.gz" > "$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(field Version)" ] || fail "changelog's version"
zcat "$docs/NEWS.gz" | grep -q "^Tintwave $printed (" || fail "NEWS has no section for $printed"

# The gallery, started headless, ends by itself.
if [ -e "$root/usr/bin/tintwave-play" ]; then
  TINTWAVE_DISPLAY=none timeout 60 "$root/usr/bin/tintwave-play" --seconds 2 < /dev/null > "$work/gallery.txt" 2>&1 ||
    fail "tintwave-play --seconds 2: status $?: $(cat "$work/gallery.txt")"
else
  echo "no usr/bin/tintwave-play in the package: the gallery is not tried"
fi

# lintian: no error and no warning, and no override left unused.
if command -v lintian > /dev/null; then
  lintian --display-info --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
  if grep -Eq '^[EW]:|unused-override|mismatched-override' "$work/lintian.txt"; then
    grep -E '^[EW]:|unused-override|mismatched-override' "$work/lintian.txt"
    fail "lintian reports errors or warnings"
  fi
else
  echo "lintian is not installed: not run"
fi

echo "$(basename "$deb"): $(dpkg-deb -c "$deb" | grep -vc '/$') files"
finish "package test"
