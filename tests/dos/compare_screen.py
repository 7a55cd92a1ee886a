#!/usr/bin/env python3
"""Compares the screen TRUN.EXE dumped under DOSBox with the Linux program's last snapshot.

    compare_screen.py SHOT PNG

SHOT is TRUN's dump ("SHOT", width and height as 16-bit words, 256 DAC entries of three 6-bit
values, the rows of indices); PNG the snapshot, an indexed-colour PNG whose palette is the DAC
with each 6-bit value v written as (v << 2) | (v >> 4). Exit code 0 when size, palette and every
pixel agree; otherwise one line saying what differs first.
"""
import struct
import sys
import zlib


def read_shot(path):
    data = open(path, "rb").read()
    if data[:4] != b"SHOT":
        sys.exit(f"{path}: not a screen dump")
    width, height = struct.unpack("<HH", data[4:8])
    dac = data[8:8 + 768]
    palette = bytes((v << 2) | (v >> 4) for v in dac)
    pixels = data[8 + 768:]
    return width, height, palette, pixels


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at = 8
    idat = b""
    palette = b""
    width = height = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 3:
                sys.exit(f"{path}: not an 8-bit indexed picture (depth {depth}, colour type {colour})")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows = []
    previous = bytearray(width)
    for y in range(height):
        start = y * (width + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + width])
        for x in range(width):
            left = row[x - 1] if x > 0 else 0
            up = previous[x]
            corner = previous[x - 1] if x > 0 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[x] = (row[x] + paeth(left, up, corner)) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, palette.ljust(768, b"\0"), b"".join(rows)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_screen.py SHOT PNG")
    have = read_shot(sys.argv[1])
    want = read_png(sys.argv[2])
    if have[:2] != want[:2]:
        sys.exit(f"size: have {have[0]} x {have[1]}, want {want[0]} x {want[1]}")
    width = have[0]
    for i in range(256):
        if have[2][3 * i:3 * i + 3] != want[2][3 * i:3 * i + 3]:
            sys.exit(f"palette entry {i}: have {have[2][3 * i:3 * i + 3].hex()}, "
                     f"want {want[2][3 * i:3 * i + 3].hex()}")
    if len(have[3]) != len(want[3]):
        sys.exit(f"pixels: have {len(have[3])} bytes, want {len(want[3])}")
    for i, (a, b) in enumerate(zip(have[3], want[3])):
        if a != b:
            sys.exit(f"pixel ({i % width}, {i // width}): have index {a}, want {b}")


if __name__ == "__main__":
    main()
