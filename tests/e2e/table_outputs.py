#!/usr/bin/env python3
"""omnidir-table never destroys a file: each way a run can go wrong, against the files it names.

Usage: table_outputs.py --table OMNIDIR_TABLE

Every check runs the built executable in a fresh directory holding files whose bytes it then
compares: an output or plot file that was there before a failed run must be as it was, no
temporary file may be left beside it, and the status and the messages must say what happened.
Exit status 0 when every check passed, 1 otherwise.
"""

import argparse
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

HEADER = b"beamwidth_deg,theta_deg,directivity_db\n"
OLD = b"the only copy of a measurement\n"
PAIRS = b"30,90\n10,90\n"
PAIRS_OUT = HEADER + b"30.00,90.00,5.64\n10.00,90.00,10.16\n"
NO_MEMORY = b"omnidir-table: insufficient memory\n"

failures = []
table = None


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def run(args, work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, preexec=None, timeout=60):
    """The run's CompletedProcess (status -1 when it was killed at the timeout) and its time."""
    started = time.monotonic()
    try:
        p = subprocess.run([table] + args, cwd=work, stdin=stdin, stdout=stdout,
                           stderr=subprocess.PIPE, preexec_fn=preexec, timeout=timeout)
    except subprocess.TimeoutExpired as e:
        p = subprocess.CompletedProcess(e.cmd, -1, e.stdout or b"", e.stderr or b"")
    return p, time.monotonic() - started


def given(work, files):
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)


