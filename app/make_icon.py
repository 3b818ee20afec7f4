#!/usr/bin/env python3
"""Draws the application icon MAINICON (_Tervast64.ico): a blue disc with a
white circular "update" arrow, at 16, 32 and 48 pixels, 32-bit with alpha."""
import math
import struct
import sys


def pixel(size, x, y):
    cx = cy = size / 2
    px, py = x + 0.5 - cx, y + 0.5 - cy
    r = math.hypot(px, py) / (size / 2)
    if r > 0.98:
        return (0, 0, 0, 0)
    # Blue disc, lighter towards the top.
    shade = 1.0 - (y / size) * 0.35
    color = (int(40 * shade), int(110 * shade), int(215 * shade), 255)
    # Ring arrow: an arc from 40 to 320 degrees between radii 0.38 and 0.62.
    angle = (math.degrees(math.atan2(-py, px)) + 360) % 360
    if 0.36 < r < 0.62 and 50 < angle < 330:
        return (255, 255, 255, 255)
    # Arrow head at the arc's start (50 degrees), pointing clockwise.
    ax, ay = math.cos(math.radians(50)) * 0.49, -math.sin(math.radians(50)) * 0.49
    hx, hy = px / (size / 2) - ax, py / (size / 2) - ay
    # Triangle: base across the ring, tip downwards-right (clockwise).
    u = hx * math.cos(math.radians(-40)) - hy * math.sin(math.radians(-40))
    v = hx * math.sin(math.radians(-40)) + hy * math.cos(math.radians(-40))
    if -0.02 < v < 0.30 and abs(u) < 0.24 - 0.8 * max(v, 0):
        return (255, 255, 255, 255)
    return color


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        row = b"".join(struct.pack("BBBB", b, g, r, a) for (r, g, b, a) in (pixel(size, x, y) for x in range(size)))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main(out):
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "_Tervast64.ico")
