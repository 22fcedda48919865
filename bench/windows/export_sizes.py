# SPDX-License-Identifier: MIT
"""tintwave-export.exe under Wine beside the Linux build's tintwave-export:
the GIF sizes and the wall times on the samples.

export_sizes.py LINUX_EXPORT WINDOWS_EXPORT SAMPLE_DIR WORK_DIR

Both builds write the same images (the test, tests/windows/
windows_export_test.cpp, compares their frames); the Windows build's
imaging component codes each image's pixels where Linux has giflib, so the
sizes differ by that coding alone. The Wine prefix is made afresh in
WORK_DIR. Printed: a Markdown table of bytes, the ratio and each build's
wall time (one run: under Wine a whole day takes minutes).
"""
import os
import shutil
import subprocess
import sys
import time

LINUX, WINDOWS, SAMPLES, WORK = sys.argv[1:5]
CASES = [
    ("`waterfall.bmp` (the viewer's own)", ["waterfall.bmp"]),
    ("`harbour.lbm`", ["harbour.lbm"]),
    ("`harbour.lbm --blend`", ["--blend", "harbour.lbm"]),
    ("`valley.json --time 06:00 --day-length 60` (a whole day)",
     ["--time", "06:00", "--day-length", "60", "valley.json"]),
]


def timed(command, output, env=None):
    if os.path.exists(output):
        os.remove(output)
    began = time.monotonic()
    result = subprocess.run(command, cwd=WORK, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (command, result.stderr.decode(errors="replace").strip()))
    return time.monotonic() - began, os.path.getsize(output)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    for name in ("waterfall.bmp", "harbour.lbm", "valley.json"):
        shutil.copy(os.path.join(SAMPLES, name), WORK)
    wine = dict(os.environ, WINEPREFIX=os.path.join(WORK, "prefix"), WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    subprocess.run(["wineboot", "-i"], env=wine, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    print("| GIF (default options) | Linux | Windows (Wine) | Windows / Linux | Linux time | Wine time |")
    print("|---|---|---|---|---|---|")
    for title, args in CASES:
        linux_time, linux_size = timed([LINUX, "--quiet"] + args + ["linux.gif"], os.path.join(WORK, "linux.gif"))
        wine_time, wine_size = timed(["wine", WINDOWS, "--quiet"] + args + ["windows.gif"],
                                     os.path.join(WORK, "windows.gif"), wine)
        print("| %s | %s bytes | %s bytes | %.3f | %.2f s | %.1f s |" % (
            title, format(linux_size, ","), format(wine_size, ","), wine_size / linux_size, linux_time, wine_time),
            flush=True)
    subprocess.run(["wineserver", "-k"], env=wine)


main()
