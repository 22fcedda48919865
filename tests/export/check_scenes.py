# SPDX-License-Identifier: MIT
"""tintwave-export on scenes, read back by independent decoders.

check_scenes.py TINTWAVE_EXPORT MAKE_FIXTURE WORK_DIR [unittest names...]

The scenes are written here: IFF ILBM files (scene_model's small writer)
with CRNG, CCRT and DRNG ranges, a Canvas Cycle JSON scene, and PNG pictures
given --range. Pillow decodes the GIF, WebP and PNG files and ffprobe the
videos. The expected frames come from scene_model's stepping model:
a range of n entries at r steps a second stands at floor(t r) steps at time
t (a swing or a sine swing where its motion says), every frame must show the
state at its start, frames start on the grid, no change on the grid may be
missing, and a seamless file's end must be its first frame.
"""
import json
import math
import os
import random
import re
import resource
import subprocess
import sys
import unittest
from fractions import Fraction

from PIL import Image, ImageChops

import export_support

import scene_model
from scene_model import Range, ccrt, crng, crng_rate, drng, json_rate, palette_at

EXPORT, MAKE_FIXTURE, WORK = sys.argv[1:4]
GRID = Fraction(1, 50)  # GIF and WebP frames start on it


class Picture:
    """Palette indices and 256 colours; what the file shows."""

    def __init__(self, width, height, used, seed=1, colours=256):
        generator = random.Random(seed)
        self.width, self.height = width, height
        self.palette = [tuple(generator.randrange(256) for _ in range(3)) for _ in range(colours)]
        self.palette += [(0, 0, 0)] * (256 - colours)
        used = list(used)
        self.rows = [bytes(used[(x + 3 * y) % len(used)] for x in range(width)) for y in range(height)]
        self.shown = sorted(set(used))

    @classmethod
    def of(cls, ilbm):
        """The picture of an ILBM file read by scene_model."""
        picture = cls.__new__(cls)
        picture.width, picture.height, picture.rows, picture.palette = ilbm.width, ilbm.height, ilbm.rows, ilbm.palette
        picture.shown = sorted(set(b for row in ilbm.rows for b in row))
        return picture

    def indices(self, width=None, height=None, scale=1):
        """The index picture at the output size: each pixel the source pixel
        under its centre, then scale x scale."""
        width, height = width or self.width, height or self.height
        rows = [self.rows[(2 * y + 1) * self.height // (2 * height)] for y in range(height)]
        rows = [bytes(row[(2 * x + 1) * self.width // (2 * width)] for x in range(width)) for row in rows]
        rows = [bytes(b for b in row for _ in range(scale)) for row in rows for _ in range(scale)]
        return Image.frombytes("P", (len(rows[0]), len(rows)), b"".join(rows))


def ilbm(picture, ranges=b"", aspect=(0, 0)):
    return scene_model.ilbm(picture.width, picture.height, picture.rows, picture.palette, ranges, aspect)


def write_file(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as file:
        file.write(data)
    return path


def png_picture(name, picture):
    image = Image.frombytes("P", (picture.width, picture.height), b"".join(picture.rows))
    image.putpalette([c for colour in picture.palette[:64] for c in colour])
    path = os.path.join(WORK, name)
    image.save(path)
    return path


# Three ranges at 8, 15 and 5 steps a second, 4, 5 and 3 entries: periods
# 1/2, 1/3 and 3/5 s, the scene's 3 s.
SHORT_PICTURE = Picture(40, 24, list(range(10, 14)) + list(range(20, 25)) + list(range(30, 33)) + [2, 3])
SHORT_RANGES = [Range(range(10, 14), 8), Range(range(20, 25), crng_rate(4096), reverse=True),
                Range(range(30, 33), 5, reverse=True)]
SHORT_CHUNKS = ccrt(10, 13, 125000, 1) + crng(20, 24, 4096, reverse=True) + ccrt(30, 32, 200000, -1)

# 6 entries at 1365 x 60 / 16384 steps a second beside 4 at 8: the scene
# repeats only after 8192 s.
LONG_PICTURE = Picture(32, 16, list(range(40, 46)) + list(range(10, 14)), seed=2)
LONG_RANGES = [Range(range(40, 46), crng_rate(1365)), Range(range(10, 14), 8)]
LONG_CHUNKS = crng(40, 45, 1365) + ccrt(10, 13, 125000, 1)


def run(arguments, **kwargs):
    return subprocess.run([EXPORT] + arguments, capture_output=True, text=True, **kwargs)


def output_path(name):
    path = os.path.join(WORK, name)
    if os.path.exists(path):
        os.remove(path)
    return path


class Decoded:
    """Every frame of a file, as RGB, with its duration in ms."""

    def __init__(self, path):
        with Image.open(path) as image:
            self.size, self.loop = image.size, image.info.get("loop")
            self.frames, self.durations = [], []
            for f in range(image.n_frames):
                image.seek(f)
                image.load()
                self.frames.append(image.convert("RGB"))
                self.durations.append(image.info.get("duration", 0))


def rgb(indices, palette):
    image = indices.copy()
    image.putpalette([c for colour in palette for c in colour])
    return image.convert("RGB")


def round_half_up(value):
    return math.floor(value + Fraction(1, 2))


class Expected:
    """What an export of a scene must hold."""

    def __init__(self, picture, ranges, length, seamless=True, speed=1, blend=False, size=None, scale=1, grid=GRID):
        self.picture, self.ranges = picture, ranges
        self.length, self.seamless = Fraction(length), seamless
        self.speed, self.blend, self.grid = Fraction(speed), blend, grid
        width, height = size or (picture.width, picture.height)
        self.indices = picture.indices(width, height, scale)

    def palette(self, t):
        return palette_at(self.picture.palette, self.ranges, t * self.speed, self.blend)

    def looks(self, t):
        palette = self.palette(t)
        return [palette[i] for i in self.picture.shown]

    def frame(self, t):
        return rgb(self.indices, self.palette(t))


class SceneFrames(unittest.TestCase):
    """Every frame of GIF and WebP against the model, with every start time."""

    def export(self, source, arguments, extension, name):
        path = output_path(name + "." + extension)
        result = run(arguments + [source, path])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return path, result

    def check(self, source, arguments, extension, expected, name):
        path, result = self.export(source, arguments, extension, name)
        file = Decoded(path)
        frames, durations = file.frames, file.durations
        width, height = expected.indices.size
        self.assertEqual(result.stdout, "Wrote %s: %d %s, %d x %d, %d bytes\n" %
                         (path, len(frames), "frame" if len(frames) == 1 else "frames", width, height,
                          os.path.getsize(path)))
        self.assertEqual(file.size, (width, height))
        if len(frames) > 1:
            self.assertEqual(file.loop, 0, "loops for ever")
        unit = 10 if extension == "gif" else 1  # ms
        least = 2 if extension == "gif" else 1  # units a frame lasts at least
        # The delays add up to the length, rounded to the file's unit.
        self.assertEqual(sum(durations), round_half_up(expected.length * 1000 / unit) * unit)
        # Each frame starts within half a unit of a grid time, the one it
        # shows.
        starts = []
        for f in range(len(frames)):
            at = Fraction(sum(durations[:f]), 1000)
            starts.append(round_half_up(at / expected.grid) * expected.grid)
            self.assertLessEqual(abs(starts[-1] - at), Fraction(unit, 2000), "frame %d starts on the grid" % f)
        ends = starts[1:] + [expected.length]
        for f, (start, end) in enumerate(zip(starts, ends)):
            box = ImageChops.difference(frames[f], expected.frame(start)).getbbox()
            self.assertIsNone(box, "frame %d of %s at %s s differs in %s" % (f, path, start, box))
            # Every grid time inside the frame shows what it shows: with
            # blend there is none, and a last change too short for the
            # file's unit is left out.
            looks = expected.looks(start)
            g = start + expected.grid
            while g < end:
                self.assertFalse(expected.blend, "a blended frame lasts one grid step")
                if expected.looks(g) != looks:
                    self.assertIs(f, len(frames) - 1, "frame %d misses a change at %s s" % (f, g))
                    self.assertLess(round_half_up(end * 1000 / unit) - round_half_up(g * 1000 / unit), least)
                g += expected.grid
            if f > 0 and not expected.blend:
                self.assertNotEqual(looks, expected.looks(starts[f - 1]), "frame %d shows no change" % f)
        if expected.seamless:
            # The state after the last frame is the first frame.
            self.assertIsNone(ImageChops.difference(frames[0], expected.frame(expected.length)).getbbox())
        return result, frames, durations

    def test_ilbm_scenes(self):
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        cases = [
            ("coprime rates, short period", [], Expected(SHORT_PICTURE, SHORT_RANGES, 3)),
            ("speed 2", ["--speed", "2"], Expected(SHORT_PICTURE, SHORT_RANGES, Fraction(3, 2), speed=2)),
            ("speed 0.5", ["--speed", "0.5"], Expected(SHORT_PICTURE, SHORT_RANGES, 6, speed=Fraction(1, 2))),
            ("seconds, two periods", ["--seconds", "6"], Expected(SHORT_PICTURE, SHORT_RANGES, 6)),
            ("scale 3", ["--scale", "3"], Expected(SHORT_PICTURE, SHORT_RANGES, 3, scale=3)),
        ]
        for name, arguments, expected in cases:
            for extension in ("gif", "webp"):
                with self.subTest(name, format=extension):
                    result, _, _ = self.check(short, arguments, extension, expected, "short" + "".join(arguments))
                    self.assertEqual(result.stderr, "")

    def test_blend(self):
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        cases = [("gif", [], GRID), ("webp", [], GRID), ("gif", ["--fps", "25"], Fraction(1, 25)),
                 ("webp", ["--fps", "60", "--speed", "1.5"], Fraction(1, 60))]
        for extension, arguments, grid in cases:
            with self.subTest(extension, arguments=arguments):
                speed = Fraction(arguments[-1]) if "--speed" in arguments else 1
                expected = Expected(SHORT_PICTURE, SHORT_RANGES, 3 / speed, speed=speed, blend=True, grid=grid)
                _, frames, _ = self.check(short, ["--blend"] + arguments, extension, expected,
                                          "blend" + "".join(arguments))
                self.assertEqual(len(frames), round_half_up(expected.length / grid))

    def test_blend_of_more_colours_than_a_gif_table_holds(self):
        # Over its 150 frames the blend shows far more than 256 colours:
        # one table cannot hold them, and every pixel is exact all the same.
        picture = Picture(32, 20, [4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 1], seed=6, colours=64)
        png = png_picture("ranges.png", picture)
        ranges = [Range(range(4, 10), Fraction(63, 10)), Range(range(20, 24), Fraction(5, 2), reverse=True)]
        expected = Expected(picture, ranges, 3, seamless=False, blend=True)
        colours = set()
        for k in range(150):
            colours.update(expected.looks(k * GRID))
        self.assertGreater(len(colours), 600)
        arguments = ["--blend", "--seconds", "3", "--range", "4-9:6.3", "--range", "20-23:2.5:reverse"]
        result, frames, _ = self.check(png, arguments, "gif", expected, "blend-colours")
        self.assertEqual(len(frames), 150)
        self.assertIn("repeats only after 40 s; the file covers 3 s", result.stderr)

    def test_period_beyond_the_loop_limit(self):
        scene = write_file("long.lbm", ilbm(LONG_PICTURE, LONG_CHUNKS))
        note = "Note: the scene repeats only after 8192 s; the file covers %s s and its loop is not seamless\n"
        for arguments, length in (([], 10), (["--seconds", "4.5"], Fraction(9, 2)),
                                  (["--max-loop", "500", "--seconds", "2"], 2)):
            for extension in ("gif", "webp"):
                with self.subTest(arguments, format=extension):
                    expected = Expected(LONG_PICTURE, LONG_RANGES, length, seamless=False)
                    result, _, _ = self.check(scene, arguments, extension, expected, "long" + "".join(arguments))
                    self.assertEqual(result.stderr, note % ("%g" % length))

    def test_seconds_not_a_whole_number_of_periods(self):
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        expected = Expected(SHORT_PICTURE, SHORT_RANGES, 4, seamless=False)
        result, _, _ = self.check(short, ["--seconds", "4"], "gif", expected, "short-4s")
        self.assertIn("repeats every 3 s", result.stderr)
        self.assertIn("not seamless", result.stderr)
        # A short --max-loop gives the default ten seconds.
        expected = Expected(SHORT_PICTURE, SHORT_RANGES, 10, seamless=False)
        result, _, _ = self.check(short, ["--max-loop", "2"], "webp", expected, "short-maxloop")
        self.assertIn("repeats only after 3 s; the file covers 10 s", result.stderr)

    def test_drng_registers_in_their_own_order(self):
        picture = Picture(24, 12, [50, 51, 52, 55, 60, 61, 62], seed=3)
        registers = [50, 52, 51, 55]
        ranges = [Range(registers, crng_rate(2048)), Range(range(60, 63), 5)]
        scene = write_file("drng.lbm", ilbm(picture, drng(100, 103, 2048, registers) + ccrt(60, 62, 200000, 1)))
        # Periods 8/15 s and 3/5 s: the scene's 24/5 s.
        expected = Expected(picture, ranges, Fraction(24, 5))
        self.assertEqual(scene_model.scene_period(ranges), expected.length)
        for extension in ("gif", "webp"):
            with self.subTest(format=extension):
                self.check(scene, [], extension, expected, "drng")

    def test_pixel_shape(self):
        # 320 x 200 fills 4:3: every fifth row twice, 320 x 240; an ILBM's
        # own aspect 1:2 doubles the rows, 2:1 the columns.
        wide = Picture(320, 200, [10, 11, 12, 13, 7], seed=4)
        small = Picture(30, 20, [10, 11, 12, 13, 7], seed=5)
        ranges = [Range(range(10, 14), crng_rate(4096))]
        cases = [("320x200", ilbm(wide, crng(10, 13, 4096)), wide, [], (320, 240), 1),
                 ("320x200 scale 2", ilbm(wide, crng(10, 13, 4096)), wide, ["--scale", "2"], (320, 240), 2),
                 ("tall pixels", ilbm(small, crng(10, 13, 4096), aspect=(1, 2)), small, [], (30, 40), 1),
                 ("wide pixels", ilbm(small, crng(10, 13, 4096), aspect=(20, 10)), small, [], (60, 20), 1)]
        for name, data, picture, arguments, size, scale in cases:
            with self.subTest(name):
                scene = write_file(name.replace(" ", "_") + ".lbm", data)
                # Period: 4 entries at 15 steps a second.
                expected = Expected(picture, ranges, Fraction(4, 15), size=size, scale=scale)
                self.check(scene, arguments, "webp", expected, name.replace(" ", "_"))

    def test_range_on_a_png(self):
        picture = Picture(32, 20, [4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 1], seed=6, colours=64)
        png = png_picture("ranges.png", picture)
        ranges = [Range(range(4, 10), 6), Range(range(20, 24), Fraction(5, 2), reverse=True)]
        arguments = ["--range", "4-9:6", "--range", "20-23:2.5:reverse"]
        # Periods 1 s and 8/5 s: 8 s.
        for extension in ("gif", "webp"):
            with self.subTest(format=extension):
                self.check(png, arguments, extension, Expected(picture, ranges, 8), "png-ranges")
        # The default pace, 10 steps a second: 6/10 and 4/10 s, 6/5 s.
        ranges = [Range(range(4, 10), 10), Range(range(20, 24), 10)]
        self.check(png, ["--range", "4-9", "--range=20-23"], "gif", Expected(picture, ranges, Fraction(6, 5)),
                   "png-default-pace")

    def test_canvas_cycle_json(self):
        # Canvas Cycle's own motions: reverse 0 forward, 2 the other way,
        # 3 back and forth, 4 and 5 the sine swings; its rate / 280 steps a
        # second.
        picture = Picture(24, 16, list(range(10, 14)) + list(range(20, 26)) + list(range(30, 35)) +
                          list(range(40, 46)) + [1], seed=7)
        cycles = [(10, 13, 2, 4200), (20, 25, 3, 2100), (30, 34, 4, 1050), (40, 45, 5, 8400)]
        scene = {"width": picture.width, "height": picture.height,
                 "colors": [list(colour) for colour in picture.palette],
                 "cycles": [{"low": low, "high": high, "reverse": reverse, "rate": rate}
                            for low, high, reverse, rate in cycles],
                 "pixels": [index for row in picture.rows for index in row]}
        path = write_file("scene.json", json.dumps(scene).encode())
        motions = {2: ("cycle", True), 3: ("back_and_forth", False), 4: ("sine_quarter", False),
                   5: ("sine_half", False)}
        ranges = [Range(range(low, high + 1), json_rate(rate), *motions[reverse])
                  for low, high, reverse, rate in cycles]
        # Periods 4/15 s, 8/5 s, 4/3 s and 1/5 s: 8 s.
        for blend in (False, True):
            with self.subTest(blend=blend):
                expected = Expected(picture, ranges, 8, blend=blend)
                self.check(path, ["--blend"] if blend else [], "gif", expected, "json-blend%d" % blend)

    def test_sample_scenes(self):
        # The build's own scenes for their first second: the harbour, 640 x
        # 480 with 16 ranges; the volcano, a PBM of 320 x 200 in 5:6 pixels
        # whose CRNG ranges set no active bit; the fairground, 640 x 400
        # with a DRNG range over every other register.
        samples = os.environ.get("EXPORT_SAMPLES", "")
        if not os.path.exists(os.path.join(samples, "harbour.lbm")):
            self.skipTest("no sample scenes in the build")
        cases = [("harbour", (640, 480), "17.067"), ("volcano", (320, 240), None), ("fairground", (640, 480), None)]
        for name, size, period in cases:
            with self.subTest(name):
                path = os.path.join(samples, name + ".lbm")
                with open(path, "rb") as file:
                    scene = scene_model.Ilbm(file.read())
                length = min(scene_model.scene_period(scene.ranges), 1)
                expected = Expected(Picture.of(scene), scene.ranges, length, seamless=length < 1, size=size)
                result, _, _ = self.check(path, ["--seconds", str(length)], "gif", expected, name)
                if period:
                    self.assertIn("repeats only after %s s; the file covers 1 s" % period, result.stderr)

    def test_png_at_a_moment(self):
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        for arguments, t, blend in (([], 0, False), (["--at", "0.35"], Fraction(7, 20), False),
                                    (["--at", "1.23", "--blend"], Fraction(123, 100), True),
                                    (["--at=0.7", "--speed", "2"], Fraction(7, 5), False)):
            with self.subTest(arguments):
                path = output_path("at.png")
                result = run(arguments + [short, path])
                self.assertEqual(result.returncode, 0, result.stdout)
                expected = Expected(SHORT_PICTURE, SHORT_RANGES, 3, blend=blend)
                with Image.open(path) as image:
                    self.assertEqual(image.format, "PNG")
                    self.assertIsNone(ImageChops.difference(image.convert("RGB"), expected.frame(t)).getbbox())

    def test_still_picture(self):
        picture = Picture(16, 8, [1, 2, 3], seed=8, colours=64)
        png = png_picture("still.png", picture)
        for extension in ("gif", "webp"):
            with self.subTest(format=extension):
                path, result = self.export(png, [], extension, "still")
                frames = Decoded(path).frames
                self.assertEqual(len(frames), 1)
                self.assertIn("nothing in this picture moves", result.stderr)
                self.assertIsNone(ImageChops.difference(frames[0], rgb(picture.indices(), picture.palette)).getbbox())


class SceneVideo(unittest.TestCase):
    """A video's frames on the --fps grid, as ffprobe counts them."""

    def test_frame_count_and_rate(self):
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        cases = [("mp4", [], 180, "60/1"), ("webm", ["--fps", "25"], 75, "25/1"),
                 ("mp4", ["--fps", "30", "--blend", "--speed", "2"], 45, "30/1")]
        for extension, arguments, count, rate in cases:
            with self.subTest(extension, arguments=arguments):
                path = output_path("video" + "".join(arguments) + "." + extension)
                result = run(arguments + [short, path])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-count_frames",
                                        "-show_entries", "stream=nb_read_frames,r_frame_rate,width,height",
                                        "-of", "default=noprint_wrappers=1", path],
                                       capture_output=True, text=True, check=True)
                info = dict(line.split("=", 1) for line in probe.stdout.split())
                self.assertEqual(int(info["nb_read_frames"]), count)
                self.assertEqual(info["r_frame_rate"], rate)
                self.assertEqual((info["width"], info["height"]), ("40", "24"))
                self.assertIn(": %d frames, 40 x 24," % count, result.stdout)


class SceneRefusals(unittest.TestCase):
    """Options that do not fit the input or the format: one line, status 1, no file."""

    def assert_refused(self, arguments, message, output, **kwargs):
        export_support.assert_refused(self, run, arguments, message, output, **kwargs)

    def test_refusals(self):
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        broken = write_file("broken.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS)[:200])
        png = png_picture("refusal-input.png", Picture(16, 8, [1, 2, 3], colours=64))
        viewer = os.path.join(WORK, "viewer.bmp")
        if not os.path.exists(viewer):
            subprocess.run([MAKE_FIXTURE, viewer, "240", "0", "0", "1"], check=True)
        out = os.path.join(WORK, "refused")
        cases = [
            (["-b", short], "tintwave-export: -b is only for Tintwave's pictures (%s is not one)" % short, out + ".gif"),
            (["-c", "5", short], "tintwave-export: -c is only for Tintwave's pictures", out + ".gif"),
            (["-r", short], "tintwave-export: -r is only for Tintwave's pictures", out + ".webp"),
            (["--aspect", short], "tintwave-export: --aspect is only for Tintwave's pictures", out + ".gif"),
            (["--frame", "3", short], "tintwave-export: --frame is only for Tintwave's pictures", out + ".png"),
            (["--blend", viewer], "tintwave-export: --blend is not for Tintwave's pictures (%s is one)" % viewer,
             out + ".gif"),
            (["--range", "1-3", viewer], "tintwave-export: --range is not for Tintwave's pictures", out + ".gif"),
            (["--speed", "2", viewer], "tintwave-export: --speed is not for Tintwave's pictures", out + ".gif"),
            (["--speed", "9", short], "tintwave-export: --speed takes a number from 0.125 to 8, not 9", out + ".gif"),
            (["--speed", "0.1", short], "tintwave-export: --speed takes a number from 0.125 to 8, not 0.1",
             out + ".gif"),
            (["--fps", "30", short], "tintwave-export: --fps is only for video", out + ".gif"),
            (["--fps", "60", "--blend", short], "tintwave-export: --fps takes at most 50 for .gif", out + ".gif"),
            (["--fps", "0", short], "tintwave-export: --fps takes a whole number from 1 to 120, not 0", out + ".mp4"),
            (["--at", "1", short], "tintwave-export: --at is only for .png output", out + ".gif"),
            (["--seconds", "2", short], "tintwave-export: --max-loop and --seconds are not for .png output",
             out + ".png"),
            (["--seconds", "0", short], "tintwave-export: --seconds takes a number of seconds above 0 up to 600, not 0",
             out + ".gif"),
            (["--max-loop", "x", short], "tintwave-export: --max-loop takes a number of seconds above 0 up to 600, not x",
             out + ".gif"),
            (["--range", "9-2", png], "tintwave-export: --range takes LOW-HIGH", out + ".gif"),
            (["--range", "60-70", png], "does not lie in the picture's 64-colour palette", out + ".gif"),
            ([broken], "tintwave-export: " + broken + ": ", out + ".gif"),
        ]
        for arguments, message, output in cases:
            with self.subTest(message, arguments=arguments):
                self.assert_refused(arguments, message, output)

    def test_disk_full_leaves_nothing(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        for extension in ("gif", "webp", "mp4"):
            with self.subTest(extension):
                self.assert_refused(["--scale", "4", short], "tintwave-export: ", os.path.join(WORK, "full." + extension),
                                    preexec_fn=limit)

    def test_existing_name_is_kept(self):
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        path = write_file("taken-scene.gif", b"keep")
        result = run([short, path])
        self.assertEqual((result.returncode, result.stderr), (1, "tintwave-export: %s: the file already exists\n" % path))
        with open(path, "rb") as file:
            self.assertEqual(file.read(), b"keep")


# ---- Scenes that follow the time of day ----

DAY = 86400


def mix(a, b, f):
    """Palette a mixed towards b by the exact fraction f, each channel
    rounded down (a worlds file)."""
    return [tuple(math.floor(x + (y - x) * f) for x, y in zip(p, q)) for p, q in zip(a, b)]


def mix_nearest(a, b, f):
    """The same rounded to the nearest, halves to even (a Living Worlds
    Maker file; Python's round of a Fraction goes to even)."""
    return [tuple(round(x + (y - x) * f) for x, y in zip(p, q)) for p, q in zip(a, b)]


def padded(colours):
    return list(colours) + [(0, 0, 0)] * (256 - len(colours))


class Timeline:
    """A worlds file's day: times of the day naming palettes (colours and
    cycles); between two times the colours fade from the one to the next
    round the clock, with the earlier one's cycles."""

    def __init__(self, keys, palettes):
        self.keys = sorted(keys)            # (seconds, name)
        self.palettes = palettes            # name -> (colours, ranges)

    def state(self, when):
        tod = when % DAY
        before = [k for k in self.keys if k[0] <= tod]
        k1 = before[-1] if before else self.keys[-1]
        later = [k for k in self.keys if k[0] > tod]
        k2 = later[0] if later else self.keys[0]
        span = (k2[0] - k1[0]) % DAY or DAY
        f = Fraction((tod - k1[0]) % DAY) / span
        colours, ranges = self.palettes[k1[1]]
        return mix(colours, self.palettes[k2[1]][0], f), ranges

    def palette(self, when, t, blend):
        colours, ranges = self.state(when)
        return palette_at(padded(colours), ranges, t, blend)


class MakerMode:
    """The Living Worlds Maker's viewer holding one mode, by the Maker's
    rules: the mode's palettes sorted by start, each held from its start to
    its end and then fading to the next by that one's start (the first holds
    before it, the last after it), each channel of a fade rounded to the
    nearest, halves to even, as the Maker's canvas stores it; the palette
    faded from cycles the mix, a range of n entries having moved
    ceil((rate / 280 x t) mod n) steps at t seconds, forward or (reverse 2)
    back."""

    def __init__(self, keys, palettes):
        self.keys = sorted(keys)            # (start, end, name)
        self.palettes = palettes            # name -> (colours, [(low, high, reverse, rate)])

    def state(self, when):
        tod = when % DAY
        keys = self.keys
        if tod < keys[0][0]:
            return self.palettes[keys[0][2]]
        for k, (start, end, name) in enumerate(keys):
            following = keys[k + 1] if k + 1 < len(keys) else None
            if following and tod >= following[0]:
                continue
            colours, cycles = self.palettes[name]
            if following is None or tod < end:
                return colours, cycles
            f = Fraction(tod - end) / (following[0] - end)
            return mix_nearest(colours, self.palettes[following[2]][0], f), cycles

    def palette(self, when, t, blend):
        assert not blend, "the Maker has no blend"
        colours, cycles = self.state(when)
        colours = padded(colours)
        out = list(colours)
        for low, high, reverse, rate in cycles:
            n = high - low + 1
            moved = math.ceil(json_rate(rate) * t % n)
            for j in range(n):
                out[low + j] = colours[low + ((j + moved) % n if reverse == 2 else (j - moved) % n)]
        return out


class DayExpected(Expected):
    """An export of a day from T0, a whole day in day_length seconds: at
    the file's time t the day stands at T0 + t x 86400 / day_length, its
    cycles at t x speed."""

    def __init__(self, picture, day, start, day_length, length, seamless=True, blend=False):
        super().__init__(picture, [], length, seamless=seamless, blend=blend)
        self.day, self.start, self.day_length = day, Fraction(start), day_length

    def palette(self, t):
        return self.day.palette(self.start + t * DAY / self.day_length, t * self.speed, self.blend)


# A picture of entries 1 to 9; three palettes: night (a 4-entry cycle at
# 15 steps a second, period 4/15 s), dawn (a 5-entry cycle the other way
# at 1.875 steps a second, period 8/3 s) and day (no cycles).
DAY_PICTURE = Picture(12, 8, range(1, 10), seed=11, colours=10)


def day_palette(seed):
    generator = random.Random(seed)
    return [tuple(generator.randrange(256) for _ in range(3)) for _ in range(10)]


DAY_COLOURS = {"night": day_palette(21), "dawn": day_palette(22), "day": day_palette(23)}
DAY_CYCLES = {"night": [(1, 4, 0, 4200)], "dawn": [(5, 9, 2, 525)], "day": []}
# The Maker file's: night 10 steps a second (period
# 0.4 s), so that t x rate is whole at the moments the tests take; dawn 4.25
# the other way (20/17 s) and day 2.5 (2.8 s), so that it is not.
MAKER_CYCLES = {"night": [(1, 4, 0, 2800)], "dawn": [(5, 9, 2, 1190)], "day": [(2, 8, 0, 700)]}


def model_ranges(cycles):
    return [Range(range(low, high + 1), json_rate(rate), reverse=reverse == 2) for low, high, reverse, rate in cycles]


DAY_PALETTES = {name: (DAY_COLOURS[name], model_ranges(DAY_CYCLES[name])) for name in DAY_COLOURS}
MAKER_PALETTES = {name: (DAY_COLOURS[name], MAKER_CYCLES[name]) for name in DAY_COLOURS}


def json_palette(name, cycles=DAY_CYCLES):
    return {"colors": [list(c) for c in DAY_COLOURS[name]],
            "cycles": [{"low": low, "high": high, "reverse": reverse, "rate": rate}
                       for low, high, reverse, rate in cycles[name]]}


def worlds_file(timeline):
    base = json_palette("day")
    base.update({"width": DAY_PICTURE.width, "height": DAY_PICTURE.height,
                 "pixels": [i for row in DAY_PICTURE.rows for i in row]})
    world = {"base": base, "palettes": {name: json_palette(name) for name in DAY_COLOURS},
             "timeline": {str(seconds): name for seconds, name in timeline}}
    return write_file("world.json", json.dumps(world).encode())


def maker_file(modes):
    ids = {name: k + 1 for k, name in enumerate(DAY_COLOURS)}
    palettes = [dict(json_palette(name, MAKER_CYCLES), id=ids[name], name=name) for name in DAY_COLOURS]
    data = {"name": "test world", "width": DAY_PICTURE.width, "height": DAY_PICTURE.height,
            "pixels": [i for row in DAY_PICTURE.rows for i in row], "paletteInfos": palettes,
            # An overlay no event uses, holding -1 (no colour), as the
            # Maker's own sample scene has them.
            "overlays": [{"id": 1, "name": "unused", "width": 2, "height": 1, "pixels": [-1, 3]}], "events": [],
            "modes": [{"id": m + 1, "name": mode, "modePaletteInfos": [
                {"id": 10 * m + k, "paletteId": ids[name], "startSeconds": start, "endSeconds": end}
                for k, (start, end, name) in enumerate(keys)]} for m, (mode, keys) in enumerate(modes)]}
    return write_file("maker.json", json.dumps({"format": {"version": 2, "type": "living-world"},
                                                 "data": data}).encode())


class EventsExpected(DayExpected):
    """A day whose events draw overlays over the picture: each showing of
    the plan (start, its event's duration, start and end corners, overlay)
    places its overlay's top left corner at the corners' mix by the part
    of the showing gone, rounded half up, later showings over earlier ones,
    index 0 transparent, clipped at the edges. A showing is drawn up to and
    including its end second, at its end corner through that second."""

    def __init__(self, picture, day, showings, start, day_length, length):
        super().__init__(picture, day, start, day_length, length, seamless=False)
        self.showings = showings

    def indices_at(self, t):
        when = self.start + t * DAY / self.day_length
        rows = [bytearray(row) for row in self.picture.rows]
        for begin, duration, (x0, y0, x1, y1), overlay in self.showings:
            if not begin <= when < begin + duration + 1:
                continue
            part = min((when - begin) / duration, 1)
            left, top = round_half_up(x0 + (x1 - x0) * part), round_half_up(y0 + (y1 - y0) * part)
            for y, line in enumerate(overlay):
                for x, index in enumerate(line):
                    if index and 0 <= top + y < len(rows) and 0 <= left + x < len(rows[0]):
                        rows[top + y][left + x] = index
        return Image.frombytes("P", (self.picture.width, self.picture.height), b"".join(map(bytes, rows)))

    def frame(self, t):
        return rgb(self.indices_at(t), self.palette(t))

    def looks(self, t):
        return self.frame(t).tobytes()


WORLD_TIMELINE = [(0, "night"), (5 * 3600, "night"), (6 * 3600, "dawn"), (8 * 3600, "day"), (19 * 3600, "day"),
                  (21 * 3600, "night")]


class SceneDay(unittest.TestCase):
    """Scenes that follow the time of day: every frame against the model of
    the day and its cycles, from the time given, at the day's pace."""

    check = SceneFrames.check
    export = SceneFrames.export

    def test_worlds_file(self):
        world = worlds_file(WORLD_TIMELINE)
        timeline = Timeline(WORLD_TIMELINE, DAY_PALETTES)
        cases = [
            # A whole day in 20 s from 04:30, in the night, whose cycles
            # repeat every 4/15 s: the day comes round seamlessly.
            ("time-lapse", ["--time", "04:30", "--day-length", "20"], DayExpected(
                DAY_PICTURE, timeline, 4.5 * 3600, 20, 20), ""),
            # Two seconds across midnight, five minutes of the day a second,
            # in the fade from night (21:00) back to night at 05:00.
            ("across midnight", ["--time", "23:59:30", "--day-length", "288", "--seconds", "2"], DayExpected(
                DAY_PICTURE, timeline, 86370, 288, 2, seamless=False),
             "Note: the day moves from 23:59:30 to 00:09:30; the file covers 2 s and its loop is not seamless\n"),
            # The day's own pace, from a timeline time into the fade to day.
            ("own pace, mid-fade", ["--time", "07:00", "--seconds", "3"], DayExpected(
                DAY_PICTURE, timeline, 7 * 3600, DAY, 3, seamless=False),
             "Note: the day moves from 07:00 to 07:00:03; the file covers 3 s and its loop is not seamless\n"),
            # A whole day in 7 s from dawn: dawn's 8/3 s do not divide it.
            ("day against the cycles", ["--time", "06:00", "--day-length", "7"], DayExpected(
                DAY_PICTURE, timeline, 6 * 3600, 7, 7, seamless=False),
             "Note: the day comes round after 7 s, but its cycles repeat every 2.667 s, which does not divide it; "
             "the file covers 7 s and its loop is not seamless\n"),
        ]
        for name, arguments, expected, note in cases:
            for extension in ("gif", "webp"):
                with self.subTest(name, format=extension):
                    result, frames, _ = self.check(world, arguments, extension, expected,
                                                   "world-" + name.replace(" ", "_"))
                    self.assertEqual(result.stderr, note)
        # With blend every grid step is a frame of its own.
        expected = DayExpected(DAY_PICTURE, timeline, 5.5 * 3600, 600, 2, seamless=False, blend=True)
        _, frames, _ = self.check(world, ["--blend", "--time", "05:30", "--day-length", "600", "--seconds", "2"],
                                  "gif", expected, "world-blend")
        self.assertEqual(len(frames), 100)

    def test_a_day_that_stands_still_loops_as_the_scene_it_stands_as(self):
        # Noon is in the hold of day from 08:00 to 19:00, which has no
        # cycles; 02:00 in the hold of night, whose 4/15 s loop seamlessly.
        world = worlds_file(WORLD_TIMELINE)
        timeline = Timeline(WORLD_TIMELINE, DAY_PALETTES)
        path, result = self.export(world, ["--time", "12:00"], "gif", "world-still")
        self.assertIn("nothing in this picture moves", result.stderr)
        self.assertEqual(len(Decoded(path).frames), 1)
        expected = DayExpected(DAY_PICTURE, timeline, 2 * 3600, DAY, Fraction(4, 15))
        result, _, _ = self.check(world, ["--time", "2:00"], "webp", expected, "world-night-hold")
        self.assertEqual(result.stderr, "")

    def test_living_worlds_maker_mode(self):
        # rain: night all day. clear: dawn 06:00-07:00, then a fade to day
        # by 09:00, held to 18:00, fading to night by 20:00, held after.
        modes = [("rain", [(0, 86400, "night")]),
                 ("clear", [(9 * 3600, 18 * 3600, "day"), (6 * 3600, 7 * 3600, "dawn"), (20 * 3600, 86400, "night")])]
        maker = maker_file(modes)
        clear = MakerMode(modes[1][1], MAKER_PALETTES)
        cases = [
            ("before the first", ["--time", "03:00"], 3 * 3600, 2),
            ("mid-fade", ["--time", "08:00"], 8 * 3600, 2),
            ("after the last", ["--time", "22:00"], 22 * 3600, 2),
        ]
        for name, arguments, start, seconds in cases:
            with self.subTest(name):
                expected = DayExpected(DAY_PICTURE, clear, start, 240, seconds, seamless=False)
                self.check(maker, arguments + ["--mode", "clear", "--day-length", "240", "--seconds", str(seconds)],
                           "gif", expected, "maker-" + name.replace(" ", "_"))
        # The whole day of the clear mode in 24 s, at the grid's 1/50 s.
        expected = DayExpected(DAY_PICTURE, clear, 0, 24, 24, seamless=False)
        result, _, _ = self.check(maker, ["--mode", "clear", "--time", "0:00", "--day-length", "24"], "webp",
                                  expected, "maker-day")

    def test_living_worlds_maker_file_as_the_maker_shows_it(self):
        # At every time of day and cycle time, a still of mode M holds the
        # 256 colours the Maker's viewer shows holding M, and the picture's
        # own pixels (no event moves here): the holds, the middle of both
        # fades (08:00 is half way from dawn to day, where halves go to the
        # even side), before the first palette and after the last, midnight,
        # and 0.3, 0.5, 2.5, 10 and 60 s into the cycles, where night's
        # 10 steps a second stand on whole steps and the others between.
        modes = [("rain", [(0, 86400, "night")]),
                 ("clear", [(9 * 3600, 18 * 3600, "day"), (6 * 3600, 7 * 3600, "dawn"), (20 * 3600, 86400, "night")])]
        maker = maker_file(modes)
        clear = MakerMode(modes[1][1], MAKER_PALETTES)
        pixels = [i for row in DAY_PICTURE.rows for i in row]
        for time in ("03:00", "06:30", "08:00", "12:00", "19:00", "22:00", "00:00", "23:59:30"):
            hours, minutes, *seconds = (int(part) for part in time.split(":"))
            start = hours * 3600 + minutes * 60 + sum(seconds)
            for at in ("0.3", "0.5", "2.5", "10", "60"):
                with self.subTest(time=time, at=at):
                    path = output_path("maker-still.png")
                    result = run(["--time", time, "--mode", "clear", "--at", at, maker, path])
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    t = Fraction(at)
                    want = clear.palette(start + t, t, False)
                    with Image.open(path) as image:
                        self.assertEqual(list(image.getdata()), pixels)
                        got = image.getpalette()
                        self.assertGreaterEqual(len(got), 3 * 10)
                        self.assertEqual(got, [c for colour in want for c in colour][:len(got)])

    def test_overlays_of_events(self):
        # Two 6 x 5 overlays cross a 12 x 8 picture the opposite ways, over
        # each other and out past the edges, each with a transparent corner;
        # as they pass they hide all of entry 9, a 2 x 2 block, which cycles
        # with 7 and 8, as entries 11 and 12 of one overlay do. A whole day
        # in 24 s: every frame against the picture with the overlays where
        # the plan (the player's --info) puts them.
        picture = Picture(12, 8, range(1, 9), seed=12, colours=16)
        for x, y in ((5, 3), (6, 3), (5, 4), (6, 4)):
            picture.rows[y] = picture.rows[y][:x] + b"\x09" + picture.rows[y][x + 1:]
        # In the Maker's unit: 15, 7.5 and 3.75 steps a second.
        cycles = [(1, 4, 0, 4200), (7, 9, 2, 2100), (11, 12, 0, 1050)]
        colours = day_palette(24) + day_palette(25)[:6]
        overlays = {"kite": [[0 if x == y == 0 else 11 + (x + y) % 2 for x in range(6)] for y in range(5)],
                    "gull": [[0 if (x, y) == (5, 4) else 13 + (x + y) % 2 for x in range(6)] for y in range(5)]}
        events = {"kite": (3000, (-5, 0, 11, 3)), "gull": (2000, (11, 3, -5, 0))}
        data = {"name": "events", "width": 12, "height": 8, "pixels": [i for row in picture.rows for i in row],
                "paletteInfos": [{"id": 1, "name": "only", "colors": [list(c) for c in colours],
                                  "cycles": [{"low": low, "high": high, "reverse": reverse, "rate": rate}
                                             for low, high, reverse, rate in cycles]}],
                "overlays": [{"id": k + 1, "name": name, "width": 6, "height": 5,
                              "pixels": [i for line in overlays[name] for i in line]}
                             for k, name in enumerate(overlays)],
                "events": [{"id": k + 1, "name": name, "durationSeconds": events[name][0], "overlayId": k + 1,
                            "startPosition": {"x": events[name][1][0], "y": events[name][1][1]},
                            "endPosition": {"x": events[name][1][2], "y": events[name][1][3]}}
                           for k, name in enumerate(events)],
                "modes": [{"id": 1, "name": "still", "modePaletteInfos": [
                    {"id": 1, "paletteId": 1, "startSeconds": 0, "endSeconds": 86400}]}]}
        maker = write_file("events.json", json.dumps({"format": {"version": 2, "type": "living-world"},
                                                        "data": data}).encode())
        player = os.path.join(os.environ.get("EXPORT_BUILD_DIR", ""), "tintwave-play")
        if not os.path.exists(player):
            self.skipTest("no tintwave-play beside the build to print the plan")
        info = subprocess.run([player, "--info", "--seed", "3", maker], capture_output=True, text=True).stdout
        showings = []
        for hours, minutes, seconds, name in re.findall(r"(\d+):(\d\d):(\d\d) event (\w+) starts at", info):
            begin = (int(hours) * 60 + int(minutes)) * 60 + int(seconds)
            showings.append((begin, events[name][0], events[name][1], overlays[name]))
        self.assertGreater(len(showings), 20, info)
        expected = EventsExpected(Picture.of(picture), MakerMode([(0, DAY, "only")], {"only": (colours, cycles)}),
                                  showings, 0, 24, 24)
        for extension in ("gif", "webp"):
            with self.subTest(extension):
                self.check(maker, ["--time", "0:00", "--day-length", "24", "--seed", "3"], extension, expected,
                           "events")

    def test_png_at_a_time_of_day(self):
        world = worlds_file(WORLD_TIMELINE)
        timeline = Timeline(WORLD_TIMELINE, DAY_PALETTES)
        for arguments, start, day_length, t in ((["--time", "06:30"], 6.5 * 3600, DAY, 0),
                                                (["--time", "20:00", "--day-length", "60", "--at", "1.5"],
                                                 20 * 3600, 60, Fraction(3, 2))):
            with self.subTest(arguments):
                path = output_path("day.png")
                result = run(arguments + [world, path])
                self.assertEqual(result.returncode, 0, result.stdout)
                expected = DayExpected(DAY_PICTURE, timeline, start, day_length, 1)
                with Image.open(path) as image:
                    self.assertIsNone(ImageChops.difference(image.convert("RGB"), expected.frame(t)).getbbox())

    def test_refusals(self):
        world = worlds_file(WORLD_TIMELINE)
        short = write_file("short.lbm", ilbm(SHORT_PICTURE, SHORT_CHUNKS))
        out = os.path.join(WORK, "refused-day")
        cases = [
            (["--time", "24:00", world], "tintwave-export: --time takes a time of day HH:MM or HH:MM:SS, not 24:00",
             out + ".gif"),
            (["--time", "7", world], "tintwave-export: --time takes a time of day", out + ".gif"),
            (["--day-length", "0", world],
             "tintwave-export: --day-length takes a whole number of seconds from 1 to 86400, not 0", out + ".gif"),
            (["--day-length", "86401", world], "tintwave-export: --day-length takes a whole number", out + ".gif"),
            (["--day-length", "601", world],
             "tintwave-export: a whole day of 601 s is longer than a file may cover", out + ".gif"),
            (["--seed", "-1", world], "tintwave-export: --seed takes a whole number from 0 to 18446744073709551615, not -1",
             out + ".gif"),
            (["--mode", "dusk", world], "tintwave-export: " + world + ": no mode dusk", out + ".gif"),
        ]
        for arguments, message, output in cases:
            with self.subTest(message, arguments=arguments):
                export_support.assert_refused(self, run, arguments, message, output)
        # A scene without a day takes them with a note.
        result = run(["--time", "12:00", "--seconds", "3", short, output_path("no-day.gif")])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("does not follow the time of day", result.stderr)


class SceneProgram(unittest.TestCase):
    """The usage text and the manual page name every option of scenes."""

    def test_usage_and_manual(self):
        usage = run(["--help"]).stdout
        manual = os.environ.get("EXPORT_MANUAL")
        text = open(manual).read() if manual else ""
        for option in ("blend", "speed", "range", "max-loop", "seconds", "fps", "at", "time", "day-length", "seed",
                       "mode"):
            with self.subTest(option):
                self.assertIn("--" + option + " ", usage + " ")
                if manual:
                    name = "\\-\\-" + option.replace("-", "\\-")
                    self.assertTrue(".TP\n.B " + name + "\n" in text or ".TP\n.BI " + name + " " in text, name)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
