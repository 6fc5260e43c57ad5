"""The checks of one end-to-end run against its case: exit status, standard output, the
terminal, standard error (exact, a prefix, traceback rows) and the files left behind."""

import difflib
import os
import re
import signal

from case_file import Case, display_lines

# One traceback row: image (17), program counter (8 or more hex digits), then
# routine, line and source, which read Unknown without traceback records.
TRACEBACK_ROW = re.compile(rb"[^\r\n]{17}  [0-9A-F]{8,16}  Unknown {10}     Unknown  Unknown\r\n")
TRACEBACK_MAX_ROWS = 20


def first_difference(expected, actual):
    for i, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            return i
    return min(len(expected), len(actual))


def describe_mismatch(title, expected, actual, prefix_only=False):
    """A readable report of the first mismatch between two byte strings."""
    at = first_difference(expected, actual)
    line = actual[:at].count(b"\n") + 1
    column = at - (actual.rfind(b"\n", 0, at) + 1) + 1
    shown_actual = actual
    what = "prefix" if prefix_only else "bytes"
    if prefix_only:
        # Show the actual bytes as far as the expected prefix reaches, plus one line.
        cut = actual.find(b"\n", len(expected))
        shown_actual = actual if cut < 0 else actual[:cut + 1]
    lines = [f"  {title}: {what} differ at byte {at} (line {line}, column {column}); "
             f"expected {len(expected)} bytes, got {len(actual)}"]
    diff = list(difflib.unified_diff(display_lines(expected), display_lines(shown_actual),
                                     "expected", "actual", n=2, lineterm=""))
    # Only the first hunk: the first mismatch is what matters.
    hunk_seen = 0
    for d in diff:
        if d.startswith("@@"):
            hunk_seen += 1
            if hunk_seen > 1:
                lines.append("    ... (further differences not shown)")
                break
        lines.append("    " + d)
    return "\n".join(lines)


def status_text(status):
    if isinstance(status, tuple):
        return f"killed by {signal.Signals(status[1]).name}"
    return f"exit status {status}"


def check_traceback(title, rest, images_wanted):
    """The bytes after a prefix must be 1 to 20 traceback rows, naming the wanted images."""
    problems = []
    rows = 0
    images = set()
    while rest and rows <= TRACEBACK_MAX_ROWS:
        m = TRACEBACK_ROW.match(rest)
        if not m:
            break
        rows += 1
        images.add(rest[:17].rstrip(b" ").decode("latin-1"))
        rest = rest[m.end():]
    if rest or rows == 0 or rows > TRACEBACK_MAX_ROWS:
        bad = display_lines(rest[:200])[0] if rest else "(nothing)"
        problems.append(f"  {title}: after the prefix expected 1-{TRACEBACK_MAX_ROWS} "
                        f"traceback rows, found {rows} then: {bad}")
    for image in images_wanted:
        if image not in images:
            problems.append(f"  {title}: no traceback row names the image {image} "
                            f"(rows name: {', '.join(sorted(images)) or 'none'})")
    return problems


def check(case, mode, result, workdir):
    """Returns the list of mismatch reports for one run."""
    problems = list(result.problems)
    want_status = Case.pick(case.exit, mode, 0)
    if result.status != want_status:
        problems.append(f"  expected {status_text(want_status)}, got {status_text(result.status)}")
    want = None if case.stdout_to else Case.pick(case.stdout, mode)
    # With standard output closed, [stdout] is what reached the terminal by its own name.
    if want is not None or (1 not in case.close and not case.stdout_to):
        if result.stdout != want:
            problems.append(describe_mismatch("stdout", want, result.stdout))
    if mode == "stdout-file":
        want = Case.pick(case.terminal, mode, b"")
        if result.terminal != want:
            problems.append(describe_mismatch("terminal", want, result.terminal))
    if 2 not in case.close:
        kind, want = Case.pick(case.stderr, mode, ("exact", b""))
        if kind == "exact":
            if result.stderr != want:
                problems.append(describe_mismatch("stderr", want, result.stderr))
        elif not result.stderr.startswith(want):
            problems.append(describe_mismatch("stderr", want, result.stderr, prefix_only=True))
        elif case.stderr_rest == "traceback":
            problems += check_traceback("stderr", result.stderr[len(want):],
                                        case.traceback_images)
    expected_files = dict(Case.pick(case.expected_files, mode, {}))
    for name, want in sorted(Case.pick(case.file_prefixes, mode, {}).items()):
        try:
            with open(os.path.join(workdir, name), "rb") as f:
                got = f.read()
        except OSError as e:
            problems.append(f"  file {name}: expected to exist, but {e.strerror}")
            continue
        if not got.startswith(want):
            problems.append(describe_mismatch(f"file {name}", want, got, prefix_only=True))
        else:
            problems += check_traceback(f"file {name}", got[len(want):], [])
    for name, want in sorted(expected_files.items()):
        path = os.path.join(workdir, name)
        try:
            with open(path, "rb") as f:
                got = f.read()
        except OSError as e:
            problems.append(f"  file {name}: expected to exist, but {e.strerror}")
            continue
        if got != want:
            problems.append(describe_mismatch(f"file {name}", want, got))
    for name in Case.pick(case.absent, mode, []):
        if os.path.lexists(os.path.join(workdir, name)):
            problems.append(f"  file {name}: expected not to exist, but it does")
    if case.only_listed_files:
        allowed = set(expected_files) | {name for name, _, _ in case.given}
        allowed |= set(Case.pick(case.file_prefixes, mode, {}))
        extra = sorted(set(os.listdir(workdir)) - allowed)
        if extra:
            problems.append(f"  unexpected files in the working directory: {', '.join(extra)}")
    return problems
