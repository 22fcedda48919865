# SPDX-License-Identifier: MIT
"""Independent writers and readers for the convert tests, built on Pillow.

  pillow_tool.py encode FORMAT RAW OUT   write a palette picture as FORMAT:
      gif, gif-interlaced, png, png-trns (entry 0 transparent, entry 1 half),
      png-rgb, png-rgba, png-grey, bmp
  pillow_tool.py decode IN RAW           read any picture as a palette one
  pillow_tool.py frames IN OUT           every frame of an animation, as colours
  pillow_tool.py timing IN               its loop count and each frame's duration

RAW is "W H N\\n", then N palette entries of red, green, blue, then W x H
colour indices, top row first. png-rgba makes the left half of the picture
half transparent. OUT of frames is "W H F\\n", then F frames of W x H
pixels of red, green, blue, top row first. Timing prints "loop L" (none
without a loop extension), then one line of milliseconds for each frame.
"""
import sys

from PIL import Image


def read_raw(path):
    with open(path, "rb") as f:
        header = f.readline().split()
        w, h, n = (int(v) for v in header)
        palette = f.read(3 * n)
        pixels = f.read(w * h)
    return w, h, palette, pixels


def write_raw(path, w, h, palette, pixels):
    with open(path, "wb") as f:
        f.write(b"%d %d %d\n" % (w, h, len(palette) // 3))
        f.write(bytes(palette))
        f.write(bytes(pixels))


def encode(fmt, raw, out):
    w, h, palette, pixels = read_raw(raw)
    image = Image.frombytes("P", (w, h), pixels)
    image.putpalette(palette)
    if fmt == "gif":
        image.save(out, "GIF", optimize=False, interlace=False)
    elif fmt == "gif-interlaced":
        image.save(out, "GIF", optimize=False, interlace=True)
    elif fmt == "png":
        image.save(out, "PNG", optimize=False, bits=8)
    elif fmt == "png-trns":
        image.save(out, "PNG", transparency=bytes([0, 128]))
    elif fmt == "png-rgb":
        image.convert("RGB").save(out, "PNG")
    elif fmt == "png-grey":
        image.convert("L").save(out, "PNG")
    elif fmt == "png-rgba":
        rgba = image.convert("RGBA")
        alpha = Image.new("L", (w, h), 255)
        alpha.paste(128, (0, 0, w // 2, h))
        rgba.putalpha(alpha)
        rgba.save(out, "PNG")
    elif fmt == "bmp":
        image.save(out, "BMP")
    else:
        raise SystemExit("unknown format " + fmt)


def decode(path, raw):
    image = Image.open(path)
    image.load()
    if image.mode == "1":
        image = image.convert("L").point(lambda v: 1 if v else 0)
        palette = [0, 0, 0, 255, 255, 255]
    elif image.mode in ("P", "L"):
        palette = image.getpalette() if image.mode == "P" else [v for i in range(256) for v in (i, i, i)]
    else:
        raise SystemExit("not a palette picture: " + image.mode)
    write_raw(raw, image.width, image.height, palette, image.tobytes())


def frames(path, out):
    image = Image.open(path)
    with open(out, "wb") as f:
        f.write(b"%d %d %d\n" % (image.width, image.height, image.n_frames))
        for i in range(image.n_frames):
            image.seek(i)
            image.load()
            f.write(image.convert("RGB").tobytes())


def timing(path):
    image = Image.open(path)
    lines = ["loop %s" % image.info.get("loop", "none")]
    for i in range(image.n_frames):
        image.seek(i)
        lines.append(str(image.info.get("duration")))
    print("\n".join(lines))


if __name__ == "__main__":
    if sys.argv[1] == "encode":
        encode(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "frames":
        frames(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "timing":
        timing(sys.argv[2])
    else:
        decode(sys.argv[2], sys.argv[3])
