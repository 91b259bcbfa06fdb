#!/usr/bin/env python3
"""Writes the renderer's pictures: the 18 sky-box faces (morning, noon, evening) and the
random-noise bitmap of the ambient-occlusion pass. Standard library only and deterministic: the
same script always writes the same bytes.

Usage: tools/make_render_assets.py [resources-folder]   (default: resources/ beside tools/)
"""

import math
import os
import struct
import sys

FACE_SIZE = 64
NOISE_SIZE = 64
JPEG_QUALITY = 90

# --------------------------------------------------------------------------------------------
# Sky colours

# Faces in the renderer's order, each with its corners (x, y, z, s, t) exactly as the sky cube
# is drawn, so every pixel can be coloured by the direction it is seen in and the faces meet
# without seams.
H = 100.0
FACES = {
    "down": [(-H, -H, H, 0, 0), (H, -H, H, 1, 0), (H, -H, -H, 1, 1), (-H, -H, -H, 0, 1)],
    "left": [(-H, -H, H, 1, 0), (-H, -H, -H, 0, 0), (-H, H, -H, 0, 1), (-H, H, H, 1, 1)],
    "back": [(-H, -H, -H, 1, 0), (H, -H, -H, 0, 0), (H, H, -H, 0, 1), (-H, H, -H, 1, 1)],
    "up": [(-H, H, -H, 0, 0), (H, H, -H, 0, 1), (H, H, H, 1, 1), (-H, H, H, 1, 0)],
    "front": [(-H, -H, H, 0, 0), (H, -H, H, 1, 0), (H, H, H, 1, 1), (-H, H, H, 0, 1)],
    "right": [(H, -H, H, 0, 0), (H, -H, -H, 1, 0), (H, H, -H, 1, 1), (H, H, H, 0, 1)],
}

# zenith, horizon, ground (r, g, b), where the sun glows (low in the east in the morning, overhead
# at noon, low in the west in the evening: on the side light 0 comes from) and its colour.
DAYS = {
    "morning": {
        "zenith": (104, 148, 212), "horizon": (236, 218, 196), "ground": (112, 122, 106),
        "sun": (0.0, 0.25, 1.0), "glow": (255, 236, 190),
        "files": ("downmorning.bmp", "leftmorning.bmp", "backmorning.bmp",
                  "upmorning.bmp", "frontmorning.bmp", "rightmorning.bmp"),
    },
    "noon": {
        "zenith": (62, 122, 214), "horizon": (196, 222, 246), "ground": (124, 138, 116),
        "sun": (0.0, 1.0, 0.0), "glow": (255, 255, 240),
        "files": ("DownNoon.jpg", "LeftNoon.jpg", "BackNoon.jpg",
                  "UpNoon.jpg", "FrontNoon.jpg", "RightNoon.jpg"),
    },
    "evening": {
        "zenith": (58, 74, 142), "horizon": (250, 168, 108), "ground": (92, 86, 80),
        "sun": (0.0, 0.25, -1.0), "glow": (255, 200, 120),
        "files": ("DownEvening1.jpg", "LeftEvening1.jpg", "BackEvening1.jpg",
                  "UpEvening1.jpg", "FrontEvening1.jpg", "RightEvening1.jpg"),
    },
}
FACE_ORDER = ("down", "left", "back", "up", "front", "right")


def normalise(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def mix(a, b, f):
    return tuple(x + (y - x) * f for x, y in zip(a, b))


def sky_colour(day, d):
    elevation = math.asin(max(-1.0, min(1.0, d[1])))
    if elevation >= 0.0:
        f = math.sqrt(elevation / (math.pi / 2))
        colour = mix(day["horizon"], day["zenith"], f)
    else:
        f = min(1.0, -elevation * 6.0)
        colour = mix(day["horizon"], day["ground"], f)
    sun = normalise(day["sun"])
    closeness = max(0.0, sum(a * b for a, b in zip(d, sun)))
    glow = closeness ** 24 * 0.8
    colour = mix(colour, day["glow"], glow)
    return tuple(int(max(0, min(255, round(c)))) for c in colour)


def face_pixels(day, corners, size):
    """Rows from the top of the picture; the top row is drawn at t = 1."""
    at = {(c[3], c[4]): c[:3] for c in corners}
    origin, s_end, t_end = at[(0, 0)], at[(1, 0)], at[(0, 1)]
    s_axis = tuple(b - a for a, b in zip(origin, s_end))
    t_axis = tuple(b - a for a, b in zip(origin, t_end))
    rows = []
    for row in range(size):
        t = 1.0 - (row + 0.5) / size
        line = []
        for col in range(size):
            s = (col + 0.5) / size
            p = tuple(o + s * a + t * b for o, a, b in zip(origin, s_axis, t_axis))
            line.append(sky_colour(day, normalise(p)))
        rows.append(line)
    return rows


# --------------------------------------------------------------------------------------------
# 24-bit BMP


def bmp_bytes(rows):
    """rows: top row first, (r, g, b) pixels. Written bottom row first in b, g, r order."""
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for line in reversed(rows):
        start = len(pixels)
        for r, g, b in line:
            pixels += bytes((b, g, r))
        pixels += b"\0" * (stride - (len(pixels) - start))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


# --------------------------------------------------------------------------------------------
# Baseline JPEG (8-bit, 4:4:4, the example tables of ITU-T T.81 annex K)

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
          41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
          30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]

LUMA_QUANT = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
              14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
              18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
              49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_QUANT = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32

DC_LUMA_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_CHROMA_BITS = [0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))

AC_LUMA_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
AC_LUMA_VALUES = [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52,
    0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
    0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3,
    0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
    0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA]
