#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build and the tests need, from Debian's packages. The
# lists are the *.txt files beside this script, one package a line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here"/packages/*.txt)
if [ "${1:-}" = "--build-only" ]; then
  lists=("$here"/packages/build.txt)
fi

missing=()
for package in $(grep -hv '^\s*#' "${lists[@]}" | awk 'NF {print $1}' | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# The page tests install puppeteer-core with npm. Debian's node comes without
# it (Debian's npm package); a node from elsewhere brings its own, and then
# conflicts with Debian's.
if [ "${1:-}" != "--build-only" ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1; then
  apt_get=(sudo apt-get)
else
  echo "Missing packages: ${missing[*]} (install them as root with apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
