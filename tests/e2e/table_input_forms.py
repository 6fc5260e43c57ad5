#!/usr/bin/env python3
"""omnidir-table reads what real files hold, and what it writes reads back.

Usage: table_input_forms.py --dialog OMNIDIR --table OMNIDIR_TABLE [--seed N]

1. Spreadsheet files written by Python's csv module (comma, semicolon with decimal commas,
   tab; ids holding the delimiter, quotes and blanks; a measured gain), read with --columns by
   name and by number: the CSV output, read back by the csv module, keeps every id and gain on
   its row, and its numbers are those of the same pairs given plainly; the JSON output parses
   and says the same.
2. The dialog's log files, from a session on a pseudo-terminal and from one with redirected
   input, read back with --input: one row per pair, each recomputed result equal to the one the
   dialog logged.
Exit status 0 when every check passed, 1 otherwise.
"""

import argparse
import csv
import io
import json
import os
import pty
import random
import subprocess
import sys
import tempfile
import threading

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def table_run(table, args, data=b"", cwd=None):
    p = subprocess.run([table] + args, input=data, capture_output=True, cwd=cwd)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


ID_PARTS = ["horn", "A,1", 'say "hi"', "x;y", " padded ", "tab\there", "no. #7", "", "Ω"]
# A field that needs no quotes may not have blanks at its ends (they do not count): the files
# that quote only where the delimiter or a quote needs it have no such ids. A # inside is text.
PLAIN_ID_PARTS = ["horn", "A,1", 'say "hi"', "x;y", "tab\there", "two words", "", "Ω", "Mast #3"]


def spreadsheet_rows(rng, count, parts):
    rows = []
    for i in range(count):
        bw = "%.*f" % (rng.randrange(0, 4), rng.uniform(0.5, 180))
        theta = "%.*f" % (rng.randrange(0, 4), rng.uniform(1, 179))
        ident = rng.choice(parts) + str(i)
        gain = "%.2f" % rng.uniform(-5, 30)
        rows.append((ident, bw, gain, theta))
    return rows


def spreadsheets(table, seed):
    rng = random.Random(seed)
    forms = [
        ("comma, every field quoted", ",", False, csv.QUOTE_ALL, ID_PARTS,
         ["--columns", "Beam width,Theta"]),
        ("semicolon, decimal comma", ";", True, csv.QUOTE_MINIMAL, PLAIN_ID_PARTS,
         ["--decimal-comma", "--columns", "2,4"]),
        ("tab", "\t", False, csv.QUOTE_MINIMAL, PLAIN_ID_PARTS, ["--columns", "Beam width,4"]),
    ]
    for name, delimiter, decimal_comma, quoting, parts, args in forms:
        rows = spreadsheet_rows(rng, 300, parts)
        plain = "".join("%s %s\n" % (bw, theta) for _, bw, _, theta in rows).encode()
        status, out, err = table_run(table, ["-i", "-"], plain)
        check(status == 0, "the plain pairs: status %d, %s" % (status, err[:200]))
        expected = list(csv.reader(io.StringIO(out)))[1:]
        text = io.StringIO()
        w = csv.writer(text, delimiter=delimiter, lineterminator="\r\n", quoting=quoting)
        w.writerow(["id", "Beam width", "gain, measured", "Theta"])
        for ident, bw, gain, theta in rows:
            cells = [ident, bw, gain, theta]
            if decimal_comma:
                cells = [ident] + [c.replace(".", ",") for c in cells[1:]]
            w.writerow(cells)
        data = b"\xef\xbb\xbf" + text.getvalue().encode()
        status, out, err = table_run(table, ["-i", "-"] + args, data)
        check(status == 0, "%s: status %d, %s" % (name, status, err[:300]))
        got = list(csv.reader(io.StringIO(out)))
        check(got[:1] == [["beamwidth_deg", "theta_deg", "id", "gain, measured", "directivity_db"]],
              "%s: header %r" % (name, got[:1]))
        check(len(got) == len(rows) + 1, "%s: %d rows" % (name, len(got) - 1))
        for (ident, _, gain, _), row, want in zip(rows, got[1:], expected):
            if decimal_comma:
                gain = gain.replace(".", ",")
            if row != [want[0], want[1], ident, gain, want[2]]:
                check(False, "%s: row %r, expected %r" % (name, row, [want[0], want[1], ident,
                                                                       gain, want[2]]))
                break
        status, out, err = table_run(table, ["-i", "-", "-f", "json"] + args, data)
        try:
            parsed = json.loads(out)
        except ValueError as e:
            parsed = []
            check(False, "%s: the JSON does not parse: %s" % (name, e))
        check([r["id"] for r in parsed] == [r[0] for r in rows],
              "%s: the JSON ids differ" % name)
        check([r["directivity_db"] for r in parsed] == [float(w[2]) for w in expected],
              "%s: the JSON estimates differ" % name)


# Pairs the log shows whole: at most two decimals, within the echo's fields.
def session_lines(seed):
    rng = random.Random(seed)
    lines = ["30 90", "10,90", "60 60", "100 90", "1 90", "185.18 45", "0.5 179.99"]
    for _ in range(200):
        lines.append("%.2f %.2f" % (rng.uniform(0.01, 185), rng.uniform(0.01, 180)))
    return lines


def file_session(dialog, lines, work):
    session = ("y\nlog.txt\n" + "\n".join(lines) + "\n0 0\n").encode()
    p = subprocess.run([dialog], input=session, cwd=work, capture_output=True)
    check(p.returncode == 0, "the file session: status %d" % p.returncode)


def pty_session(dialog, lines, work):
    master, slave = pty.openpty()
    p = subprocess.Popen([dialog], stdin=slave, stdout=slave, stderr=subprocess.PIPE, cwd=work,
                         start_new_session=True)
    os.close(slave)
    shown = []

    def drain():
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return
            if not chunk:
                return
            shown.append(chunk)

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    for line in ["y", "log.txt"] + lines + ["0 0"]:
        os.write(master, (line + "\n").encode())
    try:
        p.wait(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    reader.join(timeout=5)
    os.close(master)
    check(p.returncode == 0, "the terminal session: status %s" % p.returncode)


def logs(dialog, table, seed):
    lines = session_lines(seed)
    for name, session in (("a terminal session", pty_session), ("a file session", file_session)):
        with tempfile.TemporaryDirectory() as work:
            session(dialog, lines, work)
            status, out, err = table_run(table, ["-i", "log.txt"], cwd=work)
            check(status == 0, "%s's log: status %d, %s" % (name, status, err[:300]))
            got = list(csv.reader(io.StringIO(out)))
            check(got[:1] == [["beamwidth_deg", "theta_deg", "logged_db", "directivity_db"]],
                  "%s's log: header %r" % (name, got[:1]))
            check(len(got) == len(lines) + 1,
                  "%s's log: %d rows for %d pairs" % (name, len(got) - 1, len(lines)))
            differ = [r for r in got[1:] if r[2] != r[3]]
            check(not differ, "%s's log: %d results differ, first %r" %
                  (name, len(differ), differ[:1]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dialog", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--seed", type=int, default=20261218)
    args = parser.parse_args()
    table = os.path.abspath(args.table)
    spreadsheets(table, args.seed)
    logs(os.path.abspath(args.dialog), table, args.seed)
    print("%d failed" % len(failures) if failures else "every input form read back")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