AC_CHROMA_BITS = [0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77]
AC_CHROMA_VALUES = [
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
    0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18,
    0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4,
    0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,
    0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA]

# Every symbol an AC coefficient can need: end of block, sixteen zeros, and (run, size) pairs.
AC_SYMBOLS = {0x00, 0xF0} | {(run << 4) | size for run in range(16) for size in range(1, 11)}


def huffman_codes(bits, values):
    """Canonical codes of a table given as code counts per length 1..16."""
    assert sum(bits) == len(values) and len(set(values)) == len(values)
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


assert set(AC_LUMA_VALUES) == AC_SYMBOLS and set(AC_CHROMA_VALUES) == AC_SYMBOLS

DCT_COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]
DCT_SCALE = [math.sqrt(0.5) if u == 0 else 1.0 for u in range(8)]


def fdct(block):
    """Two-dimensional DCT-II of an 8 x 8 block (row-major list of 64 level-shifted samples)."""
    rows = []
    for y in range(8):
        line = block[y * 8:(y + 1) * 8]
        rows.append([DCT_SCALE[u] * sum(line[x] * DCT_COS[u][x] for x in range(8)) / 2
                     for u in range(8)])
    out = [0.0] * 64
    for u in range(8):
        for v in range(8):
            out[v * 8 + u] = DCT_SCALE[v] * sum(rows[y][u] * DCT_COS[v][y] for y in range(8)) / 2
    return out


def scaled_quant(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - quality * 2
    return [max(1, min(255, (q * scale + 50) // 100)) for q in table]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, code, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((code >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = 0
                self.count = 0

    def flush(self):
        while self.count:
            self.write(1, 1)


def magnitude(value):
    """Size category and the bits that encode value in it."""
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def encode_block(writer, coefficients, previous_dc, dc_codes, ac_codes):
    diff = coefficients[0] - previous_dc
    size, bits = magnitude(diff)
    writer.write(*dc_codes[size])
    if size:
        writer.write(bits, size)
    run = 0
    for k in range(1, 64):
        value = coefficients[k]
        if value == 0:
            run += 1
            continue
        while run > 15:
            writer.write(*ac_codes[0xF0])
            run -= 16
        size, bits = magnitude(value)
        writer.write(*ac_codes[(run << 4) | size])
        writer.write(bits, size)
        run = 0
    if run:
        writer.write(*ac_codes[0x00])
    return coefficients[0]


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def jpeg_bytes(rows, quality=JPEG_QUALITY):
    height = len(rows)
    width = len(rows[0])
    assert width % 8 == 0 and height % 8 == 0
    quant = [scaled_quant(LUMA_QUANT, quality), scaled_quant(CHROMA_QUANT, quality)]
    dc_codes = [huffman_codes(DC_LUMA_BITS, DC_VALUES), huffman_codes(DC_CHROMA_BITS, DC_VALUES)]
    ac_codes = [huffman_codes(AC_LUMA_BITS, AC_LUMA_VALUES),
                huffman_codes(AC_CHROMA_BITS, AC_CHROMA_VALUES)]

    planes = [[], [], []]
    for line in rows:
        for r, g, b in line:
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)

    writer = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                table = 0 if c == 0 else 1
                block = [planes[c][(by + y) * width + bx + x] for y in range(8) for x in range(8)]
                dct = fdct(block)
                q = quant[table]
                zz = [int(round(dct[ZIGZAG[k]] / q[ZIGZAG[k]])) for k in range(64)]
                previous[c] = encode_block(writer, zz, previous[c], dc_codes[table],
                                           ac_codes[table])
    writer.flush()

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    for table in range(2):
        out += segment(0xDB, bytes([table]) + bytes(quant[table][ZIGZAG[k]] for k in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3)
                   + bytes((1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1)))
    for klass, table, bits, values in ((0, 0, DC_LUMA_BITS, DC_VALUES),
                                       (1, 0, AC_LUMA_BITS, AC_LUMA_VALUES),
                                       (0, 1, DC_CHROMA_BITS, DC_VALUES),
                                       (1, 1, AC_CHROMA_BITS, AC_CHROMA_VALUES)):
        out += segment(0xC4, bytes([(klass << 4) | table]) + bytes(bits) + bytes(values))
    out += segment(0xDA, bytes((3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0)))
    out += writer.out
    out += b"\xFF\xD9"
    return bytes(out)


# --------------------------------------------------------------------------------------------
# Noise


def noise_rows(size, seed=0x2F6E2B1):
    """Random directions in the plane (r, g from a unit vector) and a random blue, from a fixed
    linear congruential generator."""
    state = seed
    rows = []
    for _ in range(size):
        line = []
        for _ in range(size):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            angle = (state / 0x7FFFFFFF) * 2 * math.pi
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            blue = state >> 23
            line.append((int(round((math.cos(angle) * 0.5 + 0.5) * 255)),
                         int(round((math.sin(angle) * 0.5 + 0.5) * 255)), blue & 0xFF))
        rows.append(line)
    return rows


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    for name, day in DAYS.items():
        for face, file_name in zip(FACE_ORDER, day["files"]):
            rows = face_pixels(day, FACES[face], FACE_SIZE)
            data = bmp_bytes(rows) if file_name.endswith(".bmp") else jpeg_bytes(rows)
            write(os.path.join(root, "SkyBox", file_name), data)
    write(os.path.join(root, "RenderSystem", "Texture", "RandomNoise.bmp"),
          bmp_bytes(noise_rows(NOISE_SIZE)))


if __name__ == "__main__":
    main()
