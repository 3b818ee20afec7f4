#!/usr/bin/env python3
"""Lays out one version of a release of many small files: FILES files of
4 KiB in FOLDERS folders, app.exe, and LARGE files of 16 MiB, half text-like
and half noise, their bytes depending on VERSION.
Usage: make_release.py FOLDER VERSION FILES FOLDERS LARGE"""
import os
import random
import sys

folder, version, files, folders, large = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:6])
rng = random.Random(version)
words = b"plugin locale runtime resource version %d " % version


def content(size):
    text = (words * (size // len(words) + 1))[: size // 2]
    return text + rng.randbytes(size - len(text))


os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "app.exe"), "wb") as f:
    f.write(content(64 * 1024))
for d in range(folders):
    os.makedirs(os.path.join(folder, "plugins", "p%03d" % d), exist_ok=True)
for n in range(files):
    with open(os.path.join(folder, "plugins", "p%03d" % (n % folders), "f%05d.dat" % n), "wb") as f:
        f.write(content(4096))
os.makedirs(os.path.join(folder, "runtime"), exist_ok=True)
for n in range(large):
    with open(os.path.join(folder, "runtime", "big%d.bin" % n), "wb") as f:
        for _ in range(16):
            f.write(content(1024 * 1024))
