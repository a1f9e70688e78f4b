#!/usr/bin/env python3
"""Writes CHART.bmp (248 x 109, hue down, black-hue-white across) and CHARTGRAYS.bmp."""
import colorsys
import struct
import sys


def write_bmp(path, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up rows
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - w * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def chart(x, y):
    hue = y / 109.0
    r, g, b = colorsys.hsv_to_rgb(hue, 1.0, 1.0)
    mid = 124
    if x <= mid:
        t = x / mid
        # Towards the dark edge the colour loses saturation (about one half near black).
        sat = 0.5 + 0.5 * t
    else:
        t = (x - mid) / (247 - mid)
        sat = 1.0 - 0.4 * t
    grey = 0.299 * r + 0.587 * g + 0.114 * b
    r, g, b = (grey + (c - grey) * sat for c in (r, g, b))
    if x <= mid:
        r, g, b = (c * t for c in (r, g, b))
    else:
        r, g, b = (c + (1.0 - c) * t for c in (r, g, b))
    return tuple(max(0, min(255, round(c * 255))) for c in (r, g, b))


GRAYS = [0x00, 0x40, 0x80, 0xC0, 0xFF]

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    write_bmp(out + "/CHART.bmp", 248, 109, chart)
    write_bmp(out + "/CHARTGRAYS.bmp", 5, 1, lambda x, y: (GRAYS[x],) * 3)
