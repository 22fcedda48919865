# SPDX-License-Identifier: MIT
"""The Windows zip: one folder named after the version, holding the two
programs (64-bit Windows executables whose version resource names the
version and the licence), every sample, README.txt naming the
version and LICENSE.txt with the project's licence, both with CR LF."""
import sys
import zipfile

zip_path, version, license_path, *samples = sys.argv[1:]
folder = f"tintwave-{version}-windows/"
with zipfile.ZipFile(zip_path) as archive:
    names = set(archive.namelist())
    expected = {folder + n for n in ("tintwave.exe", "tintwave-play.exe", "README.txt", "LICENSE.txt")}
    expected |= {folder + "samples/" + s for s in samples}
    missing = expected - names
    extra = {n for n in names if not n.endswith("/")} - expected
    assert not missing, f"missing: {sorted(missing)}"
    assert not extra, f"not asked for: {sorted(extra)}"
    for program in ("tintwave.exe", "tintwave-play.exe"):
        head = archive.read(folder + program)
        offset = int.from_bytes(head[0x3C:0x40], "little")
        assert head[:2] == b"MZ" and head[offset:offset + 4] == b"PE\0\0", program
        assert int.from_bytes(head[offset + 4:offset + 6], "little") == 0x8664, f"{program} is not x86-64"
        # Its version resource names the project's version and licence.
        for text in (version, "MIT licence"):
            assert text.encode("utf-16-le") in head, f"{program}'s version resource lacks {text}"
    readme = archive.read(folder + "README.txt").decode("utf-8")
    assert f"Tintwave {version} for Windows" in readme, "README.txt does not name the version"
    licence = archive.read(folder + "LICENSE.txt")
    with open(license_path, "rb") as f:
        assert licence == f.read().replace(b"\n", b"\r\n"), "LICENSE.txt is not the project's LICENSE"
    for text in (readme.encode("utf-8"), licence):
        assert b"\n" not in text.replace(b"\r\n", b""), "a bare LF"
print(f"{len(names)} entries as expected")
