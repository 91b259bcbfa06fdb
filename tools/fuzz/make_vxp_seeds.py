#!/usr/bin/env python3
"""Writes seed files for the binary project fuzzer (fuzz_vxp): small but complete projects in the
tags the fuzzer reads with (the string table of the tests: "Corvessa Project", 地面, 墙体, 房间,
家具 in GB18030). Standard library only; the same script always writes the same bytes.

Usage: tools/fuzz/make_vxp_seeds.py <folder>
"""

import math
import os
import struct
import sys

TAGS = {
    "title": "Corvessa Project".encode("gb18030"),
    "floor": "地面".encode("gb18030"),
    "wall": "墙体".encode("gb18030"),
    "room": "房间".encode("gb18030"),
    "furniture": "家具".encode("gb18030"),
}
NO_TAGS = {key: b"" for key in TAGS}


def text(data):
    return struct.pack("<i", len(data)) + data


def ground(path=b"/model/ground.jpg"):
    corners = [(-500, -500), (-500, 800), (900, 800), (900, -500)]
    return b"".join(struct.pack("<ii", x, z) for x, z in corners) + text(path)


def wall(start, end, openings=(), half=15, height=300):
    """A wall with square ends; openings are (subtype, position, width, a, b, path)."""
    dx, dz = end[0] - start[0], end[1] - start[1]
    length = math.hypot(dx, dz)
    d = (dx / length, dz / length)
    n = (d[1], -d[0])

    def at(p, sign):
        return (int(p[0] + sign * half * n[0]), int(p[1] + sign * half * n[1]))

    corners = [at(start, 1), at(start, -1), at(end, -1), at(end, 1)]
    corners.append(corners[0])
    out = struct.pack("<iiii", start[0], start[1], end[0], end[1])
    out += b"".join(struct.pack("<ii", *c) for c in corners)
    out += struct.pack("<dd", *d) + struct.pack("<dddd", n[0], n[1], n[0], n[1])
    out += struct.pack("<dii", length, half, height)
    boundaries = [0.0]
    for _, position, width, _, _, _ in openings:
        boundaries += [position - width, position + width]
    boundaries.append(length)
    boundaries += [0.0] * (22 - len(boundaries))
    out += struct.pack("<22d", *boundaries) + struct.pack("<i", len(openings))
    for subtype, position, width, a, b, path in openings:
        out += struct.pack("<idddd", subtype, position, width, a, b) + text(path)
    return out


def room(name, nodes, path):
    out = text(name.encode("gb18030")) + struct.pack("<i", len(nodes))
    out += b"".join(struct.pack("<ii", *node) for node in nodes)
    return out + text(path)


def furniture(x, z, angle, path):
    return struct.pack("<ii", 11114, 19) + struct.pack(
        "<8d", x, 40.0, z, angle, 0.0, 60.0, 120.0, 80.0) + text(path)


def project(tags, walls, rooms=None, pieces=None):
    out = tags["title"] + tags["floor"] + ground() + tags["wall"] + struct.pack("<i", len(walls))
    out += b"".join(walls)
    if rooms is not None:
        out += tags["room"] + struct.pack("<i", len(rooms)) + b"".join(rooms)
    if pieces is not None:
        out += tags["furniture"] + struct.pack("<i", len(pieces)) + b"".join(pieces)
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    square = [(0, 0), (400, 0), (400, 300), (0, 300)]
    walls = [
        wall(square[0], square[1], [(14, 200.0, 45.0, 0.0, 210.0, b"/model/door.3dm")]),
        wall(square[1], square[2]),
        wall(square[2], square[3], [(15, 120.0, 40.0, 210.0, 90.0, b"/model/window.3ds"),
                                    (14, 300.0, 40.0, 0.0, 200.0, b"/model/door.3ds")]),
        wall(square[3], square[0]),
    ]
    rooms = [room("客厅", square, b"/model/oak.jpg")]
    pieces = [furniture(100.0, 150.0, 90.0, b"/model/chair.3dm"),
              furniture(300.0, 100.0, 0.0, b"/model/sofa.3ds")]
    seeds = {
        "full.vxp": project(TAGS, walls, rooms, pieces),
        "walls-only.vxp": project(TAGS, walls),
        "no-rooms.vxp": project(TAGS, walls, None, pieces),
        "two-rooms.vxp": project(TAGS, walls + [wall((400, 0), (700, 0)), wall((700, 0), (700, 300)),
                                                 wall((700, 300), (400, 300))],
                                 rooms + [room("卧室", [(400, 0), (700, 0), (700, 300), (400, 300)],
                                               b"")], pieces[:1]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
