#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the airline badges the pages show: <name>.gif, a rounded badge in the
airline's own colour carrying its two-letter code in white.

Standard library only, and deterministic: the same script writes the same bytes.
The letters are strokes (lines and arcs) drawn with 4x4 supersampling, so edges
are smooth; pixels outside the badge are transparent.

usage: make_logos.py OUTPUT_FOLDER
"""
import math
import os
import sys

# Airline, code, badge colour.
AIRLINES = [
    ("春秋航空", "9C", (0x1B, 0x9E, 0x4B)),
    ("上海航空", "FM", (0x7A, 0x1F, 0x6E)),
    ("吉祥航空", "HO", (0x8C, 0x2D, 0x3C)),
    ("南方航空", "CZ", (0x1E, 0x73, 0xBE)),
    ("东方航空", "MU", (0xC8, 0x10, 0x2E)),
    ("山东航空", "SC", (0x2E, 0x4A, 0x9E)),
    ("中国国航", "CA", (0xB2, 0x22, 0x22)),
    ("四川航空", "3U", (0xD9, 0x7A, 0x00)),
    ("深圳航空", "ZH", (0xA8, 0x1C, 0x1C)),
    ("厦门航空", "MF", (0x00, 0x6E, 0xA8)),
    ("海南航空", "HU", (0xC2, 0x8A, 0x00)),
    ("天津航空", "GS", (0x5A, 0x3E, 0x9B)),
    ("金鹿航空", "JD", (0x9C, 0x6B, 0x1E)),
    ("西部航空", "PN", (0x6B, 0x2C, 0x91)),
    ("祥鹏航空", "8L", (0x00, 0x85, 0x7C)),
    ("奥凯航空", "BK", (0x0F, 0x5E, 0x9C)),
    ("鲲鹏航空", "VD", (0x2F, 0x7D, 0x32)),
    ("鹰联航空", "EU", (0x45, 0x5A, 0x64)),
    ("华夏航空", "G5", (0xE0, 0x5A, 0x1E)),
]

WIDTH, HEIGHT = 36, 20
RADIUS = 5.0
SS = 4  # supersampling per axis
STROKE = 1.25  # half the stroke width, in pixels
WHITE = (0xFF, 0xFF, 0xFF)
LEVELS = 16  # shades between badge colour and white

# Glyphs on a box 0..1 wide, 0..1 high (y down). A glyph is a list of strokes;
# a stroke is a polyline of points. Arcs are sampled: arc(cx, cy, rx, ry, from, to)
# in degrees, 0 pointing right, counted clockwise on screen.


def arc(cx, cy, rx, ry, a0, a1, steps=14):
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


GLYPHS = {
    "A": [[(0, 1), (0.5, 0), (1, 1)], [(0.22, 0.62), (0.78, 0.62)]],
    "B": [[(0, 0), (0, 1)], [(0, 0)] + arc(0.62, 0.25, 0.3, 0.25, -90, 90) + [(0, 0.5)],
          [(0, 0.5)] + arc(0.64, 0.75, 0.34, 0.25, -90, 90) + [(0, 1)]],
    "C": [arc(0.55, 0.5, 0.5, 0.5, -50, -310)],
    "D": [[(0, 0), (0, 1)], [(0, 0), (0.4, 0)] + arc(0.4, 0.5, 0.6, 0.5, -90, 90) + [(0, 1)]],
    "E": [[(1, 0), (0, 0), (0, 1), (1, 1)], [(0, 0.5), (0.8, 0.5)]],
    "F": [[(1, 0), (0, 0), (0, 1)], [(0, 0.5), (0.8, 0.5)]],
    "G": [arc(0.55, 0.5, 0.5, 0.5, -50, -360) + [(1.05, 0.5), (0.6, 0.5)]],
    "H": [[(0, 0), (0, 1)], [(1, 0), (1, 1)], [(0, 0.5), (1, 0.5)]],
    "J": [[(1, 0), (1, 0.7)] + arc(0.55, 0.7, 0.45, 0.3, 0, 180)],
    "K": [[(0, 0), (0, 1)], [(1, 0), (0, 0.6)], [(0.3, 0.38), (1, 1)]],
    "L": [[(0, 0), (0, 1), (1, 1)]],
    "M": [[(0, 1), (0, 0), (0.5, 0.7), (1, 0), (1, 1)]],
    "N": [[(0, 1), (0, 0), (1, 1), (1, 0)]],
    "O": [arc(0.5, 0.5, 0.5, 0.5, 0, 360, 28)],
    "P": [[(0, 1), (0, 0), (0.55, 0)] + arc(0.55, 0.27, 0.45, 0.27, -90, 90) + [(0, 0.54)]],
    "S": [arc(0.5, 0.26, 0.46, 0.26, -20, -270) + arc(0.5, 0.74, 0.46, 0.26, -90, 160)],
    "U": [[(0, 0), (0, 0.6)] + arc(0.5, 0.6, 0.5, 0.4, 180, 0) + [(1, 0)]],
    "V": [[(0, 0), (0.5, 1), (1, 0)]],
    "Z": [[(0, 0), (1, 0), (0, 1), (1, 1)]],
    "3": [arc(0.5, 0.27, 0.45, 0.27, -160, 90) + arc(0.5, 0.74, 0.48, 0.26, -90, 160)],
    "5": [[(0.95, 0), (0.1, 0), (0.05, 0.45)] + arc(0.5, 0.68, 0.48, 0.32, -120, 150)],
    "8": [arc(0.5, 0.26, 0.42, 0.26, 0, 360, 24), arc(0.5, 0.73, 0.5, 0.27, 0, 360, 24)],
    "9": [arc(0.5, 0.33, 0.47, 0.33, 0, 360, 24), [(0.97, 0.33), (0.9, 0.75)] + arc(0.5, 0.72, 0.42, 0.28, 10, 150)],
}


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


def inside_badge(x, y):
    # Rounded rectangle covering the whole image.
    cx = min(max(x, RADIUS), WIDTH - RADIUS)
    cy = min(max(y, RADIUS), HEIGHT - RADIUS)
    return math.hypot(x - cx, y - cy) <= RADIUS


def code_segments(code):
    glyph_w, glyph_h, gap = 9.0, 11.0, 3.5
    total = glyph_w * len(code) + gap * (len(code) - 1)
    left = (WIDTH - total) / 2
    top = (HEIGHT - glyph_h) / 2
    segments = []
    for i, ch in enumerate(code):
        ox = left + i * (glyph_w + gap)
        for stroke in GLYPHS[ch]:
            pts = [(ox + x * glyph_w, top + y * glyph_h) for x, y in stroke]
            segments += [(pts[j], pts[j + 1]) for j in range(len(pts) - 1)]
    return segments


def render(code):
    """Per pixel: None when transparent, else the share of white (0..LEVELS-1)."""
    segments = code_segments(code)
    pixels = []
    for py in range(HEIGHT):
        row = []
        for px in range(WIDTH):
            badge = ink = 0
            for sy in range(SS):
                for sx in range(SS):
                    x, y = px + (sx + 0.5) / SS, py + (sy + 0.5) / SS
                    if not inside_badge(x, y):
                        continue
                    badge += 1
                    near = [s for s in segments
                            if min(s[0][0], s[1][0]) - 2 <= x <= max(s[0][0], s[1][0]) + 2
                            and min(s[0][1], s[1][1]) - 2 <= y <= max(s[0][1], s[1][1]) + 2]
                    if any(segment_distance(x, y, a[0], a[1], b[0], b[1]) <= STROKE for a, b in near):
                        ink += 1
            if badge * 2 < SS * SS:
                row.append(None)
            else:
                row.append(round(ink / badge * (LEVELS - 1)))
        pixels.append(row)
    return pixels


def lzw_encode(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bit_buffer, bit_count = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    size = min_code_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear, size)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current], size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            size = min_code_size + 1
        current = (index,)
    if current:
        emit(table[current], size)
    emit(end, size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def gif(pixels, colour):
    # Palette: LEVELS blends from the badge colour to white, then the transparent entry.
    palette = []
    for level in range(LEVELS):
        t = level / (LEVELS - 1)
        palette.append(tuple(round(c + (w - c) * t) for c, w in zip(colour, WHITE)))
    transparent = len(palette)
    palette.append((0xFF, 0xFF, 0xFF))
    while len(palette) < 32:
        palette.append((0, 0, 0))
    indices = [transparent if p is None else p for row in pixels for p in row]

    data = bytearray(b"GIF89a")
    data += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little")
    data += bytes([0xF0 | 4, 0, 0])  # global table of 32 colours
    for rgb in palette:
        data += bytes(rgb)
    data += bytes([0x21, 0xF9, 4, 0x01, 0, 0, transparent, 0])  # transparency
    data += b"\x2C" + bytes(4) + WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little") + b"\x00"
    min_code_size = 5
    compressed = lzw_encode(indices, min_code_size)
    data.append(min_code_size)
    for i in range(0, len(compressed), 255):
        block = compressed[i:i + 255]
        data.append(len(block))
        data += block
    data += b"\x00\x3B"
    return bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, code, colour in AIRLINES:
        path = os.path.join(folder, name + ".gif")
        with open(path + ".tmp", "wb") as f:
            f.write(gif(render(code), colour))
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
