#!/usr/bin/env python3
"""What omnidir-table writes reads back, by itself and by Python's csv and json modules.

Usage: table_read_back.py --table OMNIDIR_TABLE [--seed N]

1. Its own output read back: a sweep and a file with passed-through texts, written as CSV and as
   TSV and read again by omnidir-table (the header's names find the columns), give the same
   beamwidths, Theta values and estimates on the same rows, the texts unchanged, and the old
   estimate passed through beside the new one; the JSON output parses to the same rows.
2. The spreadsheet round trip: with --output-delimiter semicolon, comma or tab and
   --output-decimal-comma, Python's csv module, told the delimiter, reads every row back, and each
   number with its comma made a point is the number of the plain CSV output; the texts (holding
   the delimiter, quotes, commas, a # and line ends) come back whole.
3. A Windows-1252 file read with --encoding cp1252 gives JSON that Python's json module parses
   (as UTF-8, strictly), with every text as the code page says; without --encoding the rows with
   such bytes fail, each with the hint, and the JSON of the others still parses.
Exit status 0 when every check passed, 1 otherwise.
"""

import argparse
import csv
import io
import json
import random
import subprocess
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def run(table, args, data=b""):
    p = subprocess.run([table] + args, input=data, capture_output=True)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


TEXTS = ["horn", "A,1", 'say "hi"', "x;y", "tab\there", "two\nlines", "Mast #3", "#7 first",
         " padded ", "", "H\u00f6he \u20ac", "\u6e2c\u5b9a"]


def measured_file(rng, count):
    """A CSV file (Python's csv module) of id, beamwidth, Theta, note, and its rows."""
    rows = []
    for i in range(count):
        bw = "%.*f" % (rng.randrange(0, 3), rng.uniform(0.5, 180))
        theta = "%.*f" % (rng.randrange(0, 3), rng.uniform(1, 179))
        rows.append(("id%d" % i, bw, theta, rng.choice(TEXTS)))
    text = io.StringIO()
    w = csv.writer(text, lineterminator="\n", quoting=csv.QUOTE_MINIMAL)
    w.writerow(["id", "Beamwidth (deg)", "Theta (deg)", "note"])
    for r in rows:
        w.writerow(r)
    return text.getvalue().encode(), rows


def csv_rows(data, **kw):
    return list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), **kw))


def own_output_read_back(table, rng):
    sweep = ["--beamwidth", "0.5:180:6.5", "--theta", "1:179:13,90"]
    data, rows = measured_file(rng, 200)
    for name, args, source in (("a sweep", sweep, b""), ("a file", ["-i", "-"], data)):
        status, first_csv, err = run(table, args, source)
        check(status == 0, "%s: status %d, %s" % (name, status, err[:200]))
        first = csv_rows(first_csv)
        for fmt in ("csv", "tsv"):
            status, written, err = run(table, args + ["-f", fmt], source)
            check(status == 0, "%s as %s: status %d" % (name, fmt, status))
            status, again, err = run(table, ["-i", "-"], written)
            check(status == 0, "%s's %s read back: status %d, %s" % (name, fmt, status, err[:300]))
            back = csv_rows(again)
            header = first[0]
            # The passed-through columns as they were, then the old estimate, numbered, before
            # the new one.
            want_header = header[:-1] + ["directivity_db_2", "directivity_db"]
            check(back[:1] == [want_header], "%s's %s read back: header %r" % (name, fmt, back[:1]))
            check(len(back) == len(first), "%s's %s read back: %d rows, not %d" %
                  (name, fmt, len(back) - 1, len(first) - 1))
            for old, new in zip(first[1:], back[1:]):
                texts = old[2:-1]
                if fmt == "tsv":  # TSV has no quotes: its tabs and line ends are blanks
                    texts = [t.replace("\t", " ").replace("\n", " ") for t in texts]
                want = old[:2] + texts + [old[-1], old[-1]]
                if new != want:
                    check(False, "%s's %s read back: row %r, not %r" % (name, fmt, new, want))
                    break
        status, written, err = run(table, args + ["-f", "json"], source)
        try:
            parsed = json.loads(written.decode("utf-8"))
        except ValueError as e:
            parsed = []
            check(False, "%s's JSON does not parse: %s" % (name, e))
        check(len(parsed) == len(first) - 1, "%s's JSON: %d rows" % (name, len(parsed)))
        for old, obj in zip(first[1:], parsed):
            want = dict(zip(first[0], old))
            same = list(obj) == first[0] and all(
                (float(want[k]) == obj[k]) if k in ("beamwidth_deg", "theta_deg", "directivity_db")
                else want[k] == obj[k] for k in first[0])
            if not same:
                check(False, "%s's JSON: %r, not %r" % (name, obj, want))
                break


