#!/usr/bin/env python3
"""The table tool's SVG plot: well-formed, the curves and legend it should hold, and drawn.

Usage: table_plot.py --table OMNIDIR_TABLE

Each plot is checked with `xmllint --noout`, read as XML for its curves and labels,
rendered to PNG with `rsvg-convert` and decoded here: the image must not be blank and
must show each curve's colour. Exit status 0 when every check passed, 1 otherwise, 2 when
xmllint or rsvg-convert is not installed (the message names the package).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
# The first colours of the plot's palette, in the order of Theta.
COLOURS = [(0x1F, 0x77, 0xB4), (0xD6, 0x27, 0x28), (0x2C, 0xA0, 0x2C), (0xFF, 0x7F, 0x0E)]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def png_pixels(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type = header[:4]
    assert depth == 8 and colour_type in (2, 6), header
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def near(a, b, tolerance=40):
    return sum(abs(x - y) for x, y in zip(a, b)) <= tolerance


def plot(table, work, name, args, curves, points, thetas):
    svg = os.path.join(work, name + ".svg")
    png = os.path.join(work, name + ".png")
    p = subprocess.run([table] + args + ["--plot", svg], capture_output=True)
    check(p.returncode == 0, "%s: status %d, %r" % (name, p.returncode, p.stderr))
    check(len(p.stdout.decode().splitlines()) == 1 + curves * points,
          "%s: the table rows beside the plot" % name)

    lint = subprocess.run(["xmllint", "--noout", svg], capture_output=True)
    check(lint.returncode == 0 and lint.stderr == b"", "%s: xmllint: %r" % (name, lint.stderr))

    root = ET.parse(svg).getroot()
    texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
    for label in ["Beamwidth (degrees)", "Directivity (dB)", "Theta",
                  "Omnidirectional directivity against beamwidth"]:
        check(label in texts, "%s: the text %r" % (name, label))
    for theta in thetas:
        check(theta + "\u00b0" in texts, "%s: the legend entry for Theta %s" % (name, theta))
    lines = root.findall(".//" + SVG + "polyline")
    if points > 1:
        check(len(lines) == curves, "%s: %d curves drawn, %d wanted" % (name, len(lines), curves))
        for line in lines:
            check(len(line.get("points").split()) == points, "%s: points of a curve" % name)
    check(len(root.findall(".//" + SVG + "circle")) == curves * points,
          "%s: a mark on each point" % name)

    r = subprocess.run(["rsvg-convert", "-o", png, svg], capture_output=True)
    check(r.returncode == 0, "%s: rsvg-convert: %r" % (name, r.stderr))
    width, height, rows = png_pixels(png)
    check((width, height) == (800, 500), "%s: image size %dx%d" % (name, width, height))
    background = rows[0][0]
    inked = sum(1 for row in rows for px in row if not near(px, background, 30))
    check(inked > width * height // 50,
          "%s: only %d of %d pixels differ from the background" % (name, inked, width * height))
    for k, colour in enumerate(COLOURS[:curves]):
        seen = sum(1 for row in rows for px in row if near(px, colour))
        check(seen >= 30, "%s: the colour of curve %d shows in %d pixels" % (name, k + 1, seen))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    args = parser.parse_args()
    table = os.path.abspath(args.table)
    missing = [f"{tool} ({package})" for tool, package in
               (("xmllint", "libxml2-utils"), ("rsvg-convert", "librsvg2-bin"))
               if shutil.which(tool) is None]
    if missing:
        print("table_plot.py: not installed: " + ", ".join(missing), file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as work:
        plot(table, work, "sweep", ["-b", "5:180:5", "-t", "10,30,60,90"], 4, 36,
             ["10", "30", "60", "90"])
        plot(table, work, "one_point", ["30", "90"], 1, 1, ["90"])
    print("%d checks failed" % len(failures) if failures else "plots well-formed and drawn")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
