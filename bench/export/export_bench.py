# SPDX-License-Identifier: MIT
"""tintwave-export against the two usual ways of making such a GIF.

export_bench.py TINTWAVE_EXPORT SAMPLE_DIR WORK_DIR [sample ...]

For every sample, on the same frames: tintwave-export from the picture;
ImageMagick (`convert -layers Optimize`) and ffmpeg (palettegen +
paletteuse) from the exact frames as PNG files, written by tintwave-export
beforehand and not timed. Printed: bytes, wall time (the best of three runs), pixels that differ from
the exact frames (at every state's start, as a player shows it), and the
largest timing error of a frame's start (the cycle's end included).

Then the same for a 640 x 480 scene of 16 ranges (the harbour sample scene,
or, where the build has not drawn it, one generated here with the same
ranges), once as it plays and once blended over 4 s. Its exact frames come
from the tests' stepping model (tests/export/scene_model.py), not from the
program: the state at every 1/50 s on which it changed (every one with
blend), a last one too short for GIF's 2/100 s folded into the one before.
"""
import os
import random
import shutil
import subprocess
import sys
import time
from fractions import Fraction

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "export"))
import scene_model  # noqa: E402

EXPORT, SAMPLE_DIR, WORK = sys.argv[1:4]
SCENES = ["harbour", "harbour-blend"]
SAMPLES = sys.argv[4:] or ["waterfall", "lake", "plasma", "campfire", "aurora"] + SCENES
CONVERT = shutil.which("convert", path="/usr/bin") or "convert"
TICK_MS = Fraction(65536 * 1000, 1193182)
STATE_MS = 2 * TICK_MS  # the samples' pace: 100 ms, two ticks


def timed(command, output, env=None):
    """The best wall time of three runs (the machine may be busy)."""
    best = None
    for _ in range(3):
        if os.path.exists(output):
            os.remove(output)
        began = time.monotonic()
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        if result.returncode != 0:
            sys.exit("%s failed: %s" % (command[0], result.stderr.decode(errors="replace").strip()))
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


# The harbour scene's ranges: CRNG rate and entries, forward or reverse.
HARBOUR_RANGES = [(3072, 94, 117, 0), (4608, 118, 129, 1), (2048, 130, 137, 1), (1024, 138, 153, 0),
                  (1536, 154, 157, 0), (1280, 158, 165, 0), (16384, 166, 173, 0), (12288, 174, 185, 0),
                  (9216, 186, 191, 1), (1792, 192, 207, 0), (2560, 208, 215, 0), (2816, 216, 223, 0),
                  (5120, 224, 231, 1), (6144, 232, 239, 0), (2304, 240, 247, 1), (3584, 248, 255, 0)]


