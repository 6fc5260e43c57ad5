#!/usr/bin/env python3
"""The table tool's plot as SVG, PNG and PDF: well-formed, the curves and legend it should
hold, and drawn.

Usage: table_plot.py --table OMNIDIR_TABLE

Each SVG plot is checked with `xmllint --noout`, read as XML for its curves (each with a
dash pattern of its own) and labels, and rendered to PNG with `rsvg-convert`. Each PNG
plot is decoded here, every chunk's CRC checked. Each PDF plot is checked with `pdfinfo`
(its title too), its text read with `pdftotext` for the labels and legend, and rendered
with `pdftoppm`. Every image must not be blank and must show each curve's colour. Exit
status 0 when every check passed, 1 otherwise, 2 when one of the tools is not installed
(the message names the package).
"""

import argparse
import collections
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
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
    assert data[-12:] == b"\0\0\0\0IEND\xaeB`\x82", "no IEND chunk at the end"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) == crc, "chunk %r: bad CRC" % kind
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
        rows.append(list(zip(line[0::channels], line[1::channels], line[2::channels])))
        previous = line
    return width, height, rows


def near(a, b, tolerance=40):
    return sum(abs(x - y) for x, y in zip(a, b)) <= tolerance


TITLE = "Omnidirectional directivity against beamwidth"
LABELS = ["Beamwidth (degrees)", "Directivity (dB)", "Theta"]


def check_image(name, png, size, curves):
    """The rendered or written image: its size, not blank, each curve's colour."""
    try:
        width, height, rows = png_pixels(png)
    except (AssertionError, OSError, zlib.error, struct.error) as e:
        check(False, "%s: not a good PNG: %s" % (name, e))
        return
    check((width, height) == size, "%s: image size %dx%d" % (name, width, height))
    counts = collections.Counter(px for row in rows for px in row)
    background = rows[0][0]
    inked = sum(n for px, n in counts.items() if not near(px, background, 30))
    check(inked > width * height // 50,
          "%s: only %d of %d pixels differ from the background" % (name, inked, width * height))
    scale = width // 800
    for k, colour in enumerate(COLOURS[:curves]):
        seen = sum(n for px, n in counts.items() if near(px, colour))
        check(seen >= 30 * scale * scale,
              "%s: the colour of curve %d shows in %d pixels" % (name, k + 1, seen))


def run(table, name, args, path, curves, points):
    p = subprocess.run([table] + args + ["--plot", path], capture_output=True)
    check(p.returncode == 0, "%s: status %d, %r" % (name, p.returncode, p.stderr))
    check(len(p.stdout.decode().splitlines()) == 1 + curves * points,
          "%s: the table rows beside the plot" % name)


def svg_plot(table, work, name, args, curves, points, thetas, title=TITLE):
    svg = os.path.join(work, name + ".svg")
    png = os.path.join(work, name + ".svg.png")
    run(table, name + ".svg", args, svg, curves, points)
    name += ".svg"

    lint = subprocess.run(["xmllint", "--noout", svg], capture_output=True)
    check(lint.returncode == 0 and lint.stderr == b"", "%s: xmllint: %r" % (name, lint.stderr))

    root = ET.parse(svg).getroot()
    texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
    for label in LABELS + [title]:
        check(label in texts, "%s: the text %r" % (name, label))
    check(root.find(SVG + "title") is not None and root.find(SVG + "title").text == title,
          "%s: the document's title" % name)
    for theta in thetas:
        check(theta + "\u00b0" in texts, "%s: the legend entry for Theta %s" % (name, theta))
    lines = root.findall(".//" + SVG + "polyline")
    if points > 1:
        check(len(lines) == curves, "%s: %d curves drawn, %d wanted" % (name, len(lines), curves))
        for line in lines:
            check(len(line.get("points").split()) == points, "%s: points of a curve" % name)
        dashes = [line.get("stroke-dasharray") for line in lines]
        check(len(set(dashes)) == curves, "%s: a dash pattern for each curve: %r" % (name, dashes))
    check(len(root.findall(".//" + SVG + "circle")) == curves * points,
          "%s: a mark on each point" % name)

    r = subprocess.run(["rsvg-convert", "-o", png, svg], capture_output=True)
    check(r.returncode == 0, "%s: rsvg-convert: %r" % (name, r.stderr))
    check_image(name, png, (800, 500), curves)
    return texts


