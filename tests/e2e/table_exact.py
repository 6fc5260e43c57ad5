#!/usr/bin/env python3
"""omnidir-table's exact directivities and pattern tables against references computed here.

Usage: table_exact.py --table OMNIDIR_TABLE

1. --exact: for each family, rows whose exact directivity is computed here independently, from
   the pattern's definition, with mpmath at 40 digits (the integral of U sin(theta) by mpmath's
   own quadrature, the line source's X by root finding on its half-power points): the tool's
   exact_db within 1e-9 dB of it, and its error_db the estimate minus it.
2. --pattern: 1-degree tables of the half-wave dipole (linear levels) and of a Gaussian ring (dB
   levels) made here: the exact directivity within 1e-6 dB of the pattern's own, the peak and
   the beamwidth where they are; the same output with the angles as elevations; and the same
   values from the patterns written as theta-phi grids (either angle running fastest, phi
   closing at 360 or not), with no spread over phi.
Needs mpmath (python3-mpmath). Exit status 0 when every check passed, 1 otherwise.
"""

import argparse
import csv
import io
import os
import struct
import subprocess
import sys
import tempfile

import mpmath
from mpmath import mp

mp.dps = 40
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def single(x):
    """The single-precision value the tool reads for x, as a double, and a text that reads as it."""
    v = struct.unpack("f", struct.pack("f", float(x)))[0]
    return v, repr(v)


def run(table, args, data=None):
    p = subprocess.run([table] + args, input=data, capture_output=True)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def rows_of(text):
    return list(csv.DictReader(io.StringIO(text)))


def to_db(d):
    return 10 * mpmath.log10(d)


def radians(deg):
    return mpmath.mpf(deg) * mp.pi / 180


def sin_n_reference(beamwidth):
    n = -mpmath.log(2) / mpmath.log(mpmath.cos(radians(beamwidth) / 2))
    integral = mpmath.quad(lambda t: mpmath.sin(t) ** (n + 1), [0, mp.pi / 2, mp.pi])
    return to_db(2 / integral)


def gaussian_reference(beamwidth, theta):
    w, c = radians(beamwidth), radians(theta)
    a = 4 * mpmath.log(2) / w**2
    sigma = w / 2
    points = sorted({mpmath.mpf(0), mp.pi, c} |
                    {c + k * sigma for k in range(-8, 9) if 0 < c + k * sigma < mp.pi})
    integral = mpmath.quad(lambda t: mpmath.exp(-a * (t - c) ** 2) * mpmath.sin(t), points)
    return to_db(2 / integral)


def sinc(x):
    return mpmath.mpf(1) if x == 0 else mpmath.sin(x) / x


def line_reference(beamwidth, theta):
    w, c = radians(beamwidth), radians(theta)
    c0 = mpmath.cos(c)
    x_half = mpmath.findroot(lambda x: sinc(x) - 1 / mpmath.sqrt(2), 1.4)
    # The half-power points on either side of Theta for a length factor X, and the X whose
    # points lie the beamwidth apart.
    def width(x):
        return mpmath.acos(c0 - x_half / x) - mpmath.acos(c0 + x_half / x)
    x = mpmath.findroot(lambda x: width(x) - w, x_half / mpmath.sin(w / 2) / mpmath.sin(c))
    zeros = [mpmath.acos(c0 + k * mp.pi / x) for k in range(-2000, 2001)
             if abs(c0 + k * mp.pi / x) < 1]
    points = sorted({mpmath.mpf(0), mp.pi, c} | set(zeros))
    integral = mpmath.quad(lambda t: sinc(x * (mpmath.cos(t) - c0)) ** 2 * mpmath.sin(t), points)
    return to_db(2 / integral)


# (family, beamwidth, theta): n = 1, 2, 6 and fractional exponents; Gaussian rings at 90 degrees
# and off it; line sources broadside and scanned.
N6_BEAMWIDTH = float(2 * mpmath.acos(mpmath.mpf(2) ** (-mpmath.mpf(1) / 6)) * 180 / mp.pi)
CASES = [
    ("sin-n", 120, 90), ("sin-n", 90, 90), ("sin-n", N6_BEAMWIDTH, 90), ("sin-n", 37.5, 90),
    ("sin-n", 7.25, 90), ("sin-n", 150, 90),
    ("gaussian", 30, 90), ("gaussian", 8, 90), ("gaussian", 40, 60), ("gaussian", 25, 20),
    ("gaussian", 120, 45),
    ("line", 30, 90), ("line", 12, 90), ("line", 20, 60), ("line", 35, 70),
]


def check_families(table):
    for family, beamwidth, theta in CASES:
        b, b_text = single(beamwidth)
        t, t_text = single(theta)
        if family == "sin-n":
            ref = sin_n_reference(b)
        elif family == "gaussian":
            ref = gaussian_reference(b, t)
        else:
            ref = line_reference(b, t)
        status, out, err = run(table, ["-b", b_text, "-t", t_text, "--exact", family, "-d", "9"])
        what = "%s at beamwidth %s, Theta %s" % (family, b_text, t_text)
        check(status == 0 and err == "", what + ": status %d, %r" % (status, err))
        rows = rows_of(out)
        if len(rows) != 1:
            check(False, what + ": no row in %r" % out)
            continue
        exact = mpmath.mpf(rows[0]["exact_db"])
        check(abs(exact - ref) <= mpmath.mpf("1e-9"),
              what + ": exact_db %s, the reference %s" % (rows[0]["exact_db"],
                                                          mpmath.nstr(ref, 15)))
        error = mpmath.mpf(rows[0]["error_db"])
        estimate = mpmath.mpf(rows[0]["directivity_db"])
        check(abs(error - (estimate - ref)) <= mpmath.mpf("2e-9"),
              what + ": error_db %s is not the estimate minus the exact value" % rows[0]["error_db"])


