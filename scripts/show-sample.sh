#!/usr/bin/env bash
# Builds Tintwave and shows a sample picture.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh --build-only
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTWAVE_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
exec ./build/tintwave "$@" "${SAMPLE:-build/samples/waterfall.bmp}"
