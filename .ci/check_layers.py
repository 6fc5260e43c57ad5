#!/usr/bin/env python3
"""Fails when a source file includes a file it may not: a file of a higher layer, or, for the
pure numbers and the table tool, a file outside what they link.

The layers, from the bottom: platform/ and numbers/ side by side, runtime/, io/ (its own files),
io/input/ and io/output/ side by side, then dialog/ with table/ and library/ beside it, and
python/ above library/. A file may include its own layer and those below it. Four folders are
held closer than their rank says:
- numbers/ (the estimate, the fixed field, text-to-real, the number scanner) touches no unit and
  no system: it includes only numbers/ and the status catalog;
- table/ links the numbers and the platform, not the run-time: it includes only table/,
  numbers/, platform/ and the status catalog;
- library/ (libomnidir) is the numbers behind a C interface: it includes only library/,
  numbers/ and the status catalog;
- python/ is the Python module over that interface alone: it includes only library/.
The status catalog (runtime/status.h and the message table it includes) is the one header that
every layer shares. The tests, benchmarks and fuzzers stand above every layer and are not
checked. Each fault is printed as file:line.

    python3 .ci/check_layers.py [ROOT]
"""
import os
import re
import subprocess
import sys

# Longest prefix first, so that io/input/ is not taken for io/.
LAYERS = [
    ("io/input/", 4),
    ("io/output/", 4),
    ("platform/", 1),
    ("numbers/", 1),
    ("runtime/", 2),
    ("io/", 3),
    ("dialog/", 5),
    ("table/", 5),
    ("library/", 5),
    ("python/", 6),
]
SHARED = {"runtime/status.h", "runtime/message_catalog.inc"}
# The folders held to what they link: each may include only these, beside the shared headers.
CONFINED = {
    "numbers/": ("numbers/",),
    "table/": ("table/", "numbers/", "platform/"),
    "library/": ("library/", "numbers/"),
    "python/": ("library/",),
}
SOURCE = re.compile(r"\.(h|hpp|cpp|cc|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for prefix, rank in LAYERS:
        if path.startswith(prefix):
            return prefix, rank
    return None


def source_files(root):
    try:
        out = subprocess.run(["git", "ls-files"], cwd=root, check=True, capture_output=True,
                             text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        out = [os.path.relpath(os.path.join(d, f), root)
               for d, _, files in os.walk(root) for f in files]
    return sorted(p for p in out if SOURCE.search(p) and layer_of(p) is not None)


def target_of(root, includer, written):
    # The tree's includes name a path from the root; one written without a folder is resolved
    # next to the file that writes it.
    if layer_of(written) is not None:
        return written
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), written))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return None


def includes_of(root, path):
    """(line number, included file) for each include of a file of the tree."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                target = target_of(root, path, m.group(1))
                if target is not None and layer_of(target) is not None:
                    yield number, target


def faults_of(path, target):
    if target in SHARED and not path.startswith("python/"):
        return
    name, rank = layer_of(path)
    to_name, to_rank = layer_of(target)
    if to_rank > rank:
        yield f"{name} includes {target}, of the higher layer {to_name}"
    allowed = CONFINED.get(name)
    if allowed is not None and not target.startswith(allowed):
        yield f"{name} includes {target}; it may include only {', '.join(allowed)}"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = 0
    for path in source_files(root):
        for number, target in includes_of(root, path):
            for fault in faults_of(path, target):
                print(f"{path}:{number}: {fault}")
                faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
