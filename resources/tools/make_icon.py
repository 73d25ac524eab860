#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's icon from one description: a white paper plane over a
blue rounded square, with a gold coin for the fare. Writes the scalable icon
(NAME.svg) and one NAME-SIZE.png for each size asked for.

Standard library only, and deterministic: the same script writes the same bytes.
Edges are smoothed with 4x4 supersampling.

usage: make_icon.py OUTPUT_FOLDER NAME SIZE...
"""
import os
import struct
import sys
import zlib

SS = 4  # supersampling per axis
VIEW = 256.0

# Shapes on a 256 x 256 canvas, painted in order: (kind, colour, geometry).
SHAPES = [
    ("rounded", (0x1E, 0x73, 0xBE), (16, 16, 240, 240, 52)),
    ("polygon", (0xFF, 0xFF, 0xFF), [(44, 124), (212, 52), (112, 150)]),
    ("polygon", (0xCF, 0xE3, 0xF7), [(112, 150), (212, 52), (146, 206)]),
    ("polygon", (0x9C, 0xC3, 0xEB), [(112, 150), (146, 206), (118, 186)]),
    ("circle", (0xF5, 0xB7, 0x00), (74, 190, 30)),
    ("circle", (0xFF, 0xD5, 0x4F), (74, 190, 20)),
]


def hex_colour(rgb):
    return "#%02X%02X%02X" % rgb


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for kind, colour, g in SHAPES:
        fill = hex_colour(colour)
        if kind == "rounded":
            x0, y0, x1, y1, r = g
            parts.append('<rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="%s"/>' % (x0, y0, x1 - x0, y1 - y0, r, fill))
        elif kind == "polygon":
            points = " ".join("%d,%d" % p for p in g)
            parts.append('<polygon points="%s" fill="%s"/>' % (points, fill))
        else:
            parts.append('<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (g[0], g[1], g[2], fill))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def inside(kind, g, x, y):
    if kind == "rounded":
        x0, y0, x1, y1, r = g
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "circle":
        return (x - g[0]) ** 2 + (y - g[1]) ** 2 <= g[2] ** 2
    # Even-odd rule.
    hit = False
    for (ax, ay), (bx, by) in zip(g, g[1:] + g[:1]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def render(size):
    rows = []
    scale = VIEW / (size * SS)
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SS):
                for sx in range(SS):
                    x = (px * SS + sx + 0.5) * scale
                    y = (py * SS + sy + 0.5) * scale
                    colour = None
                    for kind, c, geometry in SHAPES:
                        if inside(kind, geometry, x, y):
                            colour = c
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a:
                row += bytes([round(r / a), round(g / a), round(b / a), round(255 * a / (SS * SS))])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out, name = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg())
    for size in map(int, sys.argv[3:]):
        with open(os.path.join(out, "%s-%d.png" % (name, size)), "wb") as f:
            f.write(render(size))


if __name__ == "__main__":
    main()
