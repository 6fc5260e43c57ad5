#!/usr/bin/env python3
"""The table tool gives the dialog's numbers, byte for byte.

Usage: table_identity.py --dialog OMNIDIR --table OMNIDIR_TABLE [--seed N] [--random N]

One set of input lines (the dialog's worked values, the edges of its domain and
seeded random pairs, typed in the forms the dialog reads) goes through the dialog,
answered y with a log file, and through omnidir-table --input -. Every result in
the log file must equal the table's directivity column, and every echoed beamwidth
and Theta the table's own columns where the dialog's narrower field shows the whole
number. The same lines as JSON, at every number of decimals from 0 to 9, must be read
by a JSON parser, and give the CSV's numbers at two. Exit status 0 when all agree, 1
otherwise.
"""

import argparse
import csv
import io
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

# The dialog's degrees-to-radians factor, 0x3C8EFA35.
DTR = struct.unpack("<f", struct.pack("<I", 0x3C8EFA35))[0]
COEFFICIENT = struct.unpack("<f", struct.pack("<I", 0x3B30F27C))[0]

WORKED = [("30", "90"), ("10", "90"), ("60", "60"), ("90", "45"), ("20", "30"),
          ("100", "90"), ("1", "90"), ("30", "180"), ("30", "0.001"), ("30", "12345"),
          ("30", "10"), ("30", "-200")]
# Edges: the largest accepted beamwidth, the minimum of the beamwidth term, Theta 180 and
# near 0 and -360, the smallest single-precision beamwidth, a Theta past its echo field.
EDGES = [("370.3703308105469", "90"), ("370.37033", "90"), ("370.3703308105469", "180"),
         ("185.18518", "90"), ("185.185185185", "45"), ("1e-45", "90"), ("1.4e-45", "0.001"),
         ("30", "179.9999"), ("30", "0.0000001"), ("0.001", "1"),
         ("1e-3", "9e1"), ("1d1", "9d1"), ("+3.0e+01", "+90."), ("3E1", "1q2"), ("1+1", "1+2"),
         ("1", "12345.67"), ("5.", ".5"), ("30", "-359.99")]
SEPARATORS = [" ", ",", " , ", "\t", ",  ", "   "]


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def python_float(text):
    return float(text.replace("d", "e").replace("q", "e"))


def in_domain(bw_text, theta_text):
    """Well inside the estimate's domain, so the dialog computes every pair."""
    bw = single(python_float(bw_text))
    theta = single(python_float(theta_text))
    return bw > 0 and bw - COEFFICIENT * bw * bw > 1e-6 and math.sin(theta * DTR) > 1e-9


def typed(rng, x):
    """x written in one of the forms a user types."""
    form = rng.randrange(6)
    if form == 0:
        return "%d" % round(x) if round(x) != 0 else "%.3f" % x
    if form == 1:
        return "%.*f" % (rng.randrange(1, 8), x)
    if form == 2:
        return "%.*e" % (rng.randrange(0, 9), x)
    if form == 3:
        return "%.9g" % x
    if form == 4:
        return ("%.*E" % (rng.randrange(1, 6), x)).replace("E", "d")
    return repr(x)


def random_pairs(seed, count):
    rng = random.Random(seed)
    pairs = []
    while len(pairs) < count:
        bw = rng.choice([rng.uniform(0.001, 370.37), rng.uniform(0.5, 60),
                         10 ** rng.uniform(-6, 2.5)])
        theta = rng.choice([rng.uniform(0.001, 180), rng.uniform(0.001, 180),
                            rng.uniform(-359.99, -180.01), rng.uniform(360.01, 539.99),
                            10 ** rng.uniform(-6, 0)])
        bw_text, theta_text = typed(rng, bw), typed(rng, theta)
        if in_domain(bw_text, theta_text):
            pairs.append((bw_text, theta_text))
    return pairs


def lines_of(pairs, seed):
    rng = random.Random(seed + 1)
    return ["%s%s%s%s" % (rng.choice(["", " "]), b, rng.choice(SEPARATORS), t) for b, t in pairs]


