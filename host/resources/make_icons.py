#!/usr/bin/env python3
"""Draws the Tallowin icon (a light document page with a folded corner and a blue check badge)
and writes it as the program's icon and as the tray's icon file.

  host/resources/tallowin.ico                one 48x48 PNG image (RGB with an alpha channel)
  windows/runner/resources/app_icon.ico      16, 24, 32 and 48 pixel images (32-bit with alpha)

Run from anywhere: python3 host/resources/make_icons.py. Standard library only.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PAGE = (0xF7, 0xF9, 0xFC)
PAGE_EDGE = (0x6B, 0x78, 0x90)
FOLD = (0xD3, 0xDB, 0xEA)
TEXT_LINE = (0xB4, 0xBE, 0xD0)
BLUE = (0x3F, 0x6F, 0xD8)
WHITE = (0xFF, 0xFF, 0xFF)

SUBSAMPLES = 8  # per axis, for anti-aliased edges


# Shapes in a 48-unit design space; each answers whether a point lies inside it.

def polygon(points):
    def inside(x, y):
        result = False
        count = len(points)
        for i in range(count):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % count]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                result = not result
        return result
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def stroke(points, width):
    half = width / 2

    def distance_to_segment(x, y, a, b):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy))

    return lambda x, y: any(distance_to_segment(x, y, points[i], points[i + 1]) <= half
                            for i in range(len(points) - 1))


def layers(size):
    """The artwork for one pixel size, back to front. Small sizes drop the text lines and get a
    larger badge and thicker strokes, so the icon still reads at 16 pixels."""
    small = size <= 24
    edge = 48 / size  # one pixel of outline
    unit = 48 / size

    def snap(value):  # onto the pixel grid of this size, for crisp page edges
        return round(value / unit) * unit

    left, top, right, bottom, fold = (snap(v) for v in (9, 3, 39, 45, 11))
    outline = [(left, top), (right - fold, top), (right, top + fold), (right, bottom),
               (left, bottom)]
    inner = [(left + edge, top + edge), (right - fold - edge * 0.4, top + edge),
             (right - edge, top + fold + edge * 0.4), (right - edge, bottom - edge),
             (left + edge, bottom - edge)]
    result = [(polygon(outline), PAGE_EDGE), (polygon(inner), PAGE)]
    fold_triangle = [(right - fold, top), (right - fold, top + fold), (right, top + fold)]
    result.append((polygon(fold_triangle), PAGE_EDGE))
    result.append((polygon([(right - fold + edge, top + edge * 2.4),
                            (right - fold + edge, top + fold - edge),
                            (right - edge * 2.4, top + fold - edge)]), FOLD))
    if not small:
        for y in (20, 25, 30):
            result.append((stroke([(15, y), (28 if y == 30 else 32, y)], 2.2), TEXT_LINE))
    if small:
        cx, cy, radius, check_width = 31, 34, 13, 4.6
    else:
        cx, cy, radius, check_width = 30, 35, 9.5, 3.0
    result.append((circle(cx, cy, radius + edge * 1.2), PAGE))
    result.append((circle(cx, cy, radius), BLUE))
    scale = radius / 9.5
    check = [(cx - 4.6 * scale, cy + 0.2 * scale), (cx - 1.4 * scale, cy + 3.4 * scale),
             (cx + 4.8 * scale, cy - 3.6 * scale)]
    result.append((stroke(check, check_width), WHITE))
    return result


def render(size):
    """Straight-alpha RGBA rows of the artwork at size x size pixels."""
    shapes = layers(size)
    unit = 48 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            red = green = blue = alpha = 0.0
            for shape, colour in shapes:
                hits = 0
                for sy in range(SUBSAMPLES):
                    y = (py + (sy + 0.5) / SUBSAMPLES) * unit
                    for sx in range(SUBSAMPLES):
                        if shape((px + (sx + 0.5) / SUBSAMPLES) * unit, y):
                            hits += 1
                coverage = hits / (SUBSAMPLES * SUBSAMPLES)
                if coverage == 0:
                    continue
                # Premultiplied "over".
                red = colour[0] * coverage + red * (1 - coverage)
                green = colour[1] * coverage + green * (1 - coverage)
                blue = colour[2] * coverage + blue * (1 - coverage)
                alpha = coverage + alpha * (1 - coverage)
            if alpha > 0:
                row.append((round(red / alpha), round(green / alpha), round(blue / alpha),
                            round(alpha * 255)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_rgba(rows):
    """PNG colour type 6 (RGB with straight alpha, 8 bits each). An RGB image with a transparent
    key colour is not read alike everywhere: Wine shows the key colour and swaps red and blue."""
    size = len(rows)
    raw = b""
    for row in rows:
        raw += b"\x00" + b"".join(bytes(pixel) for pixel in row)
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) +
            png_chunk(b"IEND", b""))


def dib_bgra(rows):
    """32-bit icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def ico(images):
    """images: list of (size, bits per pixel, image bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    body = b""
    for size, bits, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data),
                               offset + len(body))
        body += data
    return header + entries + body


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    renders = {size: render(size) for size in (16, 24, 32, 48)}
    write(os.path.join(HERE, "tallowin.ico"), ico([(48, 32, png_rgba(renders[48]))]))
    write(os.path.join(ROOT, "windows", "runner", "resources", "app_icon.ico"),
          ico([(size, 32, dib_bgra(renders[size])) for size in (16, 24, 32, 48)]))


if __name__ == "__main__":
    main()
