#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares two builds' exports byte for byte, for a change that must leave
# every written file as it was (a move, a rename, a new shape of the code):
#
#   scripts/check-exports.sh BUILD_A BUILD_B [WORK_DIRECTORY]
#
# The sample pictures, scenes and worlds each build drew, and its desktop
# icon, must be the same files.
# Then every one of them (BUILD_A's copies, so both exporters read the same
# bytes) is exported by each build's tintwave-export as GIF, WebP and PNG,
# with the default options and with a second set that takes other paths
# (the 640x480 mode and the pixel aspect for the pictures; blending, speed
# and scale for the scenes), and each pair of files is compared with cmp.
# A world is exported at fixed times and seeds (never the local time): ten
# seconds from 07:00, a whole day in 60 seconds as GIF (the time-lapse),
# each of its modes held through a fading dusk with blend, and stills at
# 18:00 and midnight.
# Prints one line for each file that differs and a count at the end; the
# status is 0 when every file is the same, 1 otherwise, 2 on bad use.
set -u

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BUILD_A BUILD_B [WORK_DIRECTORY]" >&2
    exit 2
fi
build_a=$1
build_b=$2
for build in "$build_a" "$build_b"; do
    if [ ! -x "$build/tintwave-export" ] || [ ! -d "$build/samples" ]; then
        echo "check-exports: $build: no tintwave-export or samples folder (build it first)" >&2
        exit 2
    fi
done
if [ $# -eq 3 ]; then
    work=$3
    mkdir -p "$work" || exit 2
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/a" "$work/b"

checked=0
differing=0
compare() {  # compare NAME FILE_A FILE_B
    checked=$((checked + 1))
    if ! cmp -s "$2" "$3"; then
        echo "differs: $1"
        differing=$((differing + 1))
    fi
}

inputs=()
for sample in "$build_a"/samples/*.bmp "$build_a"/samples/*.lbm "$build_a"/samples/*.json; do
    [ -e "$sample" ] || continue
    name=$(basename "$sample")
    inputs+=("$sample")
    if [ -e "$build_b/samples/$name" ]; then
        compare "samples/$name" "$sample" "$build_b/samples/$name"
    else
        echo "differs: samples/$name is missing from $build_b"
        differing=$((differing + 1))
    fi
done
# The desktop icon, drawn from a sample by its own writer.
if [ -e "$build_a/desktop/tintwave.png" ] || [ -e "$build_b/desktop/tintwave.png" ]; then
    compare desktop/tintwave.png "$build_a/desktop/tintwave.png" "$build_b/desktop/tintwave.png"
fi
if [ ${#inputs[@]} -eq 0 ]; then
    echo "check-exports: $build_a/samples holds no pictures" >&2
    exit 2
fi

# Writes one export with both builds and compares them.
export_both() {  # export_both INPUT OUTPUT_NAME OPTION...
    local input=$1 output=$2
    shift 2
    local side build
    for side in a b; do
        if [ $side = a ]; then build=$build_a; else build=$build_b; fi
        rm -f "$work/$side/$output"  # a work directory given may hold an earlier run's
        if ! "$build/tintwave-export" --quiet "$@" "$input" "$work/$side/$output" \
                >"$work/$side/$output.out" 2>&1; then
            echo "failed: $build: $output ($(head -n 1 "$work/$side/$output.out"))"
            differing=$((differing + 1))
            return
        fi
    done
    compare "$output" "$work/a/$output" "$work/b/$output"
}

for input in "${inputs[@]}"; do
    name=$(basename "$input")
    stem=${name%.*}
    for extension in gif webp png; do
        # A world's default is the local time, which moves between the runs.
        case $name in *.json) ;; *) export_both "$input" "$stem.$extension" ;; esac
        case $name in
            *.bmp)
                if [ $extension = png ]; then
                    export_both "$input" "$stem-b-aspect.$extension" -b --aspect --frame 3
                else
                    export_both "$input" "$stem-b-aspect.$extension" -b --aspect
                fi
                ;;
            *.json)
                export_both "$input" "$stem-0700.$extension" --time 07:00 --seed 20820
                if [ $extension = png ]; then
                    export_both "$input" "$stem-1800.$extension" --time 18:00 --seed 20820 --at 2.5 --scale 2
                    export_both "$input" "$stem-0000.$extension" --time 00:00 --seed 7
                else
                    for mode in $("$build_a/tintwave-play" --info "$input" 2>/dev/null |
                                  sed -n 's/^ *mode \([^:]*\):.*/\1/p'); do
                        export_both "$input" "$stem-$mode.$extension" --time 18:30 --mode "$mode" \
                            --day-length 600 --seconds 3 --blend --fps 25
                    done
                fi
                if [ $extension = gif ]; then
                    export_both "$input" "$stem-day.$extension" --time 00:00 --seed 20820 --day-length 60
                fi
                ;;
            *)
                if [ $extension = png ]; then
                    export_both "$input" "$stem-blend.$extension" --blend --at 1.3 --scale 2
                else
                    export_both "$input" "$stem-blend.$extension" --blend --speed 2 --seconds 2 --fps 25
                fi
                ;;
        esac
    done
done

echo "check-exports: $checked files compared, $differing differ"
[ $differing -eq 0 ]
