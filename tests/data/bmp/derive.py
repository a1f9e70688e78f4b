#!/usr/bin/env python3
"""Derives the BMP variants that ImageMagick does not write from the ones it does.

Run by make-fixtures.sh in this folder; every output is a plain rewrite of an encoder's
file (headers, row order, packing), so the pixels stay those the encoder chose.
"""
import struct


def load(name):
    d = open(name, 'rb').read()
    off = struct.unpack_from('<I', d, 10)[0]
    hs = struct.unpack_from('<I', d, 14)[0]
    w, h, planes, bpp, comp = struct.unpack_from('<iiHHI', d, 18)
    clr = struct.unpack_from('<I', d, 46)[0]
    stride = (w * bpp + 31) // 32 * 4
    rows = [d[off + r * stride: off + (r + 1) * stride] for r in range(abs(h))]  # file order
    table = d[14 + hs: off]
    return dict(w=w, h=h, bpp=bpp, comp=comp, clr=clr, hs=hs, hdr=d[14:14 + hs], table=table,
                rows=rows, stride=stride)


def info40(w, h, bpp, comp, size_image, clr):
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, comp, size_image, 2835, 2835, clr, 0)


def write(name, info, table, pixels, gap=b''):
    off = 14 + len(info) + len(table) + len(gap)
    data = info + table + gap + pixels
    open(name, 'wb').write(b'BM' + struct.pack('<IHHI', 14 + len(data), 0, 0, off) + data)


def with_height(info, h):
    return info[:8] + struct.pack('<i', h) + info[12:]


# Top-down rows: a negative height, the top row first.
for src, dst in [('pal8.bmp', 'pal8-topdown.bmp'), ('rgb24.bmp', 'rgb24-topdown.bmp'),
                 ('rgba32-bmp3.bmp', 'rgba32-topdown.bmp')]:
    b = load(src)
    write(dst, with_height(b['hdr'], -b['h']), b['table'], b''.join(reversed(b['rows'])))

