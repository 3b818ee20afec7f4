#!/usr/bin/env python3
"""Makes the release archives that the update-run tests serve, each wrong in
one way that only reading the whole archive finds. Every release but one
holds a good new executable "target.exe", so a run that does not check the
release first would go on to close the target.
Usage: make_releases.py <output folder> <new target executable>"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

out, exe_path = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
with open(exe_path, "rb") as f:
    EXE = f.read()

STORED, DEFLATED = 0, 8


def deflate(data):
    z = zlib.compressobj(6, zlib.DEFLATED, -15)
    return z.compress(data) + z.flush()


def entry(name, data, method=DEFLATED, packed=None, crc=None):
    """An entry as the archive records it: packed bytes and the header fields."""
    if packed is None:
        packed = data if method == STORED else deflate(data)
    return {"name": name.encode(), "method": method, "packed": packed,
            "crc": zlib.crc32(data) if crc is None else crc, "size": len(data)}


def local_record(e):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, e["method"], 0, 0x21, e["crc"],
                       len(e["packed"]), e["size"], len(e["name"]), 0) + e["name"] + e["packed"]


def central_record(e, offset):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, e["method"], 0, 0x21, e["crc"],
                       len(e["packed"]), e["size"], len(e["name"]), 0, 0, 0, 0, 0, offset) + e["name"]


def archive(body, centrals):
    directory = b"".join(centrals)
    return body + directory + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(centrals), len(centrals),
                                          len(directory), len(body), 0)


def sequential(*entries):
    body, centrals = b"", []
    for e in entries:
        centrals.append(central_record(e, len(body)))
        body += local_record(e)
    return archive(body, centrals)


def overlapping():
    # The whole record of target.exe is the data of payload.bin: both entries
    # are sound alone, and unpacking would read the same bytes twice.
    inner = local_record(entry("target.exe", EXE))
    outer = entry("payload.bin", inner, STORED)
    return archive(local_record(outer), [central_record(outer, 0),
                                         central_record(entry("target.exe", EXE), 30 + len(outer["name"]))])


flipped = bytearray(EXE)
flipped[len(flipped) // 2] ^= 0x01
text = b"release notes\r\n" * 200

RELEASES = {
    # Sizes right, CRC-32 recorded for the true executable, one bit changed.
    "crc_mismatch.zip": sequential(entry("target.exe", bytes(flipped), STORED, crc=zlib.crc32(EXE))),
    # The executable is sound; another entry's deflate data is not.
    "broken_deflate.zip": sequential(entry("target.exe", EXE),
                                     entry("data.bin", text, packed=b"\xff" * 64)),
    "outside_name.zip": sequential(entry("target.exe", EXE), entry("../outside.txt", b"outside", STORED)),
    # One file on Windows, whose names do not tell letter case apart.
    "duplicate_names.zip": sequential(entry("target.exe", EXE), entry("TARGET.EXE", text)),
    "overlapping_entries.zip": overlapping(),
    "no_executable.zip": sequential(entry("readme.txt", text)),
    "not_an_archive.zip": b"x" * 5000,
    # UTF-8 names without the UTF-8 flag, as Info-ZIP writes them where no
    # UTF-8 locale exists: read as Shift-JIS they are not text.
    "utf8_without_flag.zip": sequential(entry("target.exe", EXE), entry("データ/説明.txt", text)),
}

for name, data in RELEASES.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def from_dot(name):
    """A release as tar -a -cf NAME . writes it (bsdtar, and the tar of
    Windows 10 and 11): every name below "./", and an entry "./"."""
    staging = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(staging, "data"))
        with open(os.path.join(staging, "target.exe"), "wb") as f:
            f.write(EXE)
        with open(os.path.join(staging, "data", "readme.txt"), "wb") as f:
            f.write(text)
        target = os.path.join(os.path.abspath(out), name)
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["bsdtar", "-a", "-cf", target, "."], cwd=staging, check=True)
    finally:
        shutil.rmtree(staging)


from_dot("tar_from_dot.zip")