def generated_scene(path):
    """640 x 480, a still gradient of 94 colours and the harbour's 16 ranges,
    each in a patch of its own somewhere in the picture."""
    generator = random.Random(7)
    palette = [(i * 2, i, 255 - i * 2) for i in range(94)]
    palette += [tuple(generator.randrange(256) for _ in range(3)) for _ in range(94, 256)]
    rows = [bytearray((y // 6 + x // 80) % 94 for x in range(640)) for y in range(480)]
    chunks = b""
    for k, (rate, low, high, reverse) in enumerate(HARBOUR_RANGES):
        left, top = 20 + (k % 4) * 155, 15 + (k // 4) * 118
        n = high - low + 1
        for y in range(top, top + 60 + 10 * (k % 3)):
            for x in range(left, left + 90 + 12 * (k % 5)):
                if (x * 7 + y * 3) % (k + 5) < 3:
                    rows[y][x] = low + (x + y) % n
        chunks += scene_model.crng(low, high, rate, bool(reverse))
    with open(path, "wb") as file:
        file.write(scene_model.ilbm(640, 480, [bytes(row) for row in rows], palette, chunks))


def magick_environment():
    """ImageMagick holds every frame at once: 853 of 640 x 480 pass Debian's
    default limit of 1 GiB of pixel cache."""
    directory = os.path.join(WORK, "magick-policy")
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "policy.xml"), "w") as file:
        file.write('<policymap>\n  <policy domain="resource" name="memory" value="4GiB"/>\n'
                   '  <policy domain="resource" name="map" value="8GiB"/>\n'
                   '  <policy domain="resource" name="disk" value="16GiB"/>\n</policymap>\n')
    return dict(os.environ, MAGICK_CONFIGURE_PATH=directory)


def scene_case(name, directory):
    """The scene file, the export's arguments, its length, blend, and its
    exact frames: (start, palette) pairs."""
    scene = os.path.join(SAMPLE_DIR, "harbour.lbm")
    if not os.path.exists(scene):
        scene = os.path.join(WORK, "sixteen-ranges.lbm")
        generated_scene(scene)
    with open(scene, "rb") as file:
        ilbm = scene_model.Ilbm(file.read())
    blend = name.endswith("-blend")
    period = scene_model.scene_period(ilbm.ranges)
    length = Fraction(4) if blend else period if period <= 60 else Fraction(10)
    arguments = ["--blend", "--seconds", "4"] if blend else []
    grid = Fraction(1, 50)
    shown = sorted(set(b for row in ilbm.rows for b in row))
    exact, last = [], None
    k = 0
    while k * grid < length:
        palette = scene_model.palette_at(ilbm.palette, ilbm.ranges, k * grid, blend)
        looks = [palette[i] for i in shown]
        if looks != last:
            exact.append((k * grid, palette))
            last = looks
        k += 1
    if len(exact) > 1 and int(length * 100 + Fraction(1, 2)) - int(exact[-1][0] * 100 + Fraction(1, 2)) < 2:
        exact.pop()
    indices = Image.frombytes("P", (ilbm.width, ilbm.height), b"".join(ilbm.rows))
    images = []
    for f, (_, palette) in enumerate(exact):
        image = indices.copy()
        image.putpalette([c for colour in palette for c in colour])
        image.save(os.path.join(directory, "frame_%04d.png" % f))
        images.append(image.convert("RGB"))
    return scene, arguments, length, [start for start, _ in exact], images


def measure_scene(path, starts, length, exact):
    """Bytes, pixels wrong (at every exact frame's start, what the file shows
    then) and the largest error of a frame's start (the end included)."""
    frames, file_starts = decoded(path)
    file_starts = [Fraction(ms, 1000) for ms in file_starts]
    wrong, f = 0, 0
    for start, expected in zip(starts, exact):
        while f + 1 < len(frames) and file_starts[f + 1] <= start + Fraction(1, 200):
            f += 1
        wrong += differing_pixels(frames[f], expected)
    # Each exact start against the file's nearest frame start (a frame
    # repeated or merged has no start of its own to miss), and the ends.
    errors = [min(abs(start - at) for at in file_starts[:-1]) for start in starts]
    timing = "%.2f ms" % (1000 * float(max(errors + [abs(file_starts[-1] - length)])))
    return os.path.getsize(path), wrong, timing


def bench_scene(name, rows):
    directory = os.path.join(WORK, name)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    scene, arguments, length, starts, exact = scene_case(name, directory)
    ours = os.path.join(directory, "tintwave-export.gif")
    our_time = timed([EXPORT, "--quiet"] + arguments + [scene, ours], ours)
    # The others get the same frames with the same delays, each start
    # rounded to the nearest 1/100 s as ours are.
    centiseconds = [int(start * 100 + Fraction(1, 2)) for start in starts + [length]]
    pngs = [os.path.join(directory, "frame_%04d.png" % f) for f in range(len(exact))]
    magick = os.path.join(directory, "imagemagick.gif")
    command = [CONVERT, "-loop", "0"]
    for f, png in enumerate(pngs):
        command += ["-delay", "%dx100" % (centiseconds[f + 1] - centiseconds[f]), png]
    magick_time = timed(command + ["-layers", "Optimize", magick], magick, magick_environment())
    # ffmpeg takes frames at a constant rate: every 1/50 s its frame, a
    # frame that lasts longer repeated (ffmpeg's concat list rounds each
    # duration to 1/25 s).
    k = 0
    for f, png in enumerate(pngs):
        for _ in range(max(1, (centiseconds[f + 1] - centiseconds[f] + 1) // 2)):
            os.link(png, os.path.join(directory, "grid_%05d.png" % k))
            k += 1
    ffmpeg = os.path.join(directory, "ffmpeg.gif")
    ffmpeg_time = timed(["ffmpeg", "-v", "error", "-y", "-framerate", "50", "-i", os.path.join(directory, "grid_%05d.png"),
                         "-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0", ffmpeg], ffmpeg)
    for tool, path, seconds in (("tintwave-export", ours, our_time), ("ImageMagick", magick, magick_time),
                                ("ffmpeg", ffmpeg, ffmpeg_time)):
        size, wrong, timing = measure_scene(path, starts, length, exact)
        rows.append((name, len(exact), tool, size, seconds, wrong, timing))
        print("%-14s %4d frames  %-16s %10d bytes  %8.2f s  %10d pixels wrong  timing error %s" %
              (name, len(exact), tool, size, seconds, wrong, timing), flush=True)


def main():
    os.makedirs(WORK, exist_ok=True)
    rows = []
    for name in SAMPLES:
        if name in SCENES:
            bench_scene(name, rows)
            continue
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
