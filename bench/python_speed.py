#!/usr/bin/env python3
"""The Python package's speed against its two baselines, on the same million random pairs, in
one run: usage: PYTHONPATH=BUILD/python python_speed.py [--table OMNIDIR_TABLE] [--pairs N]
[--rounds R].

- omnidir.estimate on float32 arrays (the pairs' bits as the dialog has them);
- numpy's own double-precision formula on the same arrays, 10 log10(1/sin(T pi/180)) +
  10 log10(101/(B - 0.0027 B^2)): what a script would write without the package;
- the subprocess-and-CSV route: the pairs written as CSV text, omnidir-table --input run on
  them, its CSV parsed back into a float32 array: what a script had to do before the package.

Each is timed by wall clock, the best of R rounds (each round runs all three, in turn); the
ratios are of those best times. The script also counts the pairs where numpy's formula prints
another number than the dialog at 2 and at 9 decimals. Pin it to one processor (taskset) for
figures that mean something; the package's loop and numpy's are both single-threaded.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import omnidir


def numpy_formula(b, t):
    b = b.astype(np.float64)
    t = t.astype(np.float64)
    return 10 * np.log10(1 / np.sin(t * np.pi / 180)) + 10 * np.log10(101 / (b - 0.0027 * b * b))


def table_route(exe, b_text, t_text, workdir):
    pairs = os.path.join(workdir, "pairs.csv")
    with open(pairs, "w") as f:
        f.write("beamwidth,theta\n")
        f.writelines(f"{x},{y}\n" for x, y in zip(b_text, t_text))
    start = time.perf_counter()
    run = subprocess.run([exe, "-q", "-d", "9", "--input", pairs], capture_output=True,
                         check=True)
    process = time.perf_counter() - start
    # The third column, read back as the dialog's float32.
    values = np.loadtxt(run.stdout.decode().splitlines()[1:], delimiter=",", usecols=2)
    return values.astype(np.float32), process


def best(seconds):
    return min(seconds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--table", default="omnidir-table")
    parser.add_argument("--pairs", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    rng = np.random.default_rng(20270104)
    b = rng.uniform(0.01, 370.0, args.pairs).astype(np.float32)
    t = rng.uniform(0.01, 179.99, args.pairs).astype(np.float32)
    b_text = [np.format_float_positional(v, unique=True, trim="-") for v in b]
    t_text = [np.format_float_positional(v, unique=True, trim="-") for v in t]

    times = {"omnidir.estimate": [], "numpy float64 formula": [], "omnidir-table subprocess": [],
             "  of which the process": []}
    with tempfile.TemporaryDirectory() as workdir:
        for _ in range(args.rounds):
            start = time.perf_counter()
            ours = omnidir.estimate(b, t)
            times["omnidir.estimate"].append(time.perf_counter() - start)
            start = time.perf_counter()
            theirs = numpy_formula(b, t)
            times["numpy float64 formula"].append(time.perf_counter() - start)
            start = time.perf_counter()
            table, process = table_route(args.table, b_text, t_text, workdir)
            times["omnidir-table subprocess"].append(time.perf_counter() - start)
            times["  of which the process"].append(process)

    if not np.array_equal(ours.view(np.uint32), table.view(np.uint32)):
        print("error: the package and omnidir-table disagree", file=sys.stderr)
        return 1
    base = best(times["omnidir.estimate"])
    print(f"{args.pairs:,} random pairs (beamwidth 0.01-370, Theta 0.01-179.99), "
          f"best of {args.rounds} rounds")
    for name, seconds in times.items():
        s = best(seconds)
        print(f"  {name:26s} {s * 1e3:9.1f} ms  {s / args.pairs * 1e9:7.1f} ns/pair  "
              f"{s / base:6.2f} x omnidir.estimate")
    for decimals in (2, 9):
        differ = sum(f"{x:.{decimals}f}" != f"{y:.{decimals}f}"
                     for x, y in zip(ours.astype(np.float64), theirs))
        print(f"  numpy's formula prints another number at {decimals} decimals in "
              f"{differ:,} pairs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
