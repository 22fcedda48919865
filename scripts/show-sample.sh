#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Tintwave and its sample pictures, and shows one of them the way the
# program chooses by default: full screen on a desktop, in the terminal
# where there is no window system. Any key ends the showing.
#
#   scripts/show-sample.sh [options]          options as for tintwave, e.g. -i
#   SAMPLE=build/samples/lake.bmp scripts/show-sample.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh --build-only
# A fresh build directory needs no tests; an existing one keeps its settings.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTWAVE_TESTS=OFF >/dev/null
fi
cmake --build build -j "$(nproc)" --target tintwave samples
exec ./build/tintwave "$@" "${SAMPLE:-build/samples/waterfall.bmp}"
