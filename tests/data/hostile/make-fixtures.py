#!/usr/bin/env python3
"""Writes the hostile fixtures of this folder: small files that claim far more work or
memory than their bytes justify. Each is valid as far as its headers go, so a reader that
trusts them allocates or decodes for long before it fails.

  arith-bomb.jpg     arithmetic-coded 16384 x 16384 grey frame with 1.8 KB of data
  png-chunk-bomb.png 44 bytes: a tEXt chunk claiming some 2 GB
  many-scans.jpg     progressive 320 x 320 grey picture with 694 valid scans, nearly all
                     empty (end-of-band runs), for a few KB

With --big DIR it writes the full-size variants (as reported) into DIR instead: the
arithmetic bomb as above, a 16384 x 16384 many-scan file of some 0.5 MB, and the RLE8
bomb that HostileFiles_test makes itself (16384 x 16384, 263 KB of end-of-line codes, more
than the picture has rows).
With --corpus DIR it writes a small RLE8 file with end-of-line codes past the last row
(the fuzz corpus's rle8-eol-past-top.bmp).
The tests do not run this.
"""
import os
import struct
import sys
import zlib


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def frame(marker, width, height):
    # 8-bit samples, one grey component with 1 x 1 sampling and quantisation table 0.
    return segment(marker, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))


def scan_header(ss, se, ah, al):
    return segment(0xDA, bytes([1, 1, 0x00, ss, se, ah << 4 | al]))


DQT = segment(0xDB, bytes([0]) + bytes([1] * 64))
SOI, EOI = b"\xFF\xD8", b"\xFF\xD9"


def arith_bomb(side=16384):
    return SOI + DQT + frame(0xC9, side, side) + scan_header(0, 63, 0, 0) + bytes(1800) + EOI


class Bits:
    """Huffman-coded entropy data, most significant bit first, with 0xFF stuffing."""

    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = self.acc << 1 | (value >> i & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.n = 0, 0

    def bytes(self):
        while self.n:
            self.put(1, 1)  # padding with one bits
        return bytes(self.out)


def eob_runs(bits, blocks):
    # AC symbols r<<4 (an end-of-band run of 2^r + r extra bits) have 4-bit codes r.
    while blocks:
        run = min(blocks, 32767)
        r = run.bit_length() - 1
        bits.put(r, 4)
        bits.put(run - (1 << r), r)
        blocks -= run


def many_scans(side, scans):
    blocks = ((side + 7) // 8) ** 2
    # DC: only category 0, code "0". AC: end-of-band runs 0x00..0xE0, 4-bit codes.
    dht = segment(0xC4, bytes([0x00, 1] + [0] * 15 + [0]) +
                  bytes([0x10, 0, 0, 0, 15] + [0] * 12) + bytes(r << 4 for r in range(15)))
    out = bytearray(SOI + DQT + frame(0xC2, side, side) + dht)
    # The first DC scan: every difference zero.
    dc = Bits()
    for _ in range(blocks):
        dc.put(0, 1)
    out += scan_header(0, 0, 0, 0) + dc.bytes()
    # Then one coefficient per scan, first at the coarsest approximation, then refined bit
    # by bit: a progression libjpeg accepts without a warning.
    al, k = 13, 1
    for _ in range(scans - 1):
        bits = Bits()
        eob_runs(bits, blocks)
        out += scan_header(k, k, 0 if al == 13 else al + 1, al) + bits.bytes()
        k += 1
        if k == 64:
            k, al = 1, al - 1
    return bytes(out + EOI)


def png_chunk(kind, data, length=None):
    n = len(data) if length is None else length
    return struct.pack(">I", n) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_chunk_bomb():
    ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
    # The header of a text chunk of 2^31 - 16 bytes, and three bytes of it.
    text = struct.pack(">I", 0x7FFFFFF0) + b"tEXt" + b"abc"
    return b"\x89PNG\r\n\x1a\n" + ihdr + text


def rle8_eol(side, codes):
    table = bytes(8)  # two black entries
    data = bytes(2 * codes)  # 00 00: end of line
    off = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 8, 1, len(data), 0, 0, 2, 0)
    head = b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off)
    return head + info + table + data


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--big":
        write(os.path.join(sys.argv[2], "arith-bomb.jpg"), arith_bomb())
        write(os.path.join(sys.argv[2], "many-scans-big.jpg"), many_scans(16384, 694))
        write(os.path.join(sys.argv[2], "rle8-eol-bomb.bmp"), rle8_eol(16384, 131500))
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--corpus":
        write(os.path.join(sys.argv[2], "rle8-eol-past-top.bmp"), rle8_eol(8, 12))
        return
    here = os.path.dirname(os.path.abspath(__file__))
    write(os.path.join(here, "arith-bomb.jpg"), arith_bomb())
    write(os.path.join(here, "png-chunk-bomb.png"), png_chunk_bomb())
    write(os.path.join(here, "many-scans.jpg"), many_scans(320, 694))


if __name__ == "__main__":
    main()
