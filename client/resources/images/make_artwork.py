#!/usr/bin/env python3
"""Draws the splash, the small logo and the large logo from one block-letter set.

Run from any folder: python3 make_artwork.py. Needs only the standard library.
Writes norvex_splash.png, zelvorin_logo.png and logo-zelvorin-large.svg next to itself.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

NAVY = (11, 61, 107)
WHITE = (255, 255, 255)
SKY = (140, 190, 235)

GLYPHS = {
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
}

# The Z mark on a unit square: a rounded tile with a Z cut from two bars and a diagonal.
Z_MARK = [(7, 7), (25, 7), (25, 11), (13.5, 21), (25, 21), (25, 25),
          (7, 25), (7, 21), (18.5, 11), (7, 11)]


def text_rects(text, x, y, cell):
    """Rectangles (x, y, w, h) of the lit cells of a block-letter text, one per row run."""
    rects = []
    for glyph in text:
        for row, line in enumerate(GLYPHS[glyph]):
            col = 0
            while col < len(line):
                if line[col] != "#":
                    col += 1
                    continue
                start = col
                while col < len(line) and line[col] == "#":
                    col += 1
                rects.append((x + start * cell, y + row * cell, (col - start) * cell, cell))
        x += 6 * cell
    return rects


def text_width(text, cell):
    return (6 * len(text) - 1) * cell


class Canvas:
    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [list(background) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        if 0 <= x < self.width and 0 <= y < self.height and coverage > 0:
            p = self.pixels[y * self.width + x]
            for i in range(3):
                p[i] = round(p[i] + (colour[i] - p[i]) * coverage)
            if len(p) == 4:
                p[3] = round(p[3] + (255 - p[3]) * coverage)

    def rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.blend(xx, yy, colour, 1.0)

    def rounded_rect(self, x, y, size, radius, colour):
        self.shape(lambda px, py: inside_rounded(px - x, py - y, size, radius),
                   x, y, size, size, colour)

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        x0, y0 = int(min(xs)), int(min(ys))
        self.shape(lambda px, py: inside_polygon(points, px, py),
                   x0, y0, int(max(xs)) - x0 + 1, int(max(ys)) - y0 + 1, colour)

    def shape(self, inside, x0, y0, w, h, colour, samples=4):
        step = 1.0 / samples
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                hits = sum(inside(x + (i + 0.5) * step, y + (j + 0.5) * step)
                           for i in range(samples) for j in range(samples))
                self.blend(x, y, colour, hits / (samples * samples))

    def png(self, name):
        channels = len(self.pixels[0])
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                raw.extend(p)
        colour_type = 6 if channels == 4 else 2

        def chunk(kind, body):
            data = kind + body
            return struct.pack(">I", len(body)) + data + struct.pack(">I", zlib.crc32(data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, colour_type, 0, 0, 0)
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                      + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def inside_polygon(points, x, y):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def inside_rounded(x, y, size, radius):
    if not (0 <= x <= size and 0 <= y <= size):
        return False
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def draw_mark(canvas, x, y, size, tile, letter):
    canvas.rounded_rect(x, y, size, size * 6 / 32, tile)
    scale = size / 32
    canvas.polygon([(x + px * scale, y + py * scale) for px, py in Z_MARK], letter)


def draw_text(canvas, text, x, y, cell, colour):
    for rx, ry, rw, rh in text_rects(text, x, y, cell):
        canvas.rect(rx, ry, rw, rh, colour)


def splash():
    canvas = Canvas(480, 300, NAVY)
    draw_mark(canvas, 60, 96, 96, WHITE, NAVY)
    draw_text(canvas, "NORVEX", 184, 104, 8, WHITE)
    draw_text(canvas, "ZELVORIN", 186, 184, 2, SKY)
    canvas.rect(60, 226, 360, 2, SKY)
    canvas.png("norvex_splash.png")


def small_logo():
    canvas = Canvas(220, 32, (0, 0, 0, 0))
    draw_mark(canvas, 0, 0, 32, NAVY, WHITE)
    draw_text(canvas, "ZELVORIN", 42, 5, 3, NAVY)
    canvas.png("zelvorin_logo.png")


def large_logo():
    cell = 4
    width = 48 + 12 + text_width("ZELVORIN", cell)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d 48">' % width,
             '<rect width="48" height="48" rx="9" fill="#0b3d6b"/>',
             '<path fill="#ffffff" d="M%s z"/>' % " L".join(
                 "%g %g" % (px * 1.5, py * 1.5) for px, py in Z_MARK),
             '<path fill="#0b3d6b" d="%s"/>' % "".join(
                 "M%d %dh%dv%dh-%dz" % (x, y, w, h, w)
                 for x, y, w, h in text_rects("ZELVORIN", 60, 10, cell)),
             "</svg>"]
    with open(os.path.join(HERE, "logo-zelvorin-large.svg"), "w") as out:
        out.write("".join(parts) + "\n")


if __name__ == "__main__":
    splash()
    small_logo()
    large_logo()