def content(work, name):
    try:
        with open(os.path.join(work, name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def only_files(work, names, what):
    left = sorted(os.listdir(work))
    check(left == sorted(names), "%s: the directory holds %s" % (what, left))


def usage_errors():
    """Files named twice, and usage errors that come after an output is named."""
    cases = [
        ("a plot over the input", ["-i", "link.svg", "--plot", "link.svg"],
         b"omnidir-table: --plot names the input file, link.svg\n"),
        ("a plot over the input by another name (a hard link)",
         ["-i", "in.csv", "--plot", "link.svg"],
         b"omnidir-table: --plot names the input file, link.svg\n"),
        ("a plot over the output", ["30", "90", "-o", "link.svg", "--plot", "link.svg"],
         b"omnidir-table: --output and --plot name the same file, link.svg\n"),
        ("a plot over the output, neither there yet",
         ["30", "90", "-o", "new.svg", "--plot", "./new.svg"],
         b"omnidir-table: --output and --plot name the same file, ./new.svg\n"),
        ("a plot and the rows both on standard output", ["30", "90", "--plot", "-"],
         b"omnidir-table: --plot - needs --output FILE: the rows go to standard output\n"),
        ("a plot that cannot be created after an existing output",
         ["30", "90", "-o", "out.csv", "--plot", "missing/p.svg"],
         b"omnidir-table: cannot create missing/p.svg: No such file or directory\n"),
        ("an input that cannot be opened, with an existing output",
         ["-i", "missing.csv", "-o", "out.csv"],
         b"omnidir-table: cannot open missing.csv: No such file or directory\n"),
    ]
    for what, args, message in cases:
        with tempfile.TemporaryDirectory() as work:
            given(work, {"in.csv": PAIRS, "out.csv": OLD})
            os.link(os.path.join(work, "in.csv"), os.path.join(work, "link.svg"))
            p, _ = run(args, work)
            check(p.returncode == 2, "%s: status %d, not 2" % (what, p.returncode))
            check(p.stdout == b"", "%s: standard output %r" % (what, p.stdout[:80]))
            check(p.stderr == message, "%s: standard error %r" % (what, p.stderr))
            check(content(work, "in.csv") == PAIRS, what + ": the input changed")
            check(content(work, "out.csv") == OLD, what + ": the output changed")
            only_files(work, ["in.csv", "link.svg", "out.csv"], what)
    # A usage error the command-line parser finds: the output stays as it was.
    with tempfile.TemporaryDirectory() as work:
        given(work, {"out.csv": OLD})
        p, _ = run(["30", "90", "-o", "out.csv", "-d", "12"], work)
        check(p.returncode == 2 and content(work, "out.csv") == OLD,
              "a bad --digits with an existing output: status %d, output %r" %
              (p.returncode, content(work, "out.csv")))


def input_as_output():
    """As with sort -o: the input is read whole, then replaced by the whole result."""
    with tempfile.TemporaryDirectory() as work:
        given(work, {"in.csv": b"30,90\nnot a pair\n10,90\n"})
        os.chmod(os.path.join(work, "in.csv"), 0o640)
        p, _ = run(["-i", "in.csv", "-o", "in.csv"], work)
        check(p.returncode == 1, "the input as the output: status %d, not 1" % p.returncode)
        check(p.stderr == b"omnidir-table: in.csv:2: expected two values, beamwidth and Theta, "
                          b"found 3\n", "the input as the output: standard error %r" % p.stderr)
        check(content(work, "in.csv") == PAIRS_OUT,
              "the input as the output: %r" % content(work, "in.csv"))
        check(os.stat(os.path.join(work, "in.csv")).st_mode & 0o777 == 0o640,
              "the input as the output: its permissions changed")
        only_files(work, ["in.csv"], "the input as the output")
    # Standard output by name, for the rows and for the plot.
    with tempfile.TemporaryDirectory() as work:
        p, _ = run(["30", "90", "-o", "-"], work)
        check(p.returncode == 0 and p.stdout == HEADER + b"30.00,90.00,5.64\n",
              "-o -: status %d, %r" % (p.returncode, p.stdout))
        p, _ = run(["30", "90", "-o", "rows.csv", "--plot", "-"], work)
        check(p.returncode == 0 and p.stdout.startswith(b"<?xml") and
              content(work, "rows.csv") == HEADER + b"30.00,90.00,5.64\n",
              "--plot -: status %d, %r" % (p.returncode, p.stdout[:40]))


def closed_pipe():
    """A sweep of a billion rows into a pipe whose reader has gone, SIGPIPE ignored."""
    with tempfile.TemporaryDirectory() as work:
        r, w = os.pipe()
        os.close(r)

        def ignore_sigpipe():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        p, took = run(["-b", "1:100:0.0001", "-t", "1:100:1"], work, stdout=w,
                      preexec=ignore_sigpipe, timeout=10)
        os.close(w)
        check(p.returncode == 1, "a closed pipe: status %d, not 1" % p.returncode)
        check(p.stderr == b"omnidir-table: cannot write standard output: Broken pipe\n",
              "a closed pipe: standard error %r" % p.stderr[:200])
        check(took < 1.0, "a closed pipe: the run took %.2f s" % took)


def stderr_closed():
    """With standard error closed at start-up, no message lands in the output file."""
    with tempfile.TemporaryDirectory() as work:
        # No input file to take the number first: the output would be descriptor 2.
        p = subprocess.run(["bash", "-c", 'exec 2>&-; exec "$0" -b 30,0 -t 90 -o out.csv', table],
                           cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           timeout=60)
        check(p.returncode == 1, "standard error closed: status %d, not 1" % p.returncode)
        check(content(work, "out.csv") == HEADER + b"30.00,90.00,5.64\n",
              "standard error closed: the output holds %r" % content(work, "out.csv"))
        # Standard output closed: the rows fail to be written, and nothing else takes its place.
        p = subprocess.run(["bash", "-c", 'exec >&-; exec "$0" 30 90 --plot p.svg', table],
                           cwd=work, stdin=subprocess.DEVNULL, capture_output=False,
                           stderr=subprocess.PIPE, timeout=60)
        check(p.returncode == 1 and p.stderr.startswith(b"omnidir-table: cannot write "
                                                        b"standard output: "),
              "standard output closed: status %d, %r" % (p.returncode, p.stderr))
        check(content(work, "p.svg") is None, "standard output closed: a plot was written")


def temporary_open(pid, work):
    """Whether the run holds a file it writes in `work` other than the target."""
    if len(os.listdir(work)) >= 2:
        return True
    try:
        links = [os.readlink("/proc/%d/fd/%s" % (pid, fd)) for fd in os.listdir("/proc/%d/fd" % pid)]
    except OSError:
        return False
    return any(link.startswith(os.path.realpath(work)) and link.endswith("(deleted)")
               for link in links)


def interrupted():
    """Ctrl+C or a kill in the middle of a long run: the target as it was, no temporary file."""
    for sig in (signal.SIGINT, signal.SIGTERM):
        with tempfile.TemporaryDirectory() as work:
            given(work, {"out.csv": OLD})
            p = subprocess.Popen([table, "-b", "1:180:0.00001", "-t", "1:90", "-o", "out.csv"],
                                 cwd=work, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
            # Once the rows have begun to go out, to a temporary file that has a name beside the
            # target or, where the file system has unnamed files, none.
            deadline = time.monotonic() + 10
            while not temporary_open(p.pid, work) and time.monotonic() < deadline:
                time.sleep(0.01)
            time.sleep(0.1)
            p.send_signal(sig)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
            what = "%s in the middle of a run" % signal.Signals(sig).name
            check(p.returncode == -sig, "%s: status %d" % (what, p.returncode))
            check(content(work, "out.csv") == OLD, what + ": the output changed")
            only_files(work, ["out.csv"], what)


def file_size_limit():
    """A write past `ulimit -f`: reported, the target as it was, no temporary file left."""
    with tempfile.TemporaryDirectory() as work:
        given(work, {"out.csv": OLD, "p.svg": OLD})

        def limit(size=8192):
            resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))

        p, _ = run(["-b", "1:100:0.01", "-t", "90", "-o", "out.csv"], work, preexec=limit)
        check(p.returncode == 1, "ulimit -f: status %d, not 1" % p.returncode)
        check(p.stderr == b"omnidir-table: cannot write out.csv: File too large\n",
              "ulimit -f: standard error %r" % p.stderr)
        check(content(work, "out.csv") == OLD, "ulimit -f: the output changed")
        # The rows (1741 bytes) fit; the plot (3959 bytes) does not.
        p, _ = run(["-b", "1:100", "-t", "90", "-o", "rows.csv", "--plot", "p.svg"], work,
                   preexec=lambda: limit(3000))
        check(p.returncode == 1 and p.stderr == b"omnidir-table: cannot write p.svg: File too "
                                                 b"large\n",
              "ulimit -f, the plot: status %d, %r" % (p.returncode, p.stderr))
        check(content(work, "p.svg") == OLD and content(work, "rows.csv") is None,
              "ulimit -f, the plot: the targets changed")
        only_files(work, ["out.csv", "p.svg"], "ulimit -f")


def memory_limit():
    """Memory running out, from start-up on: one line and status 1, never SIGABRT."""
    if os.environ.get("OMNIDIR_EMULATOR"):
        print("skip the memory limits: under an emulator, which needs more address space itself")
        return
    probe = subprocess.run(["ldd", table], capture_output=True)
    if b"libasan" in probe.stdout or b"libtsan" in probe.stdout:
        print("skip the memory limits: a sanitizer build")
        return
    # A long list of beamwidths on the command line: the memory the run needs beyond what the
    # loader maps for the libraries (cairo's among them, which take all but a few KiB of the
    # address space a small run needs) goes to the command-line objects, built at start-up.
    beamwidths = ",".join("%d.5" % (i % 180 + 1) for i in range(24000))
    args = ["-b", beamwidths, "-t", "90", "-o", "out.csv"]

    def outcome(kib):
        with tempfile.TemporaryDirectory() as work:
            given(work, {"out.csv": OLD})

            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (kib << 10, kib << 10))

            p, _ = run(args, work, preexec=limit)
            return p.returncode, p.stderr, content(work, "out.csv"), sorted(os.listdir(work))

    # The least address space a whole run needs, to within 16 KiB.
    low, high = 1024, 1 << 20
    while high - low > 16:
        mid = (low + high) // 2
        if outcome(mid)[0] == 0:
            high = mid
        else:
            low = mid
    ours = 0
    for kib in range(max(high - 2048, 1024), high + 64, 8):
        status, err, out, left = outcome(kib)
        what = "ulimit -v %d" % kib
        if status == 127:
            continue  # the loader could not map the libraries: before any code of ours
        check(status in (0, 1), "%s: status %d, %r" % (what, status, err[-200:]))
        if status == 1:
            ours += 1
            check(err == NO_MEMORY, "%s: standard error %r" % (what, err[-200:]))
            check(out == OLD and left == ["out.csv"], "%s: the output changed" % what)
    check(ours > 0, "no memory limit ran out inside the program")
    # Out of memory in the middle of a run that holds a plot: the targets stay as they were.
    with tempfile.TemporaryDirectory() as work:
        given(work, {"out.csv": OLD, "p.svg": OLD})

        def limit():
            limit_kib = high + 4096
            resource.setrlimit(resource.RLIMIT_AS, (limit_kib << 10, limit_kib << 10))

        p, _ = run(["-b", "1:180:0.001", "-t", "90", "-o", "out.csv", "--plot", "p.svg"], work,
                   preexec=limit)
        check(p.returncode == 1 and p.stderr == NO_MEMORY,
              "out of memory with a plot: status %d, %r" % (p.returncode, p.stderr[-200:]))
        check(content(work, "out.csv") == OLD and content(work, "p.svg") == OLD,
              "out of memory with a plot: the targets changed")
        only_files(work, ["out.csv", "p.svg"], "out of memory with a plot")


def main():
    global table
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    table = os.path.abspath(parser.parse_args().table)
    for step in (usage_errors, input_as_output, closed_pipe, stderr_closed, interrupted,
                 file_size_limit, memory_limit):
        step()
    print("%d failed" % len(failures) if failures else "every output check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
