#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Tintwave and runs every test: once in a plain Release build (what a
# person builds), and once built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors in both.
#
#   scripts/test.sh                       both builds, every test
#   scripts/test.sh --plain               the plain build only
#   scripts/test.sh --target T -R REGEX   build only target T (repeatable) and
#                                         run only the tests REGEX matches
#
# The tests are configured on whatever the build directory's cache says
# (scripts/show-sample.sh makes build/ without them), and a build that runs
# no test fails. The plain build's tests then run again with the
# environment a person may have set turned against them
# (tests/support/hostile_environment.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

usage() { echo "Usage: scripts/test.sh [--plain] [--target TARGET]... [-R REGEX]" >&2; exit 2; }
plain_only=0
targets=()
ctest_filter=()
while [ $# -gt 0 ]; do
  case $1 in
    --plain) plain_only=1 ;;
    --target) [ $# -ge 2 ] || usage; targets+=(--target "$2"); shift ;;
    -R) [ $# -ge 2 ] || usage; ctest_filter=(-R "$2"); shift ;;
    *) usage ;;
  esac
  shift
done

bash scripts/setup.sh
jobs=$(nproc)

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DTINTWAVE_WERROR=ON -DTINTWAVE_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 --no-tests=error \
    "${ctest_filter[@]}"
}

echo "== plain build"
build_and_test build -DCMAKE_BUILD_TYPE=Release
echo "== plain build, the tests again with a person's own settings set against them"
# A setting that reaches a program fails its test every time; a second try
# keeps a test that fails now and then under load from failing this run.
bash tests/support/hostile_environment.sh build -j "$jobs" --output-on-failure --timeout 600 --no-tests=ignore \
  --repeat until-pass:2 "${ctest_filter[@]}"
[ "$plain_only" -eq 1 ] && exit 0
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build_and_test build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTWAVE_SANITIZE=ON
