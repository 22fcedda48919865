# SPDX-License-Identifier: MIT
"""Scenes for the export tests and benchmark, independent of the program.

A stepping model: a range of n entries at r steps a second has taken
floor(t r) steps at time t, and stands where its motion puts it after them
(a swing or a sine swing follows t r as a real number); with blend, each
entry mixes the colour there and the one coming next by the way there.
Without blend a frame shows what holds just after its start: the motions
that follow a real number are looked at a microsecond later, so that a
whole shift they come down onto only at that instant is not shown.
An IFF ILBM writer (uncompressed bitplanes, CRNG, CCRT and DRNG chunks) and
reader (ByteRun1 too), so that the tests make their scenes and the benchmark
reads the sample scene without the program's own code.
"""
import math
import struct
from fractions import Fraction


class Range:
    """A cycling range as the model steps it: entries in cycling order."""

    def __init__(self, entries, rate, motion="cycle", reverse=False):
        self.entries = list(entries)
        self.rate = Fraction(rate)
        self.motion = motion
        self.reverse = reverse

    def period(self):
        n = len(self.entries)
        steps = 2 * n if self.motion in ("swing", "back_and_forth") else n
        return steps / self.rate


def crng_rate(value):
    return Fraction(value * 60, 16384)  # 16384 is 60 steps a second


def json_rate(value):
    return Fraction(value, 280)  # the JSON scenes': 280 is one step a second


def scene_period(ranges):
    """The least common multiple of the ranges' periods."""
    period = None
    for rng in ranges:
        own = rng.period()
        if period is None:
            period = own
        else:
            period = Fraction(period.numerator * own.numerator // math.gcd(period.numerator, own.numerator),
                              math.gcd(period.denominator, own.denominator))
    return period


def position(rng, t):
    """Shift, next shift and the way there (a Fraction in [0, 1)) at time t."""
    n = len(rng.entries)
    x = t * rng.rate
    steps = math.floor(x)
    part = x - steps
    if rng.motion == "cycle":
        return steps % n, (steps + 1) % n, part
    if rng.motion == "swing":
        def shift(m):
            return m if m <= n else 2 * n - m
        m = steps % (2 * n)
        return shift(m), shift((m + 1) % (2 * n)), part
    if rng.motion == "back_and_forth":
        a = x % (2 * n)
        s = a if a < n else 2 * n - a
        return math.floor(s), math.floor(s) + 1, s - math.floor(s)
    a = x % n
    a = float(a.numerator) / float(a.denominator)
    s = (math.sin(2.0 * math.pi * a / n) + 1.0) * n / (4.0 if rng.motion == "sine_quarter" else 2.0)
    whole = math.floor(s)
    unit = 1 << 24
    return whole, whole + 1, Fraction(min(max(math.floor((s - whole) * unit), 0), unit - 1), unit)


def palette_at(base, ranges, t, blend=False):
    """The 256 colours at time t (seconds of the scene)."""
    out = list(base)
    for rng in ranges:
        n = len(rng.entries)
        shift, following, towards = position(rng, t)
        if not blend and rng.motion not in ("cycle", "swing"):
            shift = position(rng, t + Fraction(1, 1000000))[0]

        def source(i, k):
            k %= n
            return base[rng.entries[(i + k) % n if rng.reverse else (i - k) % n]]
        for i, entry in enumerate(rng.entries):
            a = source(i, shift)
            if blend and towards:
                b = source(i, following)
                a = tuple((x * (towards.denominator - towards.numerator) + y * towards.numerator) //
                          towards.denominator for x, y in zip(a, b))
            out[entry] = a
    return out


# ---- IFF ILBM ----

def chunk(name, data):
    return name + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def crng(low, high, rate, reverse=False):
    return chunk(b"CRNG", struct.pack(">hhhBB", 0, rate, 1 | (2 if reverse else 0), low, high))


