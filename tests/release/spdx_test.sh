#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/spdx.sh on a small tree without git: each kind of file gets the
# identifier in its own comment form, below the lines that must stay first;
# data is left alone; a second run changes nothing; --check names exactly
# the files without it, and a build tree inside the source is not looked at.
#   spdx_test.sh SPDX_SCRIPT
source "$(dirname "$0")/../support/shell_test.sh"
script=$1
id='SPDX-License-Identifier: MIT'

# file | before | after
cases=(
  "core/a.cpp"            $'int x;\n'                                   "// $id"$'\nint x;\n'
  "core/b.h"              $'int y;'                                     "// $id"$'\nint y;'
  "CMakeLists.txt"        $'project(x)\n'                               "# $id"$'\nproject(x)\n'
  "tools/run"             $'#!/bin/sh\necho\n'                          $'#!/bin/sh\n'"# $id"$'\necho\n'
  "tools/t.py"            $'#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n"""Doc."""\n' \
                          $'#!/usr/bin/env python3\n# -*- coding: utf-8 -*-\n'"# $id"$'\n"""Doc."""\n'
  "web/page.html"         $'<!DOCTYPE html>\n<html>\n'                  $'<!DOCTYPE html>\n'"<!-- $id -->"$'\n<html>\n'
  "package/x.metainfo.xml" $'<?xml version="1.0"?>\n<component/>\n'    $'<?xml version="1.0"?>\n'"<!-- $id -->"$'\n<component/>\n'
  "doc/table.1"           $'\'\\" t\n.TH T 1\n'                        $'\'\\" t\n'".\\\" $id"$'\n.TH T 1\n'
  "doc/plain.1"           $'.TH P 1\n'                                  ".\\\" $id"$'\n.TH P 1\n'
  "dos/link.ld"           $'SECTIONS {}\n'                              "/* $id */"$'\nSECTIONS {}\n'
  "package/entry.desktop.in" $'[Desktop Entry]\n'                       "# $id"$'\n[Desktop Entry]\n'
  "package/copyright"     $'Format: x\n'                                "# $id"$'\nFormat: x\n'
  "other.cmake"           $'# SPDX-License-Identifier: Apache-2.0\nx()\n' $'# SPDX-License-Identifier: Apache-2.0\nx()\n'
  "data/scene.json"       $'{}\n'                                       $'{}\n'
  "data/list.txt"         $'zlib1g\n'                                   $'zlib1g\n'
  "data/seed.lbm"         $'FORM\n'                                     $'FORM\n'
  "notes.md"              $'# Notes\n'                                  $'# Notes\n'
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  mkdir -p "$(dirname "$work/${cases[i]}")"
  printf '%s' "${cases[i + 1]}" > "$work/${cases[i]}"
done
chmod 755 "$work/tools/run"
# A build tree inside the source: its generated CMake files are not ours.
mkdir -p "$work/out/sub"
: > "$work/out/CMakeCache.txt"
printf 'x()\n' > "$work/out/sub/cmake_install.cmake"

check=$(bash "$script" --check "$work" 2>&1) && fail "--check passed before adding"
listed=$(sed -n 's/^  //p' <<< "$check" | sort)
expected=$(for ((i = 0; i < ${#cases[@]}; i += 3)); do
  [ "${cases[i + 1]}" = "${cases[i + 2]}" ] || echo "${cases[i]}"
done | sort)
[ "$listed" = "$expected" ] || fail "--check listed:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"

bash "$script" "$work" > /dev/null
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  got=$(cat "$work/${cases[i]}"; echo .)
  [ "${got%.}" = "${cases[i + 2]}" ] || fail "${cases[i]} became:"$'\n'"${got%.}"
done
[ -x "$work/tools/run" ] || fail "tools/run lost its execute permission"
[ "$(cat "$work/out/sub/cmake_install.cmake")" = "x()" ] || fail "a file of the build tree was changed"

again=$(bash "$script" "$work")
[ -z "$again" ] || fail "the second run changed: $again"
bash "$script" --check "$work" > /dev/null || fail "--check fails after adding"

finish "spdx test"
