# SPDX-License-Identifier: MIT
"""The Windows zip: one folder named after the version, holding the four
programs, viewer, player, converter and exporter (64-bit Windows executables whose
version resource names the version and the licence, with the manifest that
asks for per-monitor DPI awareness and UTF-8, and every image of the
project's icon), every sample, README.txt naming the version and listing
the player's keys, and LICENSE.txt with the project's licence, both with
CR LF."""
import sys
import zipfile

zip_path, version, license_path, icon_path, *samples = sys.argv[1:]


def icon_images(path):
    """The image data of each entry of an .ico file."""
    with open(path, "rb") as f:
        data = f.read()
    count = int.from_bytes(data[4:6], "little")
    images = []
    for k in range(count):
        entry = data[6 + 16 * k:6 + 16 * (k + 1)]
        size = int.from_bytes(entry[8:12], "little")
        offset = int.from_bytes(entry[12:16], "little")
        images.append(data[offset:offset + size])
    return images


icons = icon_images(icon_path) if icon_path != "-" else []
folder = f"tintwave-{version}-windows/"
with zipfile.ZipFile(zip_path) as archive:
    names = set(archive.namelist())
    expected = {folder + n for n in ("tintwave.exe", "tintwave-play.exe", "tintwave-convert.exe",
                                     "tintwave-export.exe", "README.txt", "LICENSE.txt")}
    expected |= {folder + "samples/" + s for s in samples}
    missing = expected - names
    extra = {n for n in names if not n.endswith("/")} - expected
    assert not missing, f"missing: {sorted(missing)}"
    assert not extra, f"not asked for: {sorted(extra)}"
    for program in ("tintwave.exe", "tintwave-play.exe", "tintwave-convert.exe", "tintwave-export.exe"):
        head = archive.read(folder + program)
        offset = int.from_bytes(head[0x3C:0x40], "little")
        assert head[:2] == b"MZ" and head[offset:offset + 4] == b"PE\0\0", program
        assert int.from_bytes(head[offset + 4:offset + 6], "little") == 0x8664, f"{program} is not x86-64"
        # Its version resource names the project's version and licence.
        for text in (version, "MIT licence"):
            assert text.encode("utf-16-le") in head, f"{program}'s version resource lacks {text}"
        for text in ("<dpiAwareness", "PerMonitorV2", "<activeCodePage", ">UTF-8<"):
            assert text.encode() in head, f"{program}'s manifest lacks {text}"
        for k, image in enumerate(icons):
            assert image in head, f"{program} lacks image {k} of the icon"
    readme = archive.read(folder + "README.txt").decode("utf-8")
    assert f"Tintwave {version} for Windows" in readme, "README.txt does not name the version"
    for key in (". and ,", "> and <", "W ", "T ", "%APPDATA%\\Tintwave\\tintwave.ini"):
        assert key in readme, f"README.txt does not tell of {key}"
    licence = archive.read(folder + "LICENSE.txt")
    with open(license_path, "rb") as f:
        assert licence == f.read().replace(b"\n", b"\r\n"), "LICENSE.txt is not the project's LICENSE"
    for text in (readme.encode("utf-8"), licence):
        assert b"\n" not in text.replace(b"\r\n", b""), "a bare LF"
print(f"{len(names)} entries as expected")
