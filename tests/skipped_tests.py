#!/usr/bin/env python3
"""What a ctest run did not run, and why.

Usage: skipped_tests.py BUILD_DIR CTEST_OUTPUT

CTEST_OUTPUT is what ctest (or `cmake --workflow`) printed; its "The following tests did not
run" list names the tests, and BUILD_DIR/Testing/Temporary/LastTest.log has each one's output.
Prints each test that did not run with the lines of its output that give the reason. Exit status
0 when each gave a reason (a line with "skip" in it), 1 when one did not or one is "Disabled"
or "Not Run" (nothing says why), 2 when a file cannot be read.
"""

import os
import re
import sys


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8", errors="replace") as f:
            summary = f.read()
        with open(os.path.join(argv[0], "Testing", "Temporary", "LastTest.log"),
                  encoding="utf-8", errors="replace") as f:
            log = f.read()
    except OSError as e:
        print(f"skipped_tests.py: {e}", file=sys.stderr)
        return 2
    outputs = {}
    for block in re.split(r"\n(?=\d+/\d+ Testing: )", log):
        name = re.match(r"\d+/\d+ Testing: (\S+)", block)
        if name:
            text = block.split("Output:\n", 1)[-1].split("<end of output>", 1)[0]
            outputs[name.group(1)] = text
    not_run = re.findall(r"^\s+\d+ - (\S+) \(([^)]*)\)$",
                         summary.split("The following tests did not run:", 1)[-1]
                         if "The following tests did not run:" in summary else "", re.M)
    unexplained = 0
    for name, how in not_run:
        reasons = [line.strip() for line in outputs.get(name, "").splitlines()
                   if "skip" in line.lower()]
        if how == "Skipped" and reasons:
            print(f"{name} ({how}): " + "; ".join(reasons))
        else:
            unexplained += 1
            print(f"{name} ({how}): nothing says why")
    print(f"{len(not_run)} tests did not run, {unexplained} of them without a reason")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
