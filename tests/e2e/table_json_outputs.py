#!/usr/bin/env python3
"""Every JSON output of the table tool's end-to-end cases read by a JSON parser.

Usage: table_json_outputs.py CASEFILE...

The runner compares each run's standard output and files with the case's bytes, so the bytes
that a case expects are the bytes the tool wrote: each case whose command line asks for JSON
has its standard output (in every mode) and every expected file ending in .json parsed with
Python's json module, which follows RFC 8259 and takes no NaN or Infinity here; a usage error
(status 2) writes nothing, and its standard output must be empty. Exit status 0 when every
output parsed, 1 otherwise (each failure shown), 2 when no case asked for JSON.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_file  # noqa: E402


def refuse(name):
    raise ValueError("%s is no JSON number" % name)


def asks_for_json(args):
    for i, a in enumerate(args):
        if a in ("-f", "--format") and i + 1 < len(args) and args[i + 1] == "json":
            return True
        if a in ("-fjson", "--format=json"):
            return True
    return False


def main(paths):
    parsed, failures = 0, 0
    for path in paths:
        case = case_file.parse_case(path)
        outputs = []
        if asks_for_json(case.args):
            for m, b in case.stdout.items():
                what = "stdout" + (" @" + m if m else "")
                if case.exit.get(m, case.exit.get(None, 0)) == 2:
                    if b != b"":
                        failures += 1
                        print("FAILED: %s, %s: a usage error wrote output" % (case.name, what))
                    continue
                outputs.append((what, b))
        for mode, files in case.expected_files.items():
            outputs += [("file " + n, b) for n, b in files.items() if n.endswith(".json")]
        for what, data in outputs:
            try:
                json.loads(data.decode("utf-8"), parse_constant=refuse)
                parsed += 1
            except ValueError as e:
                failures += 1
                print("FAILED: %s, %s: %s" % (case.name, what, e))
    print("%d JSON outputs parsed, %d failed" % (parsed, failures))
    if parsed + failures == 0:
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
