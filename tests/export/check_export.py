# SPDX-License-Identifier: MIT
"""tintwave-export, read back by independent decoders.

check_export.py TINTWAVE_EXPORT MAKE_FIXTURE WORK_DIR [unittest names...]

Pillow decodes the GIF, WebP and PNG files and ffprobe the videos. The
expected frames are computed here from the picture file alone: its colour
table, cut to 6 bits and widened as the screen shows it, turned one step per
frame, in the order of one cycle of the showing; the expected times from the
frame time. Every frame is compared pixel for pixel.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import time
import unittest
from fractions import Fraction

from PIL import Image, ImageChops

import export_support

EXPORT, MAKE_FIXTURE, WORK = sys.argv[1:4]
TICK = Fraction(65536, 1193182)  # seconds


def fixture(name, cycle_start, loop_mode, seed=1):
    path = os.path.join(WORK, name)
    if not os.path.exists(path):
        subprocess.run([MAKE_FIXTURE, path, str(cycle_start), str(loop_mode), "0", str(seed)], check=True)
    return path


def read_picture(path):
    data = read_bytes(path)
    palette = [(data[54 + 4 * i + 2] >> 2, data[54 + 4 * i + 1] >> 2, data[54 + 4 * i] >> 2) for i in range(256)]
    rows = [data[1078 + 320 * (399 - y):1078 + 320 * (400 - y)] for y in range(400)]
    return data[50], data[51], palette, rows


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def write_bytes(path, data):
    with open(path, "wb") as file:
        file.write(data)


def widen(v):
    return v << 2 | v >> 4


def viewer_settings(letters, cycle_start, loop_mode):
    """Cycle start, loop mode, reverse, frame time and mode after the letters."""
    reverse, frame_ms, tall = False, 100, False
    i = 0
    while i < len(letters):
        letter = letters[i]
        if letter.startswith("-c"):
            if letter == "-c":
                i += 1
                letter += letters[i]
            cycle_start = 256 - int(letter[2:])
        elif letter == "-l":
            loop_mode = 1
        elif letter == "-n":
            loop_mode = 0
        elif letter == "-r":
            reverse = True
        elif letter == "-f":
            frame_ms //= 5
        elif letter == "-s":
            frame_ms *= 5
        elif letter == "-b":
            tall = True
        i += 1
    return cycle_start, loop_mode, reverse, frame_ms, tall


def expected_states(palette, cycle_start, loop_mode, reverse):
    """The colour tables of one cycle, in the order the showing uploads them."""
    if cycle_start in (0, 255, 256):
        return [palette]
    n = 256 - cycle_start

    def turned(k):  # k steps of every colour one index down
        cycled = palette[cycle_start:]
        k %= n
        return palette[:cycle_start] + cycled[k:] + cycled[:k]

    if not reverse:
        offsets = list(range(n)) + (list(range(n - 2, 0, -1)) if loop_mode else [])
    else:
        offsets = [-(1 + k) for k in range(n)] + ([-k for k in range(n - 1, 1, -1)] if loop_mode else [])
    return [turned(k) for k in offsets]


def state_duration(frame_ms):
    """Seconds a state lasts."""
    if frame_ms >= 50:
        return (frame_ms // 50) * TICK
    if frame_ms == 0:
        return Fraction(1, 60)
    return Fraction(frame_ms, 1000)


def index_image(rows, tall, aspect, scale):
    """The screen's colour indices at the output size."""
    screen = [bytes(b for b in row for _ in (0, 1)) for row in rows]
    if tall:
        screen += [bytes(640)] * 80
    if aspect:
        screen = [screen[(2 * y + 1) * len(screen) // 960] for y in range(480)]
    screen = [bytes(b for b in row for _ in range(scale)) for row in screen for _ in range(scale)]
    return Image.frombytes("P", (len(screen[0]), len(screen)), b"".join(screen))


def rgb_frame(indices, palette):
    image = indices.copy()
    image.putpalette([widen(c) for colour in palette for c in colour])
    return image.convert("RGB")


def run(arguments, **kwargs):
    return subprocess.run([EXPORT] + arguments, capture_output=True, text=True, **kwargs)


def round_half_up(value):
    return int(value + Fraction(1, 2))


class Case:
    """One export and what it must show."""

    def __init__(self, picture, letters=(), extra=()):
        self.picture = picture
        self.letters = list(letters)
        self.extra = list(extra)
        start, loop_mode, palette, self.rows = read_picture(picture)
        start, loop_mode, reverse, self.frame_ms, self.tall = viewer_settings(self.letters, start, loop_mode)
        self.states = expected_states(palette, start, loop_mode, reverse)
        self.aspect = "--aspect" in self.extra
        self.scale = int(self.extra[self.extra.index("--scale") + 1]) if "--scale" in self.extra else 1
        self.indices = index_image(self.rows, self.tall, self.aspect, self.scale)

    def output(self, extension):
        name = "%s_%s%s.%s" % (os.path.basename(self.picture), "".join(self.letters).replace("-", ""),
                               "".join(self.extra).replace("-", ""), extension)
        path = os.path.join(WORK, name)
        if os.path.exists(path):
            os.remove(path)
        return path


class Frames(unittest.TestCase):
    """Every frame of GIF and WebP against the viewer's states, and their times."""

    def check_animation(self, case, extension, unit_ms):
        path = case.output(extension)
        result = run(case.letters + case.extra + [case.picture, path])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        image = Image.open(path)
        frames, durations = [], []
        for f in range(image.n_frames):
            image.seek(f)
            image.load()
            frames.append(image.convert("RGB"))
            durations.append(image.info["duration"])
        width, height = case.indices.size
        self.assertEqual(result.stdout, "Wrote %s: %d %s, %d x %d, %d bytes\n" %
                         (path, len(frames), "frame" if len(frames) == 1 else "frames", width, height,
                          os.path.getsize(path)))
        self.assertEqual(image.size, case.indices.size)
        if len(case.states) > 1:
            self.assertEqual(image.info.get("loop"), 0, "loops for ever")

        # Each frame starts at a state's start, rounded to the file's unit;
        # the frame shown at each state's start shows that state exactly.
        duration_ms = state_duration(case.frame_ms) * 1000
        state_starts = [round_half_up(s * duration_ms / unit_ms) for s in range(len(case.states) + 1)]
        frame_starts = [0]
        for d in durations:
            self.assertEqual(d % unit_ms, 0)
            frame_starts.append(frame_starts[-1] + d // unit_ms)
        if len(case.states) > 1:
            self.assertEqual(frame_starts[-1], state_starts[-1], "the cycle's length")
            for start in frame_starts[:-1]:
                self.assertIn(start, state_starts, "a frame starts where a state starts")
        f = 0
        for s, palette in enumerate(case.states):
            while f + 1 < len(frames) and frame_starts[f + 1] <= state_starts[s]:
                f += 1
            expected = rgb_frame(case.indices, palette)
            box = ImageChops.difference(frames[f], expected).getbbox()
            self.assertIsNone(box, "state %d (frame %d of %s) differs in %s" % (s, f, path, box))
        return result, frames, durations

    def test_gif_and_webp_frames(self):
        cases = [
            ("continuous", fixture("c240.bmp", 240, 0), [], []),
            ("back and forth", fixture("b244.bmp", 244, 1), [], []),
            ("reversed", fixture("c240.bmp", 240, 0), ["-r"], []),
            ("reversed back and forth", fixture("b244.bmp", 244, 1), ["-r"], []),
            ("-c and -l", fixture("c240.bmp", 240, 0), ["-c", "6", "-l"], []),
            ("-c and -n", fixture("b244.bmp", 244, 1), ["-c6", "-n"], []),
            ("640x480", fixture("c240.bmp", 240, 0), ["-b", "-c", "5"], []),
            ("scale 2", fixture("b244.bmp", 244, 1), ["-c", "4"], ["--scale", "2"]),
            ("aspect", fixture("c240.bmp", 240, 0), ["-c", "3"], ["--aspect"]),
            ("aspect of 640x480", fixture("c240.bmp", 240, 0), ["-b", "-c", "3"], ["--aspect"]),
            ("cycle start 254", fixture("c254.bmp", 254, 0), [], []),
            ("cycle start 254, back and forth", fixture("b254.bmp", 254, 1), [], []),
            ("slower", fixture("c240.bmp", 240, 0), ["-s", "-c", "4"], []),
            ("faster, delay-paced", fixture("c240.bmp", 240, 0), ["-f", "-c", "8"], []),
        ]
        for name, picture, letters, extra in cases:
            case = Case(picture, letters, extra)
            for extension, unit in (("gif", 10), ("webp", 1)):
                with self.subTest(name, format=extension):
                    self.check_animation(case, extension, unit)

    def test_still_pictures(self):
        for name, picture, letters in [("cycle start 0", fixture("c0.bmp", 0, 0), []),
                                       ("cycle start 255", fixture("c255.bmp", 255, 1), []),
                                       ("-c 0", fixture("c240.bmp", 240, 0), ["-c", "0"])]:
            case = Case(picture, letters)
            for extension, unit in (("gif", 10), ("webp", 1)):
                with self.subTest(name, format=extension):
                    result, frames, _ = self.check_animation(case, extension, unit)
                    self.assertEqual(len(frames), 1)
                    self.assertIn("one still frame", result.stderr)

    def test_default_pace_alternates_and_never_drifts(self):
        # 64 states of two ticks, 109.86 ms: GIF delays 11 and now and then 10.
        case = Case(fixture("c192.bmp", 192, 0))
        _, _, durations = self.check_animation(case, "gif", 10)
        self.assertEqual(set(durations), {100, 110})
        self.assertEqual(sum(durations), 7030)  # 64 x 109.86 ms = 7031.1 ms

    def test_gif_merges_states_that_look_the_same(self):
        # Only index 240 is drawn; the cycled colours come in runs of four,
        # so four states in a row look the same.
        data = bytearray(read_bytes(fixture("c240.bmp", 240, 0)))
        for i in range(240, 256):
            shade = 40 * ((i - 240) // 4)
            data[54 + 4 * i:58 + 4 * i] = bytes((shade, 255 - shade, 100, 0))
        for k in range(320 * 400):
            if data[1078 + k] >= 240:
                data[1078 + k] = 240
        path = os.path.join(WORK, "runs.bmp")
        write_bytes(path, bytes(data))
        _, frames, durations = self.check_animation(Case(path), "gif", 10)
        self.assertEqual(len(frames), 4)
        self.assertEqual(durations, [440, 440, 440, 440])

    def test_frame_time_zero_lasts_one_refresh(self):
        case = Case(fixture("c240.bmp", 240, 0), ["-f", "-f", "-f", "-c", "6"])
        _, _, durations = self.check_animation(case, "webp", 1)
        self.assertEqual(durations, [17, 16, 17, 17, 16, 17])
        path = case.output("gif")
        result = run(case.letters + [case.picture, path])
        self.assertEqual(result.returncode, 0)
        self.assertIn("raised to 2/100 s", result.stderr)
        image = Image.open(path)
        for f in range(image.n_frames):
            image.seek(f)
            self.assertEqual(image.info["duration"], 20)

    def test_png_is_one_state(self):
        case = Case(fixture("b244.bmp", 244, 1), ["-b"], ["--scale", "2"])
        for k in (0, 5, 13, 25):
            with self.subTest(frame=k):
                path = case.output("png")
                result = run(case.letters + case.extra + ["--frame", str(k), case.picture, path])
                self.assertEqual(result.returncode, 0, result.stdout)
                image = Image.open(path)
                self.assertEqual(image.format, "PNG")
                expected = rgb_frame(case.indices, case.states[k % len(case.states)])
                self.assertIsNone(ImageChops.difference(image.convert("RGB"), expected).getbbox())


class Video(unittest.TestCase):
    """The videos' codec, frame count and exact rate, as ffprobe reads them."""

    def probe(self, path):
        result = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                                 "stream=codec_name,pix_fmt,r_frame_rate,nb_read_frames,width,height",
                                 "-of", "default=noprint_wrappers=1", path], capture_output=True, text=True, check=True)
        return dict(line.split("=", 1) for line in result.stdout.split())

    def test_videos(self):
        cases = [
            ("mp4", [], "h264", "596591/65536"),      # 2 ticks: 1193182 / 131072
            ("mp4", ["-s"], "h264", "596591/327680"),  # 10 ticks: 1193182 / 655360
            ("webm", ["-f"], "vp9", "50/1"),          # 20 ms
        ]
        picture = fixture("c248.bmp", 248, 0)
        for extension, letters, codec, rate in cases:
            with self.subTest(extension, letters=letters):
                case = Case(picture, letters)
                path = case.output(extension)
                result = run(letters + [picture, path])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                info = self.probe(path)
                self.assertEqual(info["codec_name"], codec)
                self.assertEqual(info["pix_fmt"], "yuv420p")
                self.assertEqual(int(info["nb_read_frames"]), len(case.states))
                self.assertEqual((info["width"], info["height"]), ("640", "400"))
                if extension == "mp4":
                    self.assertEqual(info["r_frame_rate"], rate)


class Safety(unittest.TestCase):
    """Refusals and failures: one line, status 1, and no file left."""

    def assert_refused(self, arguments, message, output, **kwargs):
        export_support.assert_refused(self, run, arguments, message, output, **kwargs)

    def test_refusals(self):
        picture = fixture("c240.bmp", 240, 0)
        short = os.path.join(WORK, "short.bmp")
        write_bytes(short, read_bytes(picture)[:1000])
        out = os.path.join(WORK, "refused")
        cases = [
            ([picture], "tintwave-export: unknown output format: %s.tiff (known: .gif, .webp, .png, .mp4, .webm)" % out,
             out + ".tiff"),
            ([short], "File too short", out + ".gif"),
            (["-c", "300", picture], "Illegal parameter for option -c", out + ".gif"),
            (["-k", picture], "tintwave-export: unknown option -k (see --help)", out + ".gif"),
            (["--scale", "9", picture], "tintwave-export: --scale takes a whole number from 1 to 8, not 9", out + ".gif"),
            (["--frame", "2", picture], "tintwave-export: --frame is only for .png output", out + ".gif"),
            ([picture], "tintwave-export: cannot create " + os.path.join(picture, "inside.gif"),
             os.path.join(picture, "inside.gif")),
        ]
        for arguments, message, output in cases:
            with self.subTest(message):
                self.assert_refused(arguments, message, output)

    def test_keys_on_standard_input_do_not_end_the_cycle(self):
        picture = fixture("c240.bmp", 240, 0)
        path = os.path.join(WORK, "keys.gif")
        if os.path.exists(path):
            os.remove(path)
        result = run([picture, path], input="q s \x1b\n" * 100)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn(": 16 frames,", result.stdout)

    def test_existing_name_is_kept(self):
        picture = fixture("c240.bmp", 240, 0)
        for extension in ("gif", "webp", "png", "mp4"):
            with self.subTest(extension):
                path = os.path.join(WORK, "taken." + extension)
                write_bytes(path, b"keep")
                result = run([picture, path])
                self.assertEqual((result.returncode, result.stderr),
                                 (1, "tintwave-export: %s: the file already exists\n" % path))
                self.assertEqual(read_bytes(path), b"keep")

    def test_unwritable_directory(self):
        directory = os.path.join(WORK, "read-only")
        os.makedirs(directory, exist_ok=True)
        os.chmod(directory, 0o555)
        # Root may write into any directory, but into no process's folder
        # of /proc.
        if os.geteuid() == 0:
            directory = "/proc/self"
        self.assert_refused([fixture("c240.bmp", 240, 0)], "tintwave-export: cannot create ",
                            os.path.join(directory, "a.gif"))

    def test_ffmpeg_missing(self):
        environment = dict(os.environ, PATH=os.path.join(WORK, "no-such-directory"))
        for extension in ("mp4", "webm"):
            with self.subTest(extension):
                self.assert_refused([fixture("c240.bmp", 240, 0)],
                                    "tintwave-export: ffmpeg not found: install it to write .mp4 or .webm files",
                                    os.path.join(WORK, "noffmpeg." + extension), env=environment)

    def test_failing_ffmpeg_leaves_nothing(self):
        # An ffmpeg that writes part of the file, then fails.
        directory = os.path.join(WORK, "failing-bin")
        os.makedirs(directory, exist_ok=True)
        fake = os.path.join(directory, "ffmpeg")
        write_bytes(fake, b"#!/bin/sh\ncat > /dev/null\necho partial > /dev/fd/3\nexit 3\n")
        os.chmod(fake, 0o755)
        environment = dict(os.environ, PATH=directory + os.pathsep + os.environ.get("PATH", ""))
        self.assert_refused([fixture("c240.bmp", 240, 0)], "tintwave-export: %s: encoding failed: ffmpeg failed with status 3"
                            % os.path.join(WORK, "failing.mp4"),
                            os.path.join(WORK, "failing.mp4"), env=environment)

    def test_disk_full(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))
        picture = fixture("c240.bmp", 240, 0)
        for extension in ("gif", "webp", "png", "mp4"):
            with self.subTest(extension):
                self.assert_refused([picture], "tintwave-export: ", os.path.join(WORK, "full." + extension),
                                    preexec_fn=limit)

    def test_sigterm_during_a_long_encode(self):
        picture = fixture("c200.bmp", 200, 0)
        for extension in ("webp", "webm"):
            with self.subTest(extension):
                path = os.path.join(WORK, "killed." + extension)
                process = subprocess.Popen([EXPORT, "--scale", "4", picture, path],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                deadline = time.monotonic() + 20
                while not os.path.exists(path) and time.monotonic() < deadline:
                    time.sleep(0.01)
                time.sleep(0.5)
                self.assertIsNone(process.poll(), "still encoding")
                process.send_signal(signal.SIGTERM)
                process.communicate(timeout=60)
                self.assertEqual(process.returncode, -signal.SIGTERM)
                self.assertFalse(os.path.exists(path))


class Program(unittest.TestCase):
    """The usage text, the manual page, the installation, the settings file."""

    def test_usage(self):
        for arguments, status in (([], 0), (["--help"], 0)):
            result = run(arguments)
            self.assertEqual(result.returncode, status)
            self.assertTrue(result.stdout.startswith("Usage: tintwave-export [options] PICTURE OUTPUT\n"))
        result = run(["only-one.bmp"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1)
        self.assertEqual(result.stdout, "")

    def test_manual_page_renders_and_documents_every_option(self):
        manual = os.environ["EXPORT_MANUAL"]
        groff = shutil.which("groff")
        if groff:
            result = subprocess.run([groff, "-man", "-Tutf8", "-ww", "-z", manual], capture_output=True, text=True)
            self.assertEqual((result.returncode, result.stderr), (0, ""))
        text = read_bytes(manual).decode()
        for option in ("b", "c", "f", "l", "n", "r", "s", "-scale", "-aspect", "-frame", "-quiet", "-help"):
            name = "\\-" + option.replace("-", "\\-")
            self.assertTrue(".TP\n.B " + name + "\n" in text or ".TP\n.BI " + name + " " in text, name)
        for extension in (".gif", ".webp", ".png", ".mp4", ".webm"):
            self.assertIn(".TP\n.B " + extension + "\n", text)

    def test_installed_with_its_manual_page(self):
        prefix = os.path.join(WORK, "prefix")
        shutil.rmtree(prefix, ignore_errors=True)
        subprocess.run([os.environ["EXPORT_CMAKE"], "--install", os.environ["EXPORT_BUILD_DIR"], "--prefix", prefix],
                       check=True, capture_output=True)
        self.assertTrue(os.access(os.path.join(prefix, "bin", "tintwave-export"), os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "man", "man1", "tintwave-export.1")))

    def test_reads_the_viewers_settings_file_beside_it(self):
        # 250 ms: five ticks a state, 274.66 ms.
        directory = os.path.join(WORK, "beside")
        os.makedirs(directory, exist_ok=True)
        program = os.path.join(directory, "tintwave-export")
        shutil.copy(EXPORT, program)
        write_bytes(os.path.join(directory, "tintwave.ini"), b"250\n")
        path = os.path.join(directory, "paced.webp")
        if os.path.exists(path):
            os.remove(path)
        picture = fixture("c254.bmp", 254, 0)
        result = subprocess.run([program, picture, path], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)
        image = Image.open(path)
        durations = []
        for f in range(image.n_frames):
            image.seek(f)
            image.load()
            durations.append(image.info["duration"])
        self.assertEqual(durations, [275, 274])


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
