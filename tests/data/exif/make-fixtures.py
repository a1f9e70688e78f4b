#!/usr/bin/env python3
"""Regenerates the EXIF-oriented JPEG fixtures of this folder. The tests do not run this.

orient-<n>.jpg: one 3 x 2 picture (quality 100, no chroma subsampling, so every pixel decodes
within a few levels of its colour), stored as

    red   green   blue
    cyan  magenta yellow

with an EXIF segment whose IFD0 gives orientation n. The EXIF data is laid out as cameras
write it: a few IFD0 entries around the orientation (text and a rational held at offsets, a
pointer to an Exif IFD), and an IFD1 (the thumbnail's) whose own orientation is 1, which a
reader must not take for the picture's. Odd orientations are little-endian ("II"), even ones
big-endian ("MM"). An XMP segment comes before the EXIF one in orient-6.jpg.

Needs cjpeg (libjpeg-turbo-progs).
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

PIXELS = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255)],
    [(0, 255, 255), (255, 0, 255), (255, 255, 0)],
]


def base_jpeg():
    ppm = b"P6 3 2 255\n" + bytes(c for row in PIXELS for px in row for c in px)
    with tempfile.NamedTemporaryFile(suffix=".ppm") as f:
        f.write(ppm)
        f.flush()
        return subprocess.run(
            ["cjpeg", "-quality", "100", "-sample", "1x1", "-baseline", f.name],
            check=True, capture_output=True).stdout


def tiff(orientation, big):
    """TIFF data: header, IFD0, Exif IFD, IFD1, then the values held at offsets."""
    e = ">" if big else "<"
    make = b"Tintavo\0"
    # Offsets: header 8, IFD0 with 4 entries, Exif IFD with 1, IFD1 with 1, then values.
    ifd0 = 8
    ifd0_size = 2 + 4 * 12 + 4
    exif_ifd = ifd0 + ifd0_size
    exif_size = 2 + 1 * 12 + 4
    ifd1 = exif_ifd + exif_size
    ifd1_size = 2 + 1 * 12 + 4
    make_at = ifd1 + ifd1_size
    xres_at = make_at + len(make)

    def entry(tag, typ, count, value):
        # value: bytes of at most 4, padded; or an int offset
        if isinstance(value, bytes):
            return struct.pack(e + "HHI", tag, typ, count) + value.ljust(4, b"\0")
        return struct.pack(e + "HHII", tag, typ, count, value)

    def short(v):
        return struct.pack(e + "H", v)

    out = (b"MM" if big else b"II") + struct.pack(e + "HI", 42, ifd0)
    out += struct.pack(e + "H", 4)
    out += entry(0x010F, 2, len(make), make_at)  # Make
    out += entry(0x0112, 3, 1, short(orientation))  # Orientation
    out += entry(0x011A, 5, 1, xres_at)  # XResolution
    out += entry(0x8769, 4, 1, exif_ifd)  # Exif IFD
    out += struct.pack(e + "I", ifd1)
    out += struct.pack(e + "H", 1) + entry(0x9000, 7, 4, b"0232") + struct.pack(e + "I", 0)
    out += struct.pack(e + "H", 1) + entry(0x0112, 3, 1, short(1)) + struct.pack(e + "I", 0)
    out += make + struct.pack(e + "II", 72, 1)
    return out


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def main():
    jpeg = base_jpeg()
    assert jpeg[:2] == b"\xff\xd8"
    for n in range(1, 9):
        app1 = segment(0xE1, b"Exif\0\0" + tiff(n, big=n % 2 == 0))
        if n == 6:
            xmp = b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
            app1 = segment(0xE1, xmp) + app1
        with open(os.path.join(HERE, "orient-%d.jpg" % n), "wb") as f:
            f.write(jpeg[:2] + app1 + jpeg[2:])


if __name__ == "__main__":
    main()
