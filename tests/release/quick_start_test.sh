#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's Quick start in its order, on a fresh tree (the files of the
# source release, unpacked): scripts/show-sample.sh builds the viewer and
# its samples into build/ without the tests and shows a sample to its end
# (-1, no display), then scripts/test.sh on that same build/ turns the tests
# on and runs them. To stay cheap it builds and runs one group of tests; a
# filter that matches no test must make it fail, not pass.
#   quick_start_test.sh BUILD_DIR
source "$(dirname "$0")/../support/shell_test.sh"
build=$1

version=$(env -u TINTWAVE_MESSAGES "$build/tintwave" | sed -n 's/^Version: //p')
top=tintwave-$version
cpack --config "$build/CPackSourceConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
tar -xzf "$work/out/$top.tar.gz" -C "$work"
tree=$work/$top
cache=$tree/build/CMakeCache.txt

start=$SECONDS
if TINTWAVE_DISPLAY=none bash "$tree/scripts/show-sample.sh" -1 -f -f -f < /dev/null > "$work/show.log" 2>&1; then
  echo "show-sample.sh ended by itself in $((SECONDS - start)) s"
else
  tail -n 30 "$work/show.log"
  fail "show-sample.sh -1 with no display ended with status $?"
fi
grep -q '^TINTWAVE_TESTS:BOOL=OFF$' "$cache" ||
  fail "show-sample.sh left build/ with the tests on; this test no longer sees the case it is for"

start=$SECONDS
if bash "$tree/scripts/test.sh" --plain --target smoke_tests -R '^Smoke\.' > "$work/test.log" 2>&1; then
  echo "test.sh ran in $((SECONDS - start)) s: $(grep 'tests passed' "$work/test.log")"
  grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' "$work/test.log" ||
    fail "test.sh ended with status 0 without running a test:"$'\n'"$(tail -n 5 "$work/test.log")"
else
  tail -n 30 "$work/test.log"
  fail "test.sh after show-sample.sh"
fi
grep -q '^TINTWAVE_TESTS:BOOL=ON$' "$cache" || fail "test.sh left the tests off in build/"

if bash "$tree/scripts/test.sh" --plain --target tintwave -R '^NoSuchTest$' > "$work/none.log" 2>&1; then
  tail -n 5 "$work/none.log"
  fail "test.sh ended with status 0 where no test ran"
fi
grep -q 'No tests were found' "$work/none.log" ||
  fail "test.sh failed where no test ran, but not for that:"$'\n'"$(tail -n 5 "$work/none.log")"

finish "quick start test"