def ccrt(low, high, delay_us, direction):
    return chunk(b"CCRT", struct.pack(">hBBIIh", direction, low, high, delay_us // 1000000, delay_us % 1000000, 0))


def drng(low, high, rate, registers):
    """Cells low.. each showing a palette register, in that order."""
    cells = b"".join(struct.pack(">BB", low + i, register) for i, register in enumerate(registers))
    return chunk(b"DRNG", struct.pack(">BBhhBB", low, high, rate, 1, 0, len(registers)) + cells)


def ilbm(width, height, rows, palette, ranges=b"", aspect=(0, 0)):
    """An uncompressed 8-plane ILBM of rows of indices, with range chunks."""
    bmhd = struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, 8, 0, 0, 0, 0, aspect[0], aspect[1], width, height)
    cmap = b"".join(bytes(colour) for colour in palette)
    row_bytes = (width + 15) // 16 * 2
    body = bytearray()
    for row in rows:
        for plane in range(8):
            line = bytearray(row_bytes)
            for x, index in enumerate(row):
                if index >> plane & 1:
                    line[x >> 3] |= 0x80 >> (x & 7)
            body += line
    form = b"ILBM" + chunk(b"BMHD", bmhd) + chunk(b"CMAP", cmap) + ranges + chunk(b"BODY", bytes(body))
    return b"FORM" + struct.pack(">I", len(form)) + form


class Ilbm:
    """An ILBM or PBM file as read here: size, rows of indices, 256 colours and the
    ranges that cycle, in file order: CRNG with the active bit (every CRNG
    with a rate and two entries when no range of the file sets that bit, as
    PC painters write them), CCRT, DRNG registers in list order."""

    def __init__(self, data):
        assert data[:4] == b"FORM" and data[8:12] in (b"ILBM", b"PBM ")
        self.chunky = data[8:12] == b"PBM "
        at, body = 12, None
        self.palette, self.ranges = [(0, 0, 0)] * 256, []
        crng_ranges = []  # (place among the ranges, range, active)
        while at + 8 <= len(data):
            name, length = data[at:at + 4], struct.unpack(">I", data[at + 4:at + 8])[0]
            part = data[at + 8:at + 8 + length]
            if name == b"BMHD":
                (self.width, self.height, _, _, self.planes, self.masking, self.compression, _, _,
                 ax, ay, _, _) = struct.unpack(">HHhhBBBBHBBhh", part[:20])
                self.aspect = (ax, ay)
            elif name == b"CMAP":
                colours = [tuple(part[3 * i:3 * i + 3]) for i in range(min(len(part) // 3, 256))]
                self.palette = colours + [(0, 0, 0)] * (256 - len(colours))
            elif name == b"CRNG":
                _, rate, flags, low, high = struct.unpack(">hhhBB", part[:8])
                if rate > 0 and low < high:
                    crng_ranges.append((len(self.ranges) + len(crng_ranges),
                                        Range(range(low, high + 1), crng_rate(rate), reverse=bool(flags & 2)),
                                        bool(flags & 1)))
            elif name == b"CCRT":
                direction, low, high, seconds, micro = struct.unpack(">hBBII", part[:12])
                if direction and low < high and seconds * 1000000 + micro:
                    self.ranges.append(Range(range(low, high + 1), Fraction(1000000, seconds * 1000000 + micro),
                                             reverse=direction < 0))
            elif name == b"DRNG":
                _, _, rate, flags, true_cells, registers = struct.unpack(">BBhhBB", part[:8])
                cells = part[8 + 4 * true_cells:8 + 4 * true_cells + 2 * registers]
                entries = [cells[2 * i + 1] for i in range(registers)]
                if flags & 1 and rate > 0 and len(entries) > 1:
                    self.ranges.append(Range(entries, crng_rate(rate)))
            elif name == b"BODY":
                body = part
            at += 8 + length + (length & 1)
        any_active = any(active for _, _, active in crng_ranges)
        for place, rng, active in crng_ranges:
            if active or not any_active:
                self.ranges.insert(min(place, len(self.ranges)), rng)
        self.rows = self._decode(body)

    def _decode(self, body):
        row_bytes = (self.width + 1) // 2 * 2 if self.chunky else (self.width + 15) // 16 * 2
        stored = 1 if self.chunky else self.planes + (1 if self.masking == 1 else 0)
        at, rows = 0, []

        def take(count):
            nonlocal at
            if self.compression != 1:
                at += count
                return body[at - count:at]
            out = bytearray()
            while len(out) < count:
                code = body[at] - 256 if body[at] > 127 else body[at]
                at += 1
                if code >= 0:
                    out += body[at:at + code + 1]
                    at += code + 1
                elif code != -128:
                    out += bytes([body[at]]) * (1 - code)
                    at += 1
            return bytes(out)
        for _ in range(self.height):
            if self.chunky:
                rows.append(take(row_bytes)[:self.width])
                continue
            row = [0] * self.width
            for plane in range(stored):
                line = take(row_bytes)
                if plane >= self.planes:
                    continue
                for x in range(self.width):
                    if line[x >> 3] & (0x80 >> (x & 7)):
                        row[x] |= 1 << plane
            rows.append(bytes(row))
        return rows