def dipole(theta_deg):
    t = radians(theta_deg)
    if theta_deg in (0, 180):
        return mpmath.mpf(0)
    return (mpmath.cos(mp.pi / 2 * mpmath.cos(t)) / mpmath.sin(t)) ** 2


def dipole_reference():
    integral = mpmath.quad(lambda t: mpmath.cos(mp.pi / 2 * mpmath.cos(t)) ** 2 / mpmath.sin(t),
                           [0, mp.pi / 2, mp.pi])
    return to_db(2 / integral)


RING_BEAMWIDTH, RING_THETA = 30, 60


def ring_db(theta_deg):
    return (-4 * mpmath.log(2) * ((mpmath.mpf(theta_deg) - RING_THETA) / RING_BEAMWIDTH) ** 2
            * 10 / mpmath.log(10))


def number(x):
    return mpmath.nstr(x, 17, min_fixed=-30, max_fixed=30) if x != 0 else "0"


def cut_text(level, elevation):
    lines = ["elevation,level" if elevation else "theta,level"]
    thetas = range(180, -1, -1) if elevation else range(0, 181)
    for theta in thetas:
        angle = 90 - theta if elevation else theta
        lines.append("%d,%s" % (angle, number(level(theta))))
    return "\n".join(lines) + "\n"


def grid_text(level, elevation, phi_fastest, closed):
    phis = list(range(0, 361 if closed else 360, 10))
    thetas = list(range(180, -1, -1)) if elevation else list(range(0, 181))
    values = {theta: number(level(theta)) for theta in thetas}
    lines = ["theta,phi,level"]
    pairs = ([(t, p) for t in thetas for p in phis] if phi_fastest
             else [(t, p) for p in phis for t in thetas])
    for theta, phi in pairs:
        lines.append("%d,%d,%s" % (90 - theta if elevation else theta, phi, values[theta]))
    return "\n".join(lines) + "\n"


def pattern_run(table, text, scale, elevation):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "pattern.csv")
        with open(path, "w") as f:
            f.write(text)
        args = ["--pattern", path, "--level", scale, "-d", "9"]
        if elevation:
            args += ["--angles", "elevation"]
        return run(table, args)


def check_patterns(table):
    for name, level, scale, ref, peak, beamwidth in [
        ("dipole", dipole, "linear", dipole_reference(), 90, 78.08),
        ("ring", ring_db, "db", gaussian_reference(RING_BEAMWIDTH, RING_THETA), RING_THETA,
         RING_BEAMWIDTH),
    ]:
        outputs = {}
        for elevation in (False, True):
            status, out, err = pattern_run(table, cut_text(level, elevation), scale, elevation)
            what = "%s cut, %s" % (name, "elevation" if elevation else "zenith")
            check(status == 0 and err == "", what + ": status %d, %r" % (status, err))
            outputs[elevation] = out
            rows = rows_of(out)
            if len(rows) != 1:
                check(False, what + ": no row in %r" % out)
                continue
            row = rows[0]
            check(abs(mpmath.mpf(row["exact_db"]) - ref) <= mpmath.mpf("1e-6"),
                  what + ": exact_db %s, the pattern's %s" % (row["exact_db"],
                                                              mpmath.nstr(ref, 12)))
            check(float(row["theta_deg"]) == peak, what + ": peak at %s" % row["theta_deg"])
            check(abs(float(row["beamwidth_deg"]) - beamwidth) < 0.01,
                  what + ": beamwidth %s" % row["beamwidth_deg"])
        check(outputs[False] == outputs[True],
              "%s: the elevation cut's output differs from the zenith cut's" % name)
        cut = rows_of(outputs[False])
        for elevation in (False, True):
            for phi_fastest in (True, False):
                for closed in (False, True):
                    what = "%s grid (%s, %s fastest, phi %s)" % (
                        name, "elevation" if elevation else "zenith",
                        "phi" if phi_fastest else "theta", "to 360" if closed else "to 350")
                    status, out, err = pattern_run(
                        table, grid_text(level, elevation, phi_fastest, closed), scale, elevation)
                    check(status == 0 and err == "", what + ": status %d, %r" % (status, err))
                    rows = rows_of(out)
                    if len(rows) != 1 or len(cut) != 1:
                        check(False, what + ": no row in %r" % out)
                        continue
                    for column in ("beamwidth_deg", "theta_deg", "directivity_db"):
                        check(rows[0][column] == cut[0][column],
                              what + ": %s %s, the cut's %s" % (column, rows[0][column],
                                                                cut[0][column]))
                    for column in ("exact_db", "error_db"):
                        check(abs(float(rows[0][column]) - float(cut[0][column])) <= 1e-9,
                              what + ": %s %s, the cut's %s" % (column, rows[0][column],
                                                                cut[0][column]))
                    check(rows[0]["phi_spread_db"] == "0.000000000",
                          what + ": phi spread %s" % rows[0]["phi_spread_db"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    args = parser.parse_args()
    check_families(args.table)
    check_patterns(args.table)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
