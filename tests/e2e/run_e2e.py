#!/usr/bin/env python3
"""End-to-end runner for omnidir: runs the built executable on case files and
compares exact bytes (console output, diagnostics, exit status, files).

Usage: run_e2e.py --exe PATH [--verbose] [--mode MODE]... CASEFILE...

The case file format is described in README.md beside this script. Every case
runs once per mode it lists, each time in a fresh temporary directory with a
clean environment. Exit status: 0 when every run passed, 1 when a run failed,
2 when a case file could not be read.
"""

import argparse
import os
import re
import shutil
import stat
import sys
import tempfile

from case_file import CaseError, display_lines, parse_case, run_description
from checks import check
from child_driver import NOBODY_ID, Child, runs_as_nobody


def prepare_workdir(case):
    workdir = tempfile.mkdtemp(prefix=f"omnidir-e2e-{case.name}-")
    as_nobody = runs_as_nobody(case)
    for name, data, bits in case.given:
        path = os.path.join(workdir, name)
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            with open(path, "wb") as f:
                f.write(data)
        os.chmod(path, bits)
        if as_nobody:
            os.chown(path, NOBODY_ID, NOBODY_ID)
    if as_nobody:
        os.chown(workdir, NOBODY_ID, NOBODY_ID)
    return workdir


# qemu-user's own line on standard error when the program it runs dies of a signal that dumps
# core; the program wrote nothing of it.
EMULATOR_DEATH_LINE = re.compile(rb"qemu: uncaught target signal \d+ \([^)\n]*\) - core dumped\n\Z")


def without_emulator_line(result):
    if isinstance(result.status, tuple):
        m = EMULATOR_DEATH_LINE.search(result.stderr)
        if m:
            result.stderr = result.stderr[:m.start()]
    return result


def dump_result(result):
    print("  actual stdout:")
    for line in display_lines(result.stdout):
        print("    " + line)
    if result.terminal:
        print("  actual terminal:")
        for line in display_lines(result.terminal):
            print("    " + line)
    print("  actual stderr:")
    for line in display_lines(result.stderr):
        print("    " + line)


def executable_for(case, exe):
    """The unprivileged user may not reach the build tree (a clone under /root, say): it runs
    a copy of the executable, under the same file name, from a directory of its own."""
    if not runs_as_nobody(case):
        return exe, None
    exe_dir = tempfile.mkdtemp(prefix="omnidir-e2e-exe-")
    os.chmod(exe_dir, 0o755)
    copy = os.path.join(exe_dir, os.path.basename(exe))
    shutil.copy2(exe, copy)
    os.chmod(copy, 0o755)
    return copy, exe_dir


def run_case(case, exe, verbose, emulated=False, only_modes=None):
    passed = failed = 0
    for mode in case.modes:
        if only_modes and mode not in only_modes:
            continue
        workdir = prepare_workdir(case)
        run_exe, exe_dir = executable_for(case, exe)
        try:
            result = Child(run_description(case), mode, run_exe, workdir).run()
            if emulated:
                result = without_emulator_line(result)
            problems = check(case, mode, result, workdir)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
            if exe_dir is not None:
                shutil.rmtree(exe_dir, ignore_errors=True)
        if problems:
            failed += 1
            print(f"FAIL {case.name} [{mode}]: {case.description}")
            for p in problems:
                print(p)
            if verbose:
                dump_result(result)
        else:
            passed += 1
            print(f"ok   {case.name} [{mode}]")
    return passed, failed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", required=True, help="the executable under test")
    parser.add_argument("--verbose", "-v", action="store_true",
                        help="print the actual output of failed runs in case-file syntax")
    parser.add_argument("--emulated", action="store_true",
                        help="the executable runs under qemu-user, whose own line after a "
                             "death by a core-dumping signal is left out of standard error")
    parser.add_argument("--mode", action="append", dest="modes", metavar="MODE",
                        help="run each case only in this mode (again for more), where it lists it")
    parser.add_argument("cases", nargs="+", metavar="CASEFILE")
    args = parser.parse_args(argv)
    exe = os.path.abspath(args.exe)
    if not os.access(exe, os.X_OK) or not stat.S_ISREG(os.stat(exe).st_mode):
        print(f"error: {exe} is not an executable file", file=sys.stderr)
        return 2
    try:
        cases = [parse_case(path) for path in args.cases]
    except (CaseError, OSError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    passed = failed = 0
    for case in cases:
        p, f = run_case(case, exe, args.verbose, args.emulated, args.modes)
        passed += p
        failed += f
    print(f"e2e: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
