# SPDX-License-Identifier: MIT
# What the shell tests share, sourced first: a work folder that goes away
# at the end, fail() that counts a failure and goes on, and finish NAME that
# ends with the verdict.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1 passed"
}
