# SPDX-License-Identifier: MIT
"""tintwave-export against the two usual ways of making such a GIF.

export_bench.py TINTWAVE_EXPORT SAMPLE_DIR WORK_DIR [sample ...]

For every sample, on the same frames: tintwave-export from the picture;
ImageMagick (`convert -layers Optimize`) and ffmpeg (palettegen +
paletteuse) from the exact frames as PNG files, written by tintwave-export
beforehand and not timed. Printed: bytes, wall time (the best of three runs), pixels that differ from
the exact frames (at every state's start, as a player shows it), and the
largest timing error of a frame's start (the cycle's end included).
"""
import os
import shutil
import subprocess
import sys
import time
from fractions import Fraction

from PIL import Image, ImageChops

EXPORT, SAMPLE_DIR, WORK = sys.argv[1:4]
SAMPLES = sys.argv[4:] or ["waterfall", "lake", "plasma", "campfire", "aurora"]
CONVERT = shutil.which("convert", path="/usr/bin") or "convert"
TICK_MS = Fraction(65536 * 1000, 1193182)
STATE_MS = 2 * TICK_MS  # the samples' pace: 100 ms, two ticks


def timed(command, output):
    """The best wall time of three runs (the machine may be busy)."""
    best = None
    for _ in range(3):
        if os.path.exists(output):
            os.remove(output)
        began = time.monotonic()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.monotonic() - began
        best = elapsed if best is None else min(best, elapsed)
    return best


def decoded(path):
    image = Image.open(path)
    frames, starts, at = [], [], 0
    for f in range(image.n_frames):
        image.seek(f)
        image.load()
        frames.append(image.convert("RGB"))
        starts.append(at)
        at += image.info.get("duration", 0)
    starts.append(at)
    return frames, starts


def differing_pixels(a, b):
    red, green, blue = ImageChops.difference(a, b).split()
    largest = ImageChops.lighter(ImageChops.lighter(red, green), blue)
    return a.size[0] * a.size[1] - largest.histogram()[0]


def measure(path, exact):
    """Bytes, pixels wrong and the largest timing error of one file."""
    frames, starts = decoded(path)
    wrong, timing = 0, "n/a"
    if len(frames) == len(exact):
        # Frame k against state k, and each start against the exact one.
        wrong = sum(differing_pixels(frame, state) for frame, state in zip(frames, exact))
        timing = "%.2f ms" % max(abs(float(starts[k] - k * STATE_MS)) for k in range(len(exact) + 1))
    else:
        # Merged frames: what the file shows in the middle of each state.
        f = 0
        for s, expected in enumerate(exact):
            while f + 1 < len(frames) and starts[f + 1] <= (s + Fraction(1, 2)) * STATE_MS:
                f += 1
            wrong += differing_pixels(frames[f], expected)
    return os.path.getsize(path), wrong, timing


def main():
    os.makedirs(WORK, exist_ok=True)
    rows = []
    for name in SAMPLES:
        picture = os.path.join(SAMPLE_DIR, name + ".bmp")
        directory = os.path.join(WORK, name)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        ours = os.path.join(directory, "tintwave-export.gif")
        our_time = timed([EXPORT, "--quiet", picture, ours], ours)
        # The exact frames, one PNG per state of the cycle.
        with open(picture, "rb") as file:
            header = file.read(52)
        colours = 256 - header[50]
        states = 2 * (colours - 1) if header[51] else colours
        exact = []
        for k in range(states):
            png = os.path.join(directory, "frame_%04d.png" % k)
            subprocess.run([EXPORT, "--quiet", "--frame", str(k), picture, png], check=True)
            exact.append(Image.open(png).convert("RGB"))

        magick = os.path.join(directory, "imagemagick.gif")
        pngs = [os.path.join(directory, "frame_%04d.png" % k) for k in range(states)]
        magick_time = timed([CONVERT, "-delay", "%dx100000" % round(STATE_MS * 100), "-loop", "0"] + pngs +
                            ["-layers", "Optimize", magick], magick)
        ffmpeg = os.path.join(directory, "ffmpeg.gif")
        ffmpeg_time = timed(["ffmpeg", "-v", "error", "-y", "-framerate", "1193182/131072",
                             "-i", os.path.join(directory, "frame_%04d.png"),
                             "-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0", ffmpeg], ffmpeg)
        for tool, path, seconds in (("tintwave-export", ours, our_time), ("ImageMagick", magick, magick_time),
                                    ("ffmpeg", ffmpeg, ffmpeg_time)):
            size, wrong, timing = measure(path, exact)
            rows.append((name, states, tool, size, seconds, wrong, timing))
            print("%-10s %4d states  %-16s %10d bytes  %8.2f s  %10d pixels wrong  timing error %s" %
                  (name, states, tool, size, seconds, wrong, timing), flush=True)

    print()
    print("| sample | states | tool | bytes | wall time | pixels wrong | largest timing error |")
    print("|---|---|---|---|---|---|---|")
    for name, states, tool, size, seconds, wrong, timing in rows:
        print("| %s | %d | %s | %d | %.2f s | %d | %s |" % (name, states, tool, size, seconds, wrong, timing))


main()