# 2 bits per pixel from a 4-colour 4-bit file, with a table of 4 entries.
b = load('pal4-4colors.bmp')
w = b['w']
stride2 = (w * 2 + 31) // 32 * 4
rows = []
for r in b['rows']:
    idx = [(r[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(w)]
    assert max(idx) < 4
    out = bytearray(stride2)
    for x, i in enumerate(idx):
        out[x // 4] |= i << (6 - 2 * (x % 4))
    rows.append(bytes(out))
write('pal2.bmp', info40(w, b['h'], 2, 0, 0, 4), b['table'][:16], b''.join(rows))

# A table shorter than the default (biClrUsed entries), and a gap before the pixels.
b = load('pal8.bmp')
used = max(max(r[:b['w']]) for r in b['rows']) + 1
write('pal8-clrused.bmp', info40(b['w'], b['h'], 8, 0, 0, used), b['table'][:4 * used],
      b''.join(b['rows']))
write('pal8-offbits.bmp', b['hdr'], b['table'], b''.join(b['rows']), gap=b'\xAA' * 20)
# A table of 300 entries for an 8-bit picture: the first 256 count.
write('pal8-oversize.bmp', info40(b['w'], b['h'], 8, 0, 0, 300), b['table'] + b'\x55' * 4 * 44,
      b''.join(b['rows']))
# OS/2 1.x has no biClrUsed: a table shorter than 256 entries shows only in bfOffBits.
o = load('os2-pal8.bmp')
write('os2-pal8-short.bmp', o['hdr'], o['table'][:3 * used], b''.join(o['rows']))
# OS/2 2.x info headers of 64 and 16 bytes.
write('pal8-os2v2.bmp', b['hdr'] [:4].replace(b'\x28', b'\x40') + b['hdr'][4:] + bytes(24),
      b['table'], b''.join(b['rows']))
write('pal8-os2v2-16.bmp', struct.pack('<IiiHH', 16, b['w'], b['h'], 1, 8), b['table'],
      b''.join(b['rows']))
# A 24-bit file that carries a colour table it does not need.
p = load('pal8.bmp')
b = load('rgb24.bmp')
write('rgb24-table.bmp', info40(b['w'], b['h'], 24, 0, 0, 256), p['table'], b''.join(b['rows']))

# 16-bit bit fields after a 40-byte header (3 masks) and BI_ALPHABITFIELDS (4 masks).
b = load('rgb565.bmp')
write('rgb565-bf40.bmp', info40(b['w'], b['h'], 16, 3, 0, 0),
      struct.pack('<III', 0xF800, 0x07E0, 0x001F), b''.join(b['rows']))
b = load('argb4444.bmp')
write('argb4444-abf.bmp', info40(b['w'], b['h'], 16, 6, 0, 0),
      struct.pack('<IIII', 0x0F00, 0x00F0, 0x000F, 0xF000), b''.join(b['rows']))

# 32-bit bit fields in V4 (108 bytes) and V3 (56 bytes) headers.
b = load('rgba32-v5.bmp')
write('rgba32-v4.bmp', struct.pack('<I', 108) + b['hdr'][4:108], b'', b''.join(b['rows']))
write('rgba32-h56.bmp', struct.pack('<I', 56) + b['hdr'][4:56], b'', b''.join(b['rows']))

# 32-bit BI_RGB whose fourth bytes are all 0 (unused), and other bit-field layouts, made
# from the 24-bit file's pixels.
b = load('rgb24.bmp')
pix = [[r[3 * x: 3 * x + 3] for x in range(b['w'])] for r in b['rows']]


def pack32(fn):
    return b''.join(b''.join(struct.pack('<I', fn(p[2], p[1], p[0], x)) for x, p in enumerate(r))
                    for r in pix)


write('rgb32-xrgb.bmp', info40(b['w'], b['h'], 32, 0, 0, 0), b'',
      pack32(lambda r, g, bl, x: r << 16 | g << 8 | bl))
write('rgb32-xbgr.bmp', info40(b['w'], b['h'], 32, 3, 0, 0),
      struct.pack('<III', 0x000000FF, 0x0000FF00, 0x00FF0000),
      pack32(lambda r, g, bl, x: bl << 16 | g << 8 | r))


def s10(v):
    return (v * 1023 + 127) // 255


write('rgba32-1010102.bmp', struct.pack('<I', 56) + info40(b['w'], b['h'], 32, 3, 0, 0)[4:] +
      struct.pack('<IIII', 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000), b'',
      pack32(lambda r, g, bl, x: (x % 4) << 30 | s10(r) << 20 | s10(g) << 10 | s10(bl)))


# ImageMagick scales fields of 1, 2 and 4 bits by a plain shift (0xC -> 192) and cannot
# read BI_ALPHABITFIELDS; the reference of these files is the full-range value round(v·255/max)
# of each field, top row first, as R, G, B, A bytes.
def field_reference(name, masks):
    b = load(name)
    size = b['bpp'] // 8
    out = bytearray()
    rows = b['rows'] if b['h'] < 0 else list(reversed(b['rows']))
    for r in rows:
        for x in range(b['w']):
            v = int.from_bytes(r[size * x: size * x + size], 'little')
            for m in masks:
                shift = (m & -m).bit_length() - 1
                mx = m >> shift
                f = (v & m) >> shift
                out.append((f * 255 + mx // 2) // mx)
    open(name[:-4] + '.rgba', 'wb').write(bytes(out))


for name in ['argb4444.bmp', 'argb4444-abf.bmp']:
    field_reference(name, [0x0F00, 0x00F0, 0x000F, 0xF000])
field_reference('argb1555.bmp', [0x7C00, 0x03E0, 0x001F, 0x8000])
field_reference('rgba32-1010102.bmp', [0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000])


# Run-length coded files: RLE4 from the 4-bit file's indices (runs, literal runs of odd
# and even length, alternating pairs), and RLE8 with delta codes and an early end of
# bitmap from the 8-bit file. Their references are the source's pixels, black where the
# codes leave a pixel unset.
def indices(b):
    w, bpp = b['w'], b['bpp']
    per = 8 // bpp
    return [[(r[x // per] >> (8 - bpp * (x % per + 1))) & ((1 << bpp) - 1) for x in range(w)]
            for r in b['rows']]


def literal(vals, bpp):
    if bpp == 8:
        data = bytes(vals)
    else:
        padded = vals + [0] * (len(vals) % 2)
        data = bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
    return bytes([0, len(vals)]) + data + b'\0' * (len(data) % 2)


def rle4_row(idx):
    out, x, n = b'', 0, len(idx)
    while x < n:
        r = 1
        while x + r < n and idx[x + r] == idx[x]:
            r += 1
        if r >= 3:
            out += bytes([r, idx[x] << 4 | idx[x]])
            x += r
            continue
        e = x
        while e < n and not (e + 2 < n and idx[e] == idx[e + 1] == idx[e + 2]):
            e += 1
        if e - x >= 3:
            out += literal(idx[x:e], 4)
        else:
            e = x + 1 if e - x == 1 else x + 2
            pair = idx[x:e] + [0]
            out += bytes([e - x, pair[0] << 4 | pair[1]])
        x = e
    return out + b'\0\0'


b = load('pal4.bmp')
codes = b''.join(rle4_row(r) for r in indices(b)) + b'\0\1'
write('rle4.bmp', info40(b['w'], b['h'], 4, 2, len(codes), 16), b['table'], codes)
open('rle4.rgba', 'wb').write(open('pal4.rgba', 'rb').read())

b = load('pal8.bmp')
rows = indices(b)  # bottom row first
w, h = b['w'], b['h']
unset = set()  # (x, y from the bottom)
codes = literal(rows[0], 8) + b'\0\0'
codes += literal(rows[1][:3], 8) + b'\0\2\4\0' + literal(rows[1][7:], 8) + b'\0\0'
unset |= {(x, 1) for x in range(3, 7)}
codes += bytes([1, rows[2][0], 1, rows[2][1]]) + b'\0\2\0\2' + literal(rows[4][2:], 8) + b'\0\0'
unset |= {(x, 2) for x in range(2, w)} | {(x, 3) for x in range(w)} | {(0, 4), (1, 4)}
codes += literal(rows[5], 8) + b'\0\1'
unset |= {(x, 6) for x in range(w)}
write('rle8-delta.bmp', info40(w, h, 8, 1, len(codes), 0), b['table'], codes)
ref = bytearray(open('pal8.rgba', 'rb').read())
for x, y in unset:
    at = 4 * ((h - 1 - y) * w + x)
    ref[at:at + 4] = b'\0\0\0\xff'
open('rle8-delta.rgba', 'wb').write(bytes(ref))
