#!/usr/bin/env python3
"""Writes a release of COUNT empty stored entries, each named by about LENGTH
characters of one-letter folders (a/q/z/.../k.txt). The first four letters
spell the entry's number, so the names part at once and every entry brings
folders of its own: the largest tree of folders per byte of names.
With EXE, the release also holds that file as target.exe.
Usage: make_names_release.py <out.zip> <count> <length> [EXE]"""
import random
import struct
import sys
import zlib

out, count, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
exe = open(sys.argv[4], "rb").read() if len(sys.argv) > 4 else None
letters = "abcdefghijklmnopqrstuvwxyz"
rng = random.Random(1)


def name_of(i):
    segments = [letters[(i // 26 ** k) % 26] for k in range(4)]
    while 2 * len(segments) + 4 < length:
        segments.append(rng.choice(letters))
    return ("/".join(segments) + ".txt").encode()


def entry(f, central, name, data):
    crc = zlib.crc32(data)
    central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0x21, crc, len(data), len(data),
                               len(name), 0, 0, 0, 0, 0, f.tell()) + name)
    f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x21, crc, len(data), len(data), len(name), 0))
    f.write(name)
    f.write(data)


with open(out, "wb") as f:
    central = []
    if exe is not None:
        entry(f, central, b"target.exe", exe)
    for i in range(count - len(central)):
        entry(f, central, name_of(i), b"")
    start = f.tell()
    directory = b"".join(central)
    f.write(directory)
    f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(central), len(central), len(directory), start, 0))
print(f"{out}: {count} entries, central directory {len(directory)} bytes")