def png_plot(table, work, name, args, curves, points):
    png = os.path.join(work, name + ".png")
    run(table, name + ".png", args, png, curves, points)
    check_image(name + ".png", png, (1600, 1000), curves)


def pdf_plot(table, work, name, args, curves, points, thetas, title=TITLE):
    pdf = os.path.join(work, name + ".pdf")
    run(table, name + ".pdf", args, pdf, curves, points)
    name += ".pdf"
    info = subprocess.run(["pdfinfo", pdf], capture_output=True)
    check(info.returncode == 0 and info.stderr == b"", "%s: pdfinfo: %r" % (name, info.stderr))
    fields = dict(line.split(":", 1) for line in info.stdout.decode().splitlines() if ":" in line)
    check(fields.get("Pages", "").strip() == "1", "%s: one page" % name)
    check(fields.get("Title", "").strip() == title, "%s: the document's title" % name)
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout.decode()
    lines = [line.strip() for line in text.splitlines()]
    for label in LABELS + [title]:
        check(label in lines, "%s: the text %r" % (name, label))
    for theta in thetas:
        check(theta + "\u00b0" in lines, "%s: the legend entry for Theta %s" % (name, theta))
    prefix = os.path.join(work, name)
    r = subprocess.run(["pdftoppm", "-png", "-r", "72", "-singlefile", pdf, prefix],
                       capture_output=True)
    check(r.returncode == 0, "%s: pdftoppm: %r" % (name, r.stderr))
    check_image(name, prefix + ".png", (800, 500), curves)
    return lines


def measured_plot(table, work):
    """A file of pairs far apart: each Theta's formula traced densely over the file's beamwidths
    (no straight chords between its rows), every row marked on it, the legend as the rows."""
    pairs = os.path.join(work, "measured.csv")
    with open(pairs, "w") as f:
        f.write("bw,theta\n5,90\n60,90\n180,90\n10,3e1\n170,3e1\n170,3e1\n")
    svg = os.path.join(work, "measured.svg")
    p = subprocess.run([table, "-i", pairs, "--plot", svg], capture_output=True)
    check(p.returncode == 0 and p.stderr == b"", "measured.svg: status %d, %r" % (p.returncode, p.stderr))
    root = ET.parse(svg).getroot()
    lines = root.findall(".//" + SVG + "polyline")
    check(len(lines) == 2, "measured.svg: %d curves drawn, 2 wanted" % len(lines))
    for line in lines:
        xs = [float(xy.split(",")[0]) for xy in line.get("points").split()]
        check(len(xs) == 601, "measured.svg: a curve of %d points, 601 wanted" % len(xs))
        steps = [b - a for a, b in zip(xs, xs[1:])]
        check(xs[0] == 80.0 + 540.0 * 5 / 180 and max(steps) < 1.5,
              "measured.svg: the curve from beamwidth 5 in steps below 1.5 units: %r" % xs[:3])
    check(len(root.findall(".//" + SVG + "circle")) == 5, "measured.svg: a mark on each pair")
    texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
    for theta in ["30.00\u00b0", "90.00\u00b0"]:
        check(theta in texts, "measured.svg: the legend entry %r" % theta)


def pdf_same_bytes(table, work):
    """A PDF written twice, a second apart, is the same bytes: with SOURCE_DATE_EPOCH its creation
    date is that time, without it the document has none."""
    for epoch, date in (("1700000000", "Tue Nov 14 22:13:20 2023 UTC"), (None, None)):
        env = dict(os.environ)
        env.pop("SOURCE_DATE_EPOCH", None)
        if epoch is not None:
            env["SOURCE_DATE_EPOCH"] = epoch
        written = []
        for k in range(2):
            if k:
                time.sleep(1.1)  # the clock's second has moved on
            pdf = os.path.join(work, "again%d.pdf" % k)
            p = subprocess.run([table, "30", "90", "--plot", pdf], capture_output=True, env=env)
            check(p.returncode == 0, "again.pdf: status %d, %r" % (p.returncode, p.stderr))
            with open(pdf, "rb") as f:
                written.append(f.read())
        check(written[0] == written[1], "SOURCE_DATE_EPOCH=%s: two runs, two PDFs" % epoch)
        info = subprocess.run(["pdfinfo", os.path.join(work, "again0.pdf")],
                              capture_output=True).stdout.decode()
        fields = dict((k.strip(), v.strip()) for k, v in
                      (line.split(":", 1) for line in info.splitlines() if ":" in line))
        check(fields.get("CreationDate") == date,
              "SOURCE_DATE_EPOCH=%s: the creation date %r" % (epoch, fields.get("CreationDate")))