def dialog_log(dialog, lines, work):
    session = "y\nlog.txt\n" + "\n".join(lines) + "\n0 0\n"
    p = subprocess.run([dialog], input=session.encode(), cwd=work, capture_output=True)
    if p.returncode != 0:
        sys.exit("the dialog ended with status %d: %s" % (p.returncode, p.stderr[-500:]))
    with open(os.path.join(work, "log.txt"), "rb") as f:
        records = f.read().decode().split("\r\n")
    body = records[5:-1]
    echo, result = " Omnidirectional beamwidth: ", " Omni pattern directivity:    "
    rows = []
    for e, r in zip(body[0::2], body[1::2]):
        assert e.startswith(echo) and r.startswith(result), (e, r)
        rows.append((e[len(echo):len(echo) + 8], e[len(echo) + 8 + 19:], r[len(result):]))
    return rows


def table_rows(table, lines):
    p = subprocess.run([table, "--input", "-"], input=("\n".join(lines) + "\n").encode(),
                       capture_output=True)
    if p.returncode != 0:
        sys.exit("omnidir-table ended with status %d: %s" % (p.returncode, p.stderr[-500:]))
    # Read as any CSV reader reads it.
    rows = list(csv.reader(io.StringIO(p.stdout.decode(), newline="")))
    assert rows[0] == ["beamwidth_deg", "theta_deg", "directivity_db"], rows[:2]
    return [tuple(row) for row in rows[1:]]


def refuse(name):
    raise ValueError("%s is no JSON number" % name)


def json_rows(table, lines, digits):
    """The same rows as JSON at `digits` decimals, read by a JSON parser, each number's text."""
    p = subprocess.run([table, "--input", "-", "-f", "json", "-d", str(digits)],
                       input=("\n".join(lines) + "\n").encode(), capture_output=True)
    if p.returncode != 0:
        sys.exit("omnidir-table -f json ended with status %d: %s" % (p.returncode, p.stderr[-500:]))
    try:
        rows = json.loads(p.stdout.decode(), parse_float=str, parse_int=str,
                          parse_constant=refuse)
    except ValueError as e:
        sys.exit("omnidir-table -f json -d %d: not JSON: %s" % (digits, e))
    return [(r["beamwidth_deg"], r["theta_deg"], r["directivity_db"]) for r in rows]


def whole(field):
    """The dialog's field shows the whole number: no asterisks, no cut exponent form."""
    return "*" not in field and "E" not in field


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dialog", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--seed", type=int, default=20260309)
    parser.add_argument("--random", type=int, default=4000)
    args = parser.parse_args()

    pairs = WORKED + EDGES + random_pairs(args.seed, args.random)
    lines = lines_of(pairs, args.seed)
    with tempfile.TemporaryDirectory() as work:
        logged = dialog_log(os.path.abspath(args.dialog), lines, work)
    tabled = table_rows(os.path.abspath(args.table), lines)
    if len(logged) != len(pairs) or len(tabled) != len(pairs):
        print("rows: %d pairs, %d in the log, %d in the table" %
              (len(pairs), len(logged), len(tabled)))
        return 1
    mismatches = 0
    compared = 0
    for line, (bw, theta, result), (t_bw, t_theta, t_result) in zip(lines, logged, tabled):
        checks = [(result, t_result)]
        checks += [(f, t) for f, t in ((bw, t_bw), (theta, t_theta)) if whole(f)]
        for dialog_field, table_field in checks:
            compared += 1
            if dialog_field.strip() != table_field:
                mismatches += 1
                if mismatches <= 10:
                    print("%r: the dialog shows %r, the table %r" %
                          (line, dialog_field, table_field))
    # The same rows as JSON: valid at every number of decimals, and at two the CSV's numbers.
    table = os.path.abspath(args.table)
    for digits in range(0, 10):
        rows = json_rows(table, lines, digits)
        if len(rows) != len(pairs) or (digits == 2 and rows != tabled):
            mismatches += 1
            print("JSON at %d decimals: %d rows, not the CSV's" % (digits, len(rows)))
    print("%d pairs, %d numbers compared, %d differ; JSON read back at 0 to 9 decimals" %
          (len(pairs), compared, mismatches))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
