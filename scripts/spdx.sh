#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The licence identifier line at the top of every source file, script and
# build file of the project, in the comment form of each kind of file:
#   spdx.sh [SOURCE_DIR]          adds the line where it is missing
#   spdx.sh --check [SOURCE_DIR]  lists the files that lack it; status 1 if any
# Adding is safe to repeat: a file that carries an identifier already (any
# licence) is left as it is. In a git checkout the files are those git
# tracks (when adding, also the new ones it does not ignore); in a tree
# without git, every file but build trees, .git and node_modules. Data
# (pictures, JSON, lock files, corpora, package lists) has no comment form
# and is left alone.
set -euo pipefail
mode=add
if [ "${1:-}" = "--check" ]; then
  mode=check
  shift
fi
src=$(cd "${1:-$(dirname "$0")/..}" && pwd -P)
identifier='SPDX-License-Identifier: MIT'

# How a file of each kind writes a one-line comment (empty: no comment form).
comment_style() {
  local path=$1 name=${1##*/}
  name=${name%.in}  # a template is the kind of file it makes
  case $name in
    CMakeLists.txt | *.cmake | *.sh | *.bash | *.py | *.desktop) echo hash; return ;;
    *.cpp | *.cc | *.c | *.h | *.hpp | *.js | *.mjs | *.cjs) echo slash; return ;;
    *.ld) echo block; return ;;
    *.html | *.htm | *.xml) echo markup; return ;;
    *.[1-9]) echo roff; return ;;
    *.json | *.lock | *.txt | *.md | *.png | *.gif | *.bmp | *.lbm | *.ilbm | *.iff | *.pbm | *.webp | *.jpg) return ;;
  esac
  if [ "$(head -c 2 "$src/$path")" = '#!' ]; then
    echo hash  # a script without an extension
  elif [[ $path == package/* && $name != *.* ]]; then
    echo hash  # Debian's package files: copyright, changelog, overrides
  fi
}

comment_line() {
  case $1 in
    hash) echo "# $identifier" ;;
    slash) echo "// $identifier" ;;
    block) echo "/* $identifier */" ;;
    markup) echo "<!-- $identifier -->" ;;
    roff) echo ".\\\" $identifier" ;;
  esac
}

has_identifier() { head -n 5 "$src/$1" | grep -q 'SPDX-License-Identifier:'; }

# The lines that must stay first: a #! line, an XML declaration or HTML
# doctype, a roff preprocessor line, and after them Python's coding line.
prelude_lines() {
  local count=0 line
  while IFS= read -r line && [ "$count" -lt 2 ]; do
    if { [ "$count" -eq 0 ] && [[ $line == '#!'* || $line == '<?xml'* || $line == '<!'[Dd][Oo][Cc]* || $line == "'\\\""* ]]; } ||
       [[ $line =~ ^#.*coding[:=] ]]; then
      count=$((count + 1))
    else
      break
    fi
  done < "$src/$1"
  echo "$count"
}

add_identifier() {
  local path=$1 line=$2 keep temp
  keep=$(prelude_lines "$path")
  temp=$(mktemp)
  {
    head -n "$keep" "$src/$path"
    echo "$line"
    tail -n +"$((keep + 1))" "$src/$path"
  } > "$temp"
  cat "$temp" > "$src/$path"  # the file keeps its mode
  rm -f "$temp"
}

list_files() {
  local top
  if top=$(git -C "$src" rev-parse --show-toplevel 2> /dev/null) && [ "$(cd "$top" && pwd -P)" = "$src" ]; then
    if [ "$mode" = check ]; then
      git -C "$src" ls-files -z
    else
      git -C "$src" ls-files -z --cached --others --exclude-standard
    fi
    return
  fi
  # No git: every file, without build trees (a CMakeCache.txt marks one).
  cd "$src"
  local prune=(-name .git -o -name node_modules -o -name __pycache__)
  while IFS= read -r -d '' build; do
    prune+=(-o -path "$build")
  done < <(find . -name CMakeCache.txt -printf '%h\0')
  find . \( "${prune[@]}" \) -prune -o -type f -printf '%P\0'
}

missing=()
while IFS= read -r -d '' path; do
  [ -f "$src/$path" ] && [ ! -L "$src/$path" ] || continue
  style=$(comment_style "$path")
  [ -n "$style" ] || continue
  has_identifier "$path" && continue
  if [ "$mode" = check ]; then
    missing+=("$path")
  else
    add_identifier "$path" "$(comment_line "$style")"
    echo "added: $path"
  fi
done < <(list_files)

if [ "$mode" = check ] && [ ${#missing[@]} -gt 0 ]; then
  echo "No SPDX-License-Identifier line at the top (scripts/spdx.sh adds it):"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
exit 0