def exact_plot(table, work):
    """With --exact each Theta's exact curve follows its estimate: its colour, thinner, in a dash
    pattern no estimate has, through as many points; the legend names the family."""
    name = "exact.svg"
    svg = os.path.join(work, name)
    run(table, name, ["-b", "5:170:5", "-t", "30,90", "--exact", "gaussian"], svg, 2, 34)
    root = ET.parse(svg).getroot()
    lines = root.findall(".//" + SVG + "polyline")
    check(len(lines) == 4, "%s: %d curves drawn, 4 wanted" % (name, len(lines)))
    if len(lines) == 4:
        for estimate, exact in ((lines[0], lines[1]), (lines[2], lines[3])):
            check(exact.get("stroke") == estimate.get("stroke"),
                  "%s: the exact curve in its estimate's colour" % name)
            check(float(exact.get("stroke-width")) < float(estimate.get("stroke-width")),
                  "%s: the exact curve thinner" % name)
            check(exact.get("stroke-dasharray") not in
                  (lines[0].get("stroke-dasharray"), lines[2].get("stroke-dasharray")),
                  "%s: the exact curve's dashes its own" % name)
            check(len(exact.get("points").split()) == 34, "%s: points of an exact curve" % name)
    texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
    check("exact" in texts and "gaussian" in texts, "%s: the legend names the family" % name)
    lint = subprocess.run(["xmllint", "--noout", svg], capture_output=True)
    check(lint.returncode == 0 and lint.stderr == b"", "%s: xmllint: %r" % (name, lint.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    args = parser.parse_args()
    table = os.path.abspath(args.table)
    missing = [f"{tool} ({package})" for tool, package in
               (("xmllint", "libxml2-utils"), ("rsvg-convert", "librsvg2-bin"),
                ("pdfinfo", "poppler-utils"), ("pdftotext", "poppler-utils"),
                ("pdftoppm", "poppler-utils"))
               if shutil.which(tool) is None]
    if missing:
        print("table_plot.py: not installed: " + ", ".join(missing), file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as work:
        sweep = ["-b", "5:180:5", "-t", "10,30,60,90"]
        thetas = ["10", "30", "60", "90"]
        svg_plot(table, work, "sweep", sweep, 4, 36, thetas)
        png_plot(table, work, "sweep", sweep, 4, 36)
        pdf_plot(table, work, "sweep", sweep, 4, 36, thetas)
        for kind in (svg_plot, pdf_plot):
            kind(table, work, "one_point", ["30", "90"], 1, 1, ["90"])
        png_plot(table, work, "one_point", ["30", "90"], 1, 1)
        # A title of one's own, and axes cut to given limits: the ticks stay inside them.
        title = "Mast 3 & <north> \u2013 \u0398 sweep"
        limited = sweep + ["--title", title, "--xlim", "20:120", "--ylim=-2:12"]
        texts = svg_plot(table, work, "limited", limited, 4, 36, thetas, title)
        for inside in ["20", "120", "-2", "12"]:
            check(inside in texts, "limited.svg: the tick label %r" % inside)
        for outside in ["140", "180", "14", "-4"]:
            check(outside not in texts, "limited.svg: no tick label %r" % outside)
        pdf_plot(table, work, "limited", limited, 4, 36, thetas, title)
        # Limits whose tick labels are too long to write out: an exponent form in every format.
        far = ["30", "90", "--ylim", "0:1e64"]
        far_labels = ["0", "2.0e63", "4.0e63", "6.0e63", "8.0e63", "1.0e64"]
        texts = svg_plot(table, work, "far", far, 1, 1, ["90"])
        lines = pdf_plot(table, work, "far", far, 1, 1, ["90"])
        for label in far_labels:
            check(label in texts, "far.svg: the tick label %r" % label)
            check(label in lines, "far.pdf: the tick label %r" % label)
        png_plot(table, work, "far", far, 1, 1)
        measured_plot(table, work)
        pdf_same_bytes(table, work)
        exact_plot(table, work)
    print("%d checks failed" % len(failures) if failures else "plots well-formed and drawn")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
