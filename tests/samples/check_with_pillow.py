# SPDX-License-Identifier: MIT
"""Pillow's view of the samples and of picture_to_png's output.

check_with_pillow.py SAMPLE_DIR PICTURE_TO_PNG WORK_DIR

Every sample must open as a 320 x 400 paletted image, use its cycled range
in enough pixels, and change visibly at every rotation step once the colour
table is cut to the adapter's 6 bits. The PNG renderings must open and show
the same colours as the picture, at the screen's shape (every pixel twice as
wide), and later frames the colours after the right number of steps.
"""
import glob
import os
import subprocess
import sys

from PIL import Image

sample_dir, picture_to_png, work_dir = sys.argv[1:4]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def six_bit_palette(image):
    flat = image.getpalette()
    return [tuple(c >> 2 for c in flat[3 * i:3 * i + 3]) for i in range(256)]


def rotated(palette, cycle_start, steps):
    """The colour table after `steps` forward steps: every colour one index down."""
    n = 256 - cycle_start
    return palette[:cycle_start] + [palette[cycle_start + (k + steps) % n] for k in range(n)]


def widen(colour):
    return tuple(c << 2 | c >> 4 for c in colour)


samples = sorted(glob.glob(os.path.join(sample_dir, "*.bmp")))
check(len(samples) >= 4, "expected at least four samples, found %d" % len(samples))
for path in samples:
    name = os.path.basename(path)
    with open(path, "rb") as f:
        cycle_start = f.read(51)[50]
    image = Image.open(path)
    image.load()
    check(image.size == (320, 400) and image.mode == "P", "%s: %s %s" % (name, image.size, image.mode))
    pixels = list(image.getdata())
    palette = six_bit_palette(image)
    n = 256 - cycle_start
    counts = [0] * 256
    for p in pixels:
        counts[p] += 1
    cycled = sum(counts[cycle_start:])
    check(cycled >= len(pixels) // 100, "%s: only %d pixels in the cycled range" % (name, cycled))
    for step in range(n):
        before = rotated(palette, cycle_start, step)
        after = rotated(palette, cycle_start, step + 1)
        changed = sum(counts[k] for k in range(cycle_start, 256) if before[k] != after[k])
        if changed * 2 < cycled:
            failures.append("%s: step %d changes only %d of %d cycled pixels" % (name, step + 1, changed, cycled))
            break

    # One frame at full size, then three half-size frames five steps apart.
    single = os.path.join(work_dir, name + ".png")
    subprocess.run([picture_to_png, path, single], check=True)
    png = Image.open(single).convert("RGB")
    check(png.size == (640, 400), "%s: PNG size %s" % (name, png.size))
    shown = list(png.getdata())
    expected = [widen(palette[p]) for p in pixels]
    bad = sum(1 for i, colour in enumerate(shown) if colour != expected[(i // 640) * 320 + (i % 640) // 2])
    check(bad == 0, "%s: %d PNG pixels differ from the picture" % (name, bad))

    frames = os.path.join(work_dir, name + "-frames.png")
    subprocess.run([picture_to_png, path, frames, "3", "5", "half"], check=True)
    png = Image.open(frames).convert("RGB")
    check(png.size == (3 * 320 + 2 * 6, 200), "%s: frames PNG size %s" % (name, png.size))
    later = rotated(palette, cycle_start, 10)
    bad = 0
    for y in range(200):
        for x in range(320):
            if png.getpixel((2 * 326 + x, y)) != widen(later[pixels[2 * y * 320 + x]]):
                bad += 1
    check(bad == 0, "%s: %d pixels of the third frame differ" % (name, bad))

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
