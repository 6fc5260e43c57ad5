#!/usr/bin/env python3
"""Fails when a source file includes a file of a higher layer.

The layers, from the bottom: platform/, runtime/, io/ (its own files), io/input/ and io/output/
side by side, then dialog/ with table/ beside it. A file may include its own layer and those
below it; an include of a layer above is printed as file:line and fails the check. The tests,
benchmarks and fuzzers stand above every layer and are not checked.

The table tool links the pure numbers (the omnidir_numbers library in CMakeLists.txt) and the
platform, not the run-time: a file of table/ may include only table/, platform/ and the numbers,
and a file of the numbers only the numbers. The numbers are the library's sources, their headers
and the headers alone (no source of the same name beside them) that those include.
"""
import os
import re
import subprocess
import sys

# Longest prefix first, so that io/input/ is not taken for io/.
LAYERS = [
    ("io/input/", 4, "io/input"),
    ("io/output/", 4, "io/output"),
    ("platform/", 1, "platform"),
    ("runtime/", 2, "runtime"),
    ("io/", 3, "io"),
    ("dialog/", 5, "dialog"),
    ("table/", 5, "table"),
]
SOURCE = re.compile(r"\.(h|hpp|cpp|cc|inc)$")
NUMBERS_LIBRARY = re.compile(r"add_library\(omnidir_numbers\s+STATIC\s+([^)]*)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for prefix, rank, name in LAYERS:
        if path.startswith(prefix):
            return rank, name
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


def numbers_files(root):
    """The sources of the omnidir_numbers library, their headers beside them, and the headers
    alone that these include, however deep: none of them needs anything else linked."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        m = NUMBERS_LIBRARY.search(f.read())
    if not m:
        print("CMakeLists.txt: no add_library(omnidir_numbers STATIC ...) to check table/ by")
        return None
    files = set()
    for source in m.group(1).split():
        files.add(source)
        header = os.path.splitext(source)[0] + ".h"
        if os.path.exists(os.path.join(root, header)):
            files.add(header)
    waiting = sorted(files)
    while waiting:
        for _, target in includes_of(root, waiting.pop()):
            stem = os.path.splitext(target)[0]
            alone = not os.path.exists(os.path.join(root, stem + ".cpp"))
            if target not in files and alone and os.path.exists(os.path.join(root, target)):
                files.add(target)
                waiting.append(target)
    return files


def includes_of(root, path):
    """(line number, included file) for each include of a file of the tree."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                target = target_of(root, path, m.group(1))
                if target is not None and layer_of(target) is not None:
                    yield number, target


def table_may_include(numbers, target):
    return target.startswith(("table/", "platform/")) or target in numbers


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    numbers = numbers_files(root)
    if numbers is None:
        return 1
    faults = 0
    for path in source_files(root):
        rank, name = layer_of(path)
        for number, target in includes_of(root, path):
            to_rank, to_name = layer_of(target)
            if to_rank > rank:
                print(f"{path}:{number}: {name} includes {target}, of the higher layer "
                      f"{to_name}")
                faults += 1
            if path.startswith("table/") and not table_may_include(numbers, target):
                print(f"{path}:{number}: table includes {target}, which is neither the table "
                      f"tool's, the platform's nor the pure numbers'")
                faults += 1
            if path in numbers and target not in numbers:
                print(f"{path}:{number}: the pure numbers include {target}, which is none of "
                      f"theirs")
                faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