def spreadsheet_round_trip(table, rng):
    data, rows = measured_file(rng, 300)
    status, plain, err = run(table, ["-i", "-"], data)
    check(status == 0, "the plain CSV: status %d, %s" % (status, err[:200]))
    expected = csv_rows(plain)
    for name, delimiter in (("semicolon", ";"), ("comma", ","), ("tab", "\t")):
        status, out, err = run(table, ["-i", "-", "--output-delimiter", name,
                                       "--output-decimal-comma"], data)
        check(status == 0, "%s, decimal comma: status %d, %s" % (name, status, err[:200]))
        got = csv_rows(out, delimiter=delimiter)
        check(got[:1] == expected[:1], "%s, decimal comma: header %r" % (name, got[:1]))
        check(len(got) == len(expected), "%s, decimal comma: %d rows" % (name, len(got) - 1))
        for want, row in zip(expected[1:], got[1:]):
            numbers = [row[0], row[1], row[-1]]
            ok = len(row) == len(want) and row[2:-1] == want[2:-1] and all(
                "." not in n and float(n.replace(",", ".")) == float(w)
                for n, w in zip(numbers, [want[0], want[1], want[-1]]))
            if not ok:
                check(False, "%s, decimal comma: row %r, expected %r" % (name, row, want))
                break
        # And omnidir-table reads its own spreadsheet output back, with --decimal-comma.
        if delimiter != ",":
            status, again, err = run(table, ["-i", "-", "--decimal-comma"], out)
            back = csv_rows(again)
            check(status == 0 and [r[:2] + r[-1:] for r in back[1:]] ==
                  [r[:2] + r[-1:] for r in expected[1:]],
                  "%s, decimal comma: read back by omnidir-table: status %d, %s" %
                  (name, status, err[:200]))


CP1252_TEXTS = [b"H\xf6he", b"Stra\xdfe", b"\x80 5", b"caf\xe9 \x93quoted\x94", b"\x9d\x81"]


def cp1252_text(b):
    # The five bytes the code page leaves undefined stand for the control characters of their
    # number, as in Latin-1.
    return "".join(bytes([c]).decode("cp1252") if c not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)
                   else chr(c) for c in b)


def windows_1252(table):
    lines = [b"bw;theta;Ort"] + [b"%d;90;%s" % (10 + i, t) for i, t in enumerate(CP1252_TEXTS)]
    data = b"\r\n".join(lines) + b"\r\n" + b"40;90;plain\r\n"
    status, out, err = run(table, ["-i", "-", "--encoding", "cp1252", "-f", "json"], data)
    check(status == 0, "cp1252 to JSON: status %d, %s" % (status, err[:200]))
    try:
        parsed = json.loads(out.decode("utf-8", "strict"))
        check([r["Ort"] for r in parsed] == [cp1252_text(t) for t in CP1252_TEXTS] + ["plain"],
              "cp1252 to JSON: the texts %r" % [r["Ort"] for r in parsed])
    except ValueError as e:
        check(False, "cp1252 to JSON does not parse: %s" % e)
    status, out, err = run(table, ["-i", "-", "-f", "json"], data)
    check(status == 1, "cp1252 without --encoding: status %d" % status)
    messages = err.splitlines()
    check(len(messages) == len(CP1252_TEXTS) and
          all(m.endswith("give --encoding cp1252") for m in messages),
          "cp1252 without --encoding: messages %r" % messages)
    try:
        parsed = json.loads(out.decode("utf-8", "strict"))
        check([r["Ort"] for r in parsed] == ["plain"], "cp1252 without --encoding: %r" % parsed)
    except ValueError as e:
        check(False, "cp1252 without --encoding: the JSON does not parse: %s" % e)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    parser.add_argument("--seed", type=int, default=20270104)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    own_output_read_back(args.table, rng)
    spreadsheet_round_trip(args.table, rng)
    windows_1252(args.table)
    print("%d failed" % len(failures) if failures else "every output read back")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
