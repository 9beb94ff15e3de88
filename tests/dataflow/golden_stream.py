#!/usr/bin/env python3
"""Writes golden_stream.hex: the bytes of the stream that stream_protocol_test.cpp's host
writes (blue print "Tavlin", one column of each type, two records, end mark), built
here from the wire format with Python's struct module. Run once; the output is committed."""
import struct


def line(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data


columns = [  # name, type, width, description, units, sort
    ("NAME", "ALPHANUMERIC", 8, "Station", "", 0),
    ("BX", "DOUBLE", 8, "Field X", "nT", 0),
    ("R", "REAL", 4, "Ratio", "", 0),
    ("N", "INTEGER", 4, "Count", "#", 0),
    ("T", "TIME", 8, "Time", "s", 1),
]
out = line("Tavlin") + line("----End of Blue Print----")
start = 0
for name, kind, width, description, units, sort in columns:
    for key, value in [("COLUMN", name), ("TYPE", kind), ("START_BYTE", start), ("WIDTH", width),
                       ("DESCRIPTION", description), ("UNITS", units), ("SORT_ORDER", sort),
                       ("END_COLUMN", name)]:
        out += line(f"{key}={value}")
    start += width
out += line("END")
records = [
    (b"abc", 1.5, 2.25, -7, 1.0e9),
    (b"-flag-", 1e32, 1e32, 2147483000, -0.125),
]
for text, bx, r, n, t in records:
    body = text.ljust(8, b"\0") + struct.pack("<d", bx) + struct.pack("<f", r) + struct.pack("<i", n) + struct.pack("<d", t)
    out += struct.pack("<I", len(body)) + body
out += struct.pack("<I", 0)
with open("golden_stream.hex", "w") as f:
    f.write(out.hex() + "\n")
