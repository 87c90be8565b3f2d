#!/usr/bin/env python3
"""Draws the bundled example picture: a greyscale face, written as a PNG.

The picture is smooth grey, wider than tall and larger than 48x48, so that
`pictopak import` has to crop, shrink and threshold it. Usage:

    python3 examples/draw_face.py [OUT.png]     (default: examples/face.png)
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 240
SIDE = min(WIDTH, HEIGHT)  # the centred square holds the face
LEFT, TOP = (WIDTH - SIDE) / 2, (HEIGHT - SIDE) / 2
PIXEL = 1 / SIDE  # one pixel in face units, for anti-aliased edges


def ellipse(cx, cy, rx, ry):
    """Approximate signed distance to an ellipse: negative inside."""
    def distance(x, y):
        return (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * min(rx, ry)
    return distance


def stroke(points, width):
    """Distance to a polyline of the given width: negative on the line."""
    def distance(x, y):
        best = math.inf
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
        return best - width / 2
    return distance


def arc(cx, cy, rx, ry, start, end, width, steps=24):
    """A stroked piece of an ellipse, angles in degrees, y pointing down."""
    points = [(cx + rx * math.cos(math.radians(a)), cy + ry * math.sin(math.radians(a)))
              for a in (start + (end - start) * i / steps for i in range(steps + 1))]
    return stroke(points, width)


def outline(shape, width):
    """The rim of a shape."""
    return lambda x, y: abs(shape(x, y)) - width / 2


# Shapes in painting order: (distance function, grey level). Coordinates are
# fractions of the centred square, y pointing down.
face = ellipse(0.5, 0.53, 0.27, 0.33)
SHAPES = [
    (ellipse(0.5, 1.08, 0.46, 0.24), 95),    # shoulders
    (ellipse(0.5, 0.45, 0.34, 0.37), 55),    # hair
    (face, 222),                             # face
    (outline(face, 0.018), 70),
    (ellipse(0.395, 0.49, 0.06, 0.032), 250),  # whites of the eyes
    (ellipse(0.605, 0.49, 0.06, 0.032), 250),
    (ellipse(0.40, 0.49, 0.026, 0.026), 25),   # pupils
    (ellipse(0.61, 0.49, 0.026, 0.026), 25),
    (stroke([(0.33, 0.435), (0.39, 0.415), (0.46, 0.43)], 0.022), 45),  # eyebrows
    (stroke([(0.54, 0.43), (0.61, 0.415), (0.67, 0.435)], 0.022), 45),
    (stroke([(0.5, 0.52), (0.475, 0.61), (0.515, 0.625)], 0.016), 75),  # nose
    (arc(0.5, 0.67, 0.10, 0.05, 10, 170, 0.02), 40),                      # mouth
]


def grey_at(x, y):
    value = 238 - 30 * y  # background, lighter at the top
    for distance, level in SHAPES:
        cover = max(0.0, min(1.0, 0.5 - distance(x, y) / PIXEL))
        value += (level - value) * cover
    return round(value)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)  # 8-bit grey
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "face.png")
    rows = [[grey_at((px + 0.5 - LEFT) / SIDE, (py + 0.5 - TOP) / SIDE) for px in range(WIDTH)]
            for py in range(HEIGHT)]
    with open(out, "wb") as f:
        f.write(png(WIDTH, HEIGHT, rows))


if __name__ == "__main__":
    main()
