#!/usr/bin/env python3
"""Writes small seed files for a fuzzer that reads no project: records, dxf, json, item, zip,
http and split (the XML projects of the xml and split fuzzers are written by write_xml_seeds, with the
application's own writer). Standard library only; the same call always writes the same bytes.

Usage: tools/fuzz/make_seeds.py <target> <folder>
"""

import io
import os
import struct
import sys
import zipfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_vxp_seeds as vxp  # noqa: E402  (the binary records)


def records():
    """The first byte picks the record, as in fuzz_records.cpp."""
    square = [(0, 0), (400, 0), (400, 300), (0, 300)]
    return {
        "furniture": b"\x00" + vxp.furniture(100.0, 150.0, 90.0, b"/model/chair.3dm"),
        "wall": b"\x01" + vxp.wall((0, 0), (400, 0), [(14, 200.0, 45.0, 0.0, 210.0, b"/model/d.3ds"),
                                                      (15, 320.0, 30.0, 210.0, 90.0, b"/w.3dm")]),
        "door": b"\x02" + struct.pack("<dddd", 200.0, 70.0, 0.0, 210.0) + vxp.text(b"/door.3dm"),
        "window": b"\x03" + struct.pack("<dddd", 200.0, 60.0, 246.0, 96.0) + vxp.text(b"/win.3ds"),
        "ground": b"\x04" + vxp.ground(),
        "room": b"\x05" + vxp.room("客厅", square, b"\\texture\\oak.jpg"),
        "slanted-room": b"\x05" + vxp.room("三角", [(-4000, -4000), (4000, -4000), (-4000, 4000)],
                                           b""),
    }


DXF_PLAN = "\r\n".join([
    "  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1021", "  0", "ENDSEC",
    "  0", "SECTION", "  2", "ENTITIES",
    "  0", "LINE", "  8", "walls", " 10", "0.0", " 20", "0.0", " 30", "0.0", " 11", "400.0",
    " 21", "0.0", " 31", "0.0",
    "  0", "CIRCLE", "  8", "0", " 10", "200.0", " 20", "150.0", " 30", "0.0", " 40", "50.0",
    "  0", "ARC", "  8", "0", " 10", "0.0", " 20", "0.0", " 30", "0.0", " 40", "70.0", " 50",
    "0.0", " 51", "90.0",
    "  0", "TEXT", "  8", "0", " 10", "10.0", " 20", "20.0", " 30", "0.0", " 40", "12.0", "  1",
    "客厅",
    "  0", "POLYLINE", "  8", "0", " 66", "1", " 70", "1",
    "  0", "VERTEX", " 10", "0.0", " 20", "0.0", "  0", "VERTEX", " 10", "100.0", " 20", "0.0",
    "  0", "VERTEX", " 10", "100.0", " 20", "100.0", "  0", "SEQEND",
    "  0", "ENDSEC", "  0", "EOF", ""])


def dxf():
    return {"plan.dxf": DXF_PLAN.encode("gb18030"), "plan-lf.dxf": DXF_PLAN.replace("\r\n", "\n")
            .encode("utf-8")}


def json():
    return {
        "description.json": '{"id": 12, "name": "沙发", "len": 1800.5, "width": 900, '
                            '"height": 750, "categoryname": "家具", "price": 1999.0}',
        "nested.json": '{"a": {"b": 1, "c": {"d": "deep"}}, "data": [{"price": 10}, '
                       '{"price": 20}], "tags": ["red", 2, true, null]}',
        "numbers.json": '{"max": 18446744073709551615, "min": -9223372036854775808, '
                        '"big": 1e20, "small": 2.5e-7, "neg": -0.0}',
    }


def item():
    return {
        "furniture.json": '{"id": 7, "name": "椅子", "categoryname": "家具", "width": 60, '
                          '"height": 80, "length": 120, "brandname": "b", "price": 10}',
        "door.json": '{"id": 7, "categoryname": "门", "width": "90", "height": "210"}',
        "window.json": '{"id": 7, "categoryname": "窗", "width": 120, "height": 150}',
        "tile.json": '{"id": 7, "categoryname": "瓷砖", "spec": " 600* 300", "width": ""}',
        "floor.json": '{"id": 7, "categoryname": "地板", "spec": "1200*150"}',
        "no-category.json": '{"id": 7, "name": "x"}',
    }


def package(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for name, body in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
            z.writestr(info, body)
    return data.getvalue()


def zips():
    model = bytes(range(64)) * 4
    return {
        "item.zip": package([("7.3DS", model), ("textures/", b""),
                             ("textures/wood.jpg", b"\xff\xd8" * 40), ("7.json", b'{"id": 7}')]),
        "stored.zip": package([("a.txt", b"hello")]),
        # Names that must be refused: the fuzzer starts next to them.
        "climbing.zip": package([("../x.txt", b"out"), ("d/../../y.txt", b"out")]),
        "absolute.zip": package([("/abs.txt", b"out"), ("C:/drive.txt", b"out")]),
    }


def split():
    head = '<?xml version="1.0" encoding="UTF-8"?>\n'
    furniture = '<Furniture><center x="1" y="2" z="3"/><filePath>./m/a.3ds</filePath></Furniture>'
    return {
        "comments.xml": head + '<!-- <Furniture> --><WendmoorProject a="1"><Wall/>' + furniture
                        + '<!-- > --><Room name="x &gt; y"/></WendmoorProject><!-- after -->',
        "cdata.xml": head + '<WendmoorProject><Wall><name><![CDATA[<Furniture>]]></name></Wall>'
                     + furniture + '</WendmoorProject>',
        "quotes.xml": '\ufeff<WendmoorProject><Room name="a>b" x=\'<\'/>' + furniture
                      + '<FurnitureX/></WendmoorProject>',
    }


def http():
    """Request heads as the application and other clients send them."""
    return {
        "description": "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                       "Connection: Keep-Alive\r\n\r\n",
        "package-part": "GET /download/downloadmodelfile.aspx?id=7 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Range: Bytes=99-200\r\n\r\n",
        "size-query": "HEAD /templates/flat.zip HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        "two-requests": "\r\nGET /wendmoor/ HTTP/1.1\nHost: a\nRange: bytes=-1-0\n\nGET /wendmoor/catalogue.js"
                        " HTTP/1.1\r\nHost: a\r\n\r\n",
        "post": "POST /external/externalAction!login.action HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde",
        "range": "bytes=-3",
    }


TARGETS = {"records": records, "dxf": dxf, "json": json, "item": item, "zip": zips,
           "split": split, "http": http}


def main():
    target, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for name, data in TARGETS[target]().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)


if __name__ == "__main__":
    main()
