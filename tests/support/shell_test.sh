# SPDX-License-Identifier: MIT
# What the shell tests share, sourced first: a work folder that goes away
# at the end, fail() that counts a failure and goes on, and finish NAME that
# ends with the verdict. The programs the test starts get none of what a
# person may have set for their own use (cleared_environment.txt), and
# HOME is an empty folder in the work folder.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r name; do
  case $name in
    '' | '#'*) ;;
    *'*') for set_name in $(compgen -e); do [[ $set_name != "${name%\*}"* ]] || unset "$set_name"; done ;;
    *) unset "$name" ;;
  esac
done < "$(dirname "${BASH_SOURCE[0]}")/cleared_environment.txt"
export HOME=$work/home
mkdir "$HOME"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1 passed"
}
