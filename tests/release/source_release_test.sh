#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source release as a person gets it: the tarball CPack makes from this
# build's CPackSourceConfig.cmake holds the project under tintwave-VERSION/
# and exactly the files git tracks; unpacked into an empty folder, with no
# git to be had, it configures, builds the programs and the tests of the
# text-mode program, the terminal display and one export group, and passes
# them; and released again from there, it holds the same files.
#   source_release_test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/../support/shell_test.sh"
build=$1
source=$2
jobs=$(nproc)

version=$(env -u TINTWAVE_MESSAGES "$build/tintwave" | sed -n 's/^Version: //p')
top=tintwave-$version
cpack --config "$build/CPackSourceConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
tarball=$work/out/$top.tar.gz
[ -f "$tarball" ] || { echo "FAIL: no $top.tar.gz, only: $(ls "$work/out")"; exit 1; }

# The files of a tarball, without its top folder.
tarball_files() { tar -tzf "$1" | grep -v '/$' | sed "s|^$top/||" | sort; }
outside=$(tar -tzf "$tarball" | grep -v "^$top/" || true)
[ -z "$outside" ] || fail "entries outside $top/: $outside"
files=$(tarball_files "$tarball")
for file in CMakeLists.txt base/run.h LICENSE NEWS; do
  grep -qx "$file" <<< "$files" || fail "no $file at the top of $top/"
done
if git_top=$(git -C "$source" rev-parse --show-toplevel 2> /dev/null) &&
   [ "$(cd "$git_top" && pwd -P)" = "$(cd "$source" && pwd -P)" ]; then
  tracked=$(git -C "$source" -c core.quotePath=false ls-files | while IFS= read -r file; do
    [ -e "$source/$file" ] && echo "$file"
  done | sort)
  if ! diff <(echo "$tracked") <(echo "$files") > "$work/difference"; then
    fail "the tarball is not what git tracks (< tracked only, > tarball only):"$'\n'"$(cat "$work/difference")"
  fi
else
  echo "the source is not a git checkout: the tarball's files are not compared with git's"
fi

# Unpacked into an empty folder; git is not there for the build: a stand-in
# that fails records every call.
mkdir "$work/unpacked" "$work/no-git"
tar -xzf "$tarball" -C "$work/unpacked"
tree=$work/unpacked/$top
[ -z "$(find "$tree" -name .git)" ] || fail "a .git in the unpacked tree"
printf '#!/bin/sh\necho "git $*" >> "%s"\nexit 128\n' "$work/git-calls" > "$work/no-git/git"
chmod +x "$work/no-git/git"
export PATH="$work/no-git:$PATH"

cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release > "$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log"; echo "FAIL: configuring the unpacked source"; exit 1; }
targets=(tintwave tintwave-convert tintwave-export
         foundation_tests smoke_tests showing_program_tests terminal_tests make_fixture)
if grep -rqs --include=CMakeLists.txt 'add_executable(tintwave-play' "$tree"; then
  targets+=(tintwave-play)
fi
start=$SECONDS
cmake --build "$tree/build" -j "$jobs" --target "${targets[@]}" > "$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; echo "FAIL: building ${targets[*]}"; exit 1; }
echo "built ${targets[*]} in $((SECONDS - start)) s"
[ ! -s "$work/git-calls" ] || fail "configuring or building called git: $(cat "$work/git-calls")"
for program in "${targets[@]:0:3}" "${targets[@]:8}"; do
  [ -x "$tree/build/$program" ] || fail "no $program built"
done

subset='^((Smoke|RunExits|SettingsFile|Report|Writer|Program|Terminal[A-Za-z]*)\.|export_Frames$|sources_carry_licence_identifier$)'
if ctest --test-dir "$tree/build" -j "$jobs" --no-tests=error --output-on-failure -R "$subset" > "$work/ctest.log" 2>&1; then
  grep -E 'tests passed|Total Test time' "$work/ctest.log"
else
  cat "$work/ctest.log"
  fail "tests of the unpacked source"
fi

# Released again from the unpacked tree (no git, a build tree inside it).
cpack --config "$tree/build/CPackSourceConfig.cmake" -B "$work/again" > "$work/again.log" 2>&1 ||
  { cat "$work/again.log"; fail "cpack in the unpacked tree"; }
if [ -f "$work/again/$top.tar.gz" ] &&
   ! diff <(echo "$files") <(tarball_files "$work/again/$top.tar.gz") > "$work/difference"; then
  fail "released again, the tarball differs (< first, > again):"$'\n'"$(cat "$work/difference")"
fi

echo "$top.tar.gz: $(wc -l <<< "$files") files, $(du -k "$tarball" | cut -f1) KiB"
finish "source release test"
