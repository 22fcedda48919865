# SPDX-License-Identifier: MIT
"""Checks a copy written by tintwave -w against its source with Pillow.

    check_copy.py SOURCE COPY same
        both decode as 320 x 400 palette images with the same pixels and the
        same colour table.
    check_copy.py SOURCE COPY reversed CYCLE_START
        the copy decodes as a 320 x 400 palette image that looks, pixel for
        pixel, like the source with its cycled range (CYCLE_START..255)
        turned one place backward: entry CYCLE_START shows the source's
        entry 255 and every entry k above it the source's entry k - 1.

Prints one line and exits 0 when the check holds, 1 when it does not.
"""
import sys

from PIL import Image


def load(path):
    image = Image.open(path)
    image.load()
    if image.size != (320, 400) or image.mode != "P":
        sys.exit("%s: decoded as %s %s, not a 320x400 palette image" % (path, image.size, image.mode))
    palette = image.getpalette()[:768]
    palette += [0] * (768 - len(palette))
    colours = [tuple(palette[3 * i:3 * i + 3]) for i in range(256)]
    return image.tobytes(), colours


def first_difference(a, b):
    for at, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return at, x, y
    return None


def main(argv):
    source_pixels, source_colours = load(argv[1])
    copy_pixels, copy_colours = load(argv[2])
    if argv[3] == "same":
        if source_pixels != copy_pixels:
            sys.exit("pixels differ at %s" % (first_difference(source_pixels, copy_pixels),))
        if source_colours != copy_colours:
            sys.exit("colour tables differ at %s" % (first_difference(source_colours, copy_colours),))
    elif argv[3] == "reversed":
        start = int(argv[4])
        turned = list(source_colours)
        turned[start] = source_colours[255]
        for k in range(start + 1, 256):
            turned[k] = source_colours[k - 1]
        expected = [turned[v] for v in source_pixels]
        shown = [copy_colours[v] for v in copy_pixels]
        if expected != shown:
            at, want, got = first_difference(expected, shown)
            sys.exit("pixel %d (x %d, y %d) shows %s, expected %s" % (at, at % 320, at // 320, got, want))
    else:
        sys.exit("unknown check " + argv[3])
    print("ok")


if __name__ == "__main__":
    main(sys.argv)
