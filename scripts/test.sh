#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Tintwave and runs every test: once in a plain Release build (what a
# person builds), and once built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors in both.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
jobs=$(nproc)

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DTINTWAVE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

echo "== plain build"
build_and_test build -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build_and_test build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTWAVE_SANITIZE=ON
