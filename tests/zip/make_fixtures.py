#!/usr/bin/env python3
"""Makes the archives the ZIP tests read: some by Info-ZIP zip, some by
Python's zipfile, some assembled byte by byte to be wrong in one way.
Each good archive X.zip gets X.expected/ holding what it must unpack to."""
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

out = os.path.abspath(sys.argv[1])
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
rng = random.Random(20240601)


def mixed_bytes(n):
    words = [b"update ", b"backup ", b"\xe6\x97\xa5\xe6\x9c\xac ", b"module\n", b"0123456789 "]
    parts, size = [], 0
    while size < n:
        if rng.random() < 0.3:
            chunk = bytes(rng.getrandbits(8) for _ in range(64))
        else:
            chunk = rng.choice(words)
        parts.append(chunk)
        size += len(chunk)
    return b"".join(parts)[:n]


def write_tree(root, files):
    for name, data in files.items():
        path = os.path.join(root, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def expected(name, files):
    write_tree(os.path.join(out, name + ".expected"), files)


def run(args, **kw):
    subprocess.run(args, check=True, **kw)


# --- Info-ZIP ---------------------------------------------------------------
tree = {
    "a.txt": b"hello, archive\n",
    "empty.txt": b"",
    "sub/b.txt": mixed_bytes(5000),
    "sub/deeper/c.bin": mixed_bytes(150000),
    "a..b.txt": b"dots inside a name are fine\n",
}
src = os.path.join(out, "_src")
write_tree(src, tree)
run(["zip", "-q", "-r", "-0", os.path.join(out, "infozip_stored.zip"), "."], cwd=src)
expected("infozip_stored", tree)
run(["zip", "-q", "-r", "-z", os.path.join(out, "infozip_deflated.zip"), "."], cwd=src,
    input=b"archive comment\n")
expected("infozip_deflated", tree)
shutil.rmtree(src)

piped = mixed_bytes(200000)
with open(os.path.join(out, "infozip_pipe.zip"), "wb") as f:
    p = subprocess.run(["zip", "-q", "-", "-"], input=piped, stdout=subprocess.PIPE, check=True)
    f.write(p.stdout)
expected("infozip_pipe", {"-": piped})

# Input from a pipe written to a file: Info-ZIP adds a ZIP64 end record and
# its locator, though every classic field holds the true value.
piped_to_file = mixed_bytes(300000)
run(["zip", "-q", os.path.join(out, "infozip_pipe_file.zip"), "-"], input=piped_to_file)
expected("infozip_pipe_file", {"-": piped_to_file})

src = os.path.join(out, "_src64")
write_tree(src, {"a.txt": b"hello\n"})
run(["zip", "-q", "-fz", os.path.join(out, "zip64.zip"), "a.txt"], cwd=src)
shutil.rmtree(src)


# --- Python's zipfile ---------------------------------------------------------
class ShiftJisInfo(zipfile.ZipInfo):
    """Stores the name in code page 932 without the UTF-8 flag."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp932"), self.flag_bits & ~0x800


sjis = {"ソフト/表.txt": "表".encode("cp932"), "日本.txt": b"nihon\n", "ソフト/予定表.csv": b"1,2,3\n"}
with zipfile.ZipFile(os.path.join(out, "python_sjis.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(ShiftJisInfo("ソフト/"), b"")
    for name, data in sjis.items():
        info = ShiftJisInfo(name)
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)
expected("python_sjis", sjis)

with zipfile.ZipFile(os.path.join(out, "python_comments.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.comment = b"archive comment"
    first = zipfile.ZipInfo("first.txt")
    first.comment = "最初".encode("utf-8")
    first.extra = struct.pack("<HH4s", 0xCAFE, 4, b"xtra")
    z.writestr(first, b"one\n")
    z.writestr("second.txt", b"two\n")
    z.writestr("日本/三.txt", b"three\n")
expected("python_comments", {"first.txt": b"one\n", "second.txt": b"two\n", "日本/三.txt": b"three\n"})


# --- Assembled by hand ------------------------------------------------------
def assemble(entries, comment=b""):
    """entries: dicts with name (bytes), data (bytes, as stored in the archive)
    and optional method, flag, central_flag, central_name, crc, csize, usize,
    local_csize, local_usize, tail (bytes after the data), signature (of the
    local header), offset (where the central record points; the entry then
    has no local header of its own)."""
    body, central = b"", b""
    for e in entries:
        method = e.get("method", 0)
        flag = e.get("flag", 0)
        usize = e.get("usize", len(e.get("plain", e["data"])))
        csize = e.get("csize", len(e["data"]))
        crc = e.get("crc", zlib.crc32(e.get("plain", e["data"])))
        offset = e.get("offset", len(body))
        local = struct.pack("<IHHHIIIIHH", e.get("signature", 0x04034B50), 20, flag, method, 0, crc,
                            e.get("local_csize", csize), e.get("local_usize", usize), len(e["name"]), 0)
        if "offset" not in e:
            body += local + e["name"] + e["data"] + e.get("tail", b"")
        cname = e.get("central_name", e["name"])
        central += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 20, 20, e.get("central_flag", flag),
                               e.get("central_method", method), 0, crc, csize, usize, len(cname), 0, 0, 0, 0, 0,
                               offset) + cname
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(body),
                      len(comment))
    return body + central + end + comment


def deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def save(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


ok = {"name": b"ok.txt", "data": b"fine\n"}
traversal = {
    "parent": b"../evil.txt",
    "parent_deep": b"sub/../../evil.txt",
    "rooted": b"/evil.txt",
    "backslash_rooted": b"\\evil.txt",
    "drive": b"C:/evil.txt",
    "extended": b"\\\\?\\C:\\evil.txt",
    "stream": b"ok.txt:evil",
    "backslash_parent": b"..\\evil.txt",
    "dots_spaces": b".. /evil.txt",
}
for key, name in traversal.items():
    save("traversal_%s.zip" % key, assemble([ok, {"name": name, "data": b"evil\n"}]))

plain = mixed_bytes(20000)
packed = deflate(plain)
save("lying_stored.zip", assemble([ok, {"name": b"lie.txt", "data": b"0123456789", "csize": 100000, "usize": 100000}]))
save("lying_stored_short.zip", assemble([ok, {"name": b"lie.txt", "data": b"0123456789", "usize": 20}]))
save("truncated_deflate.zip",
     assemble([ok, {"name": b"cut.txt", "method": 8, "data": packed[: len(packed) // 2], "plain": plain}]))
save("deflate_longer.zip",
     assemble([ok, {"name": b"long.txt", "method": 8, "data": packed, "plain": plain, "usize": len(plain) - 100}]))
save("deflate_shorter.zip",
     assemble([ok, {"name": b"short.txt", "method": 8, "data": packed, "plain": plain, "usize": len(plain) + 100}]))
save("method12.zip", assemble([ok, {"name": b"bz.txt", "method": 12, "data": b"BZh9"}]))
save("encrypted.zip", assemble([ok, {"name": b"secret.txt", "flag": 1, "data": b"\x00" * 24}]))

# Data that no longer matches its CRC-32, stored and deflated.
save("corrupt_crc_stored.zip", assemble([ok, {"name": b"bad.txt", "data": b"good data\n", "crc": zlib.crc32(b"gone\n")}]))
save("corrupt_crc_deflate.zip", assemble([ok, {"name": b"bad.txt", "method": 8, "data": packed, "plain": plain,
                                               "crc": zlib.crc32(plain) ^ 0x8000}]))
save("bad_deflate.zip", assemble([ok, {"name": b"bad.txt", "method": 8, "data": b"\xff" * 16, "plain": b"lost\n"}]))
save("bad_local_signature.zip", assemble([ok, {"name": b"bad.txt", "data": b"data\n", "signature": 0x04034B51}]))
save("invalid_chars.zip", assemble([ok, {"name": b"a<b/c.txt", "data": b"c\n"}]))
save("wildcard_name.zip", assemble([ok, {"name": b"dir/q?.txt", "data": b"q\n"}]))

# An entry with a data descriptor that records 10 bytes while its deflate
# data gives 200 MB: every reader must stop at the recorded size instead of
# inflating it all.
zeros = zlib.compressobj(9, zlib.DEFLATED, -15)
bomb = zeros.compress(bytes(200 << 20)) + zeros.flush()
save("descriptor_longer.zip", assemble([ok, {"name": b"bomb.bin", "method": 8, "flag": 8, "data": bomb,
                                             "plain": bytes(10), "local_csize": 0, "local_usize": 0}]))

# Two entries that unpack to one file on Windows.
save("duplicate_case.zip", assemble([ok, {"name": b"Readme.txt", "data": b"one\n"},
                                     {"name": b"README.TXT", "data": b"two\n"}]))

# Overlapping entries: two central records over one local header, and an
# entry whose local header lies inside the data of the one before it.
save("overlap.zip", assemble([{"name": b"one.txt", "data": b"shared bytes\n"},
                              {"name": b"two.txt", "data": b"shared bytes\n", "offset": 0}]))
inner = struct.pack("<IHHHIIIIHH", 0x04034B50, 20, 0, 0, 0, zlib.crc32(b"inner\n"), 6, 6, 9, 0) + b"inner.txt" + b"inner\n"
outer_data = b"outer " + inner
save("overlap_partial.zip", assemble([{"name": b"outer.txt", "data": outer_data},
                                      {"name": b"inner.txt", "data": b"inner\n", "offset": 30 + 9 + 6}]))

# Stored entry with bit 3: local sizes 0, a data descriptor after the data,
# another entry behind it. Only the central sizes tell where the data ends.
dd = struct.pack("<IIII", 0x08074B50, zlib.crc32(b"stored with descriptor\n"), 23, 23)
save("stored_descriptor.zip", assemble([
    {"name": b"s.txt", "data": b"stored with descriptor\n", "flag": 8, "local_csize": 0, "local_usize": 0, "tail": dd},
    {"name": b"after.txt", "data": b"after\n"}]))
expected("stored_descriptor", {"s.txt": b"stored with descriptor\n", "after.txt": b"after\n"})

# Methods 264 and 256 use the handlers of 8 and 0.
save("method_high_byte.zip", assemble([
    {"name": b"d.txt", "method": 264, "data": packed, "plain": plain},
    {"name": b"s.txt", "method": 256, "data": b"stored\n"}]))
expected("method_high_byte", {"d.txt": plain, "s.txt": b"stored\n"})

# A deflate entry without a single data byte is an empty file: nothing is read.
save("empty_deflate.zip", assemble([{"name": b"empty.txt", "method": 8, "data": b""}, ok]))
expected("empty_deflate", {"empty.txt": b"", "ok.txt": b"fine\n"})

# Names: 日本 in code page 932 and in UTF-8, with and without the flag; a
# name whose local header says UTF-8 while its central header says 932.
save("names.zip", assemble([
    {"name": "日本".encode("cp932"), "data": b""},
    {"name": "日本".encode("utf-8"), "flag": 0x800, "data": b""},
    {"name": "日本".encode("utf-8"), "data": b""},
    {"name": "日本.txt".encode("utf-8"), "flag": 0x800, "central_flag": 0,
     "central_name": "日本.txt".encode("cp932"), "data": b"mixed\n"},
]))

with open(os.path.join(out, "stamp"), "w") as f:
    f.write("ok\n")
