#!/usr/bin/env python3
"""End-to-end runner for omnidir: runs the built executable on case files and
compares exact bytes (console output, diagnostics, exit status, files).

Usage: run_e2e.py --exe PATH [--verbose] CASEFILE...

The case file format is described in README.md beside this script. Every case
runs once per mode it lists, each time in a fresh temporary directory with a
clean environment. Exit status: 0 when every run passed, 1 when a run failed,
2 when a case file could not be read.
"""

import argparse
import difflib
import errno
import fcntl
import os
import re
import select
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time

MODES = ("pty", "redirected", "pipe", "stdout-file", "stdin-file")
# Modes whose standard input is the terminal, so input is typed line by line.
TYPED_MODES = ("pty", "stdout-file")
# Modes whose standard input is a regular file.
FILE_INPUT_MODES = ("redirected", "stdin-file")

DEFAULT_TIMEOUT = 20.0
# The child counts as waiting for input when it sleeps, has consumed what was
# typed and has written nothing for this long (seen on two polls in a row).
QUIET_SECONDS = 0.03
POLL_SECONDS = 0.01
# How often end of input is typed before a child that keeps reading fails.
MAX_EOF_TYPED = 3
NOBODY_ID = 65534
VEOF_BYTE = b"\x04"

# One traceback row: image (17), program counter (8 or more hex digits), then
# routine, line and source, which read Unknown without traceback records.
TRACEBACK_ROW = re.compile(rb"[^\r\n]{17}  [0-9A-F]{8,16}  Unknown {10}     Unknown  Unknown\r\n")
TRACEBACK_MAX_ROWS = 20

SIGNALS = {"SIGINT": signal.SIGINT, "SIGQUIT": signal.SIGQUIT, "SIGHUP": signal.SIGHUP,
           "SIGTERM": signal.SIGTERM, "SIGKILL": signal.SIGKILL, "SIGABRT": signal.SIGABRT,
           "SIGSEGV": signal.SIGSEGV, "SIGBUS": signal.SIGBUS, "SIGILL": signal.SIGILL,
           "SIGFPE": signal.SIGFPE, "SIGTRAP": signal.SIGTRAP}
# The console signals start with their default action in the child, whatever the runner
# inherited, unless the case asks for them ignored.
CONSOLE_SIGNALS = ("SIGINT", "SIGQUIT", "SIGHUP")
# Where standard output can be sent instead of the mode's own: a device that is always full,
# or a pipe whose reader has already gone.
STDOUT_SINKS = ("full", "closed-pipe")
STD_NAMES = {"stdin": 0, "stdout": 1, "stderr": 2}


class CaseError(Exception):
    """The case file itself is malformed."""


# ---------------------------------------------------------------- bytes text

def decode_text(text, where, allow_no_line_end=False):
    """Turns the escaped text of one case-file line into bytes.

    Returns (bytes, no_line_end): no_line_end is True when the text ends with
    the \\c escape (input lines only)."""
    out = bytearray()
    i = 0
    no_line_end = False
    simple = {"r": b"\r", "n": b"\n", "t": b"\t", "\\": b"\\"}
    while i < len(text):
        ch = text[i]
        if ch != "\\":
            out += ch.encode("latin-1")
            i += 1
            continue
        if i + 1 >= len(text):
            raise CaseError(f"{where}: backslash at end of line (write \\\\ for a backslash)")
        esc = text[i + 1]
        if esc in simple:
            out += simple[esc]
            i += 2
        elif esc == "x":
            digits = text[i + 2:i + 4]
            if not re.fullmatch(r"[0-9A-Fa-f]{2}", digits):
                raise CaseError(f"{where}: \\x needs two hexadecimal digits")
            out.append(int(digits, 16))
            i += 4
        elif esc == "c" and allow_no_line_end:
            if i + 2 != len(text):
                raise CaseError(f"{where}: \\c must stand at the end of the line")
            no_line_end = True
            i += 2
        else:
            raise CaseError(f"{where}: unknown escape \\{esc}")
    return bytes(out), no_line_end


def render_line(chunk):
    """One display line in case-file syntax: escapes for control bytes, | at the end."""
    out = []
    for b in chunk:
        if b == 0x0D:
            out.append("\\r")
        elif b == 0x0A:
            out.append("\\n")
        elif b == 0x09:
            out.append("\\t")
        elif b == 0x5C:
            out.append("\\\\")
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append(f"\\x{b:02X}")
    return "".join(out) + "|"


def display_lines(data):
    """Splits bytes after every LF, as the case files lay them out."""
    lines = []
    start = 0
    for i, b in enumerate(data):
        if b == 0x0A:
            lines.append(data[start:i + 1])
            start = i + 1
    if start < len(data) or not lines:
        lines.append(data[start:])
    return [render_line(chunk) for chunk in lines]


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


# ---------------------------------------------------------------- case files

class Case:
    def __init__(self, path):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.description = None
        self.modes = []
        self.args = []
        self.exit = {}            # mode or None -> int status or ("signal", number)
        self.signal = None        # (signal number, lines typed before it)
        self.user = None
        self.close = []
        self.timeout = DEFAULT_TIMEOUT
        self.stderr_rest = None   # None or "traceback"
        self.traceback_images = []  # images that must head at least one traceback row
        self.ignore_signals = []  # console signals the child starts with ignored
        self.stdout_to = None     # None or one of STDOUT_SINKS
        self.only_listed_files = False
        self.env = {}
        self.input = b""
        self.input_repeat = None  # (line of [input], times): that line's bytes sent times over
        self.stdout = {}          # mode or None -> bytes
        self.terminal = {}        # mode or None -> bytes (stdout-file mode's terminal)
        self.stderr = {}          # mode or None -> ("exact" | "prefix", bytes)
        self.given = []           # (name, bytes or None for a directory, mode bits)
        self.expected_files = {}  # mode or None -> {name: bytes}
        self.file_prefixes = {}   # mode or None -> {name: bytes}; traceback rows follow
        self.absent = {}          # mode or None -> [names]

    @staticmethod
    def pick(table, mode, default=None):
        return table.get(mode, table.get(None, default))


def parse_header(inner, where):
    """'kind word... @mode... key=value...' -> (kind, words, modes, options)."""
    try:
        words = shlex.split(inner)
    except ValueError as e:
        raise CaseError(f"{where}: {e}") from None
    if not words:
        raise CaseError(f"{where}: empty section header")
    kind, rest = words[0], words[1:]
    modes, options, positional = [], {}, []
    for w in rest:
        if w.startswith("@"):
            if w[1:] not in MODES:
                raise CaseError(f"{where}: unknown mode {w[1:]!r}")
            modes.append(w[1:])
        elif "=" in w:
            k, v = w.split("=", 1)
            options[k] = v
        else:
            positional.append(w)
    return kind, positional, modes or [None], options


def parse_exit(value, where):
    value = value.strip()
    if value in SIGNALS:
        return ("signal", int(SIGNALS[value]))
    if not re.fullmatch(r"\d+", value) or int(value) > 255:
        raise CaseError(f"{where}: exit must be 0-255 or a signal name, not {value!r}")
    return int(value)


def parse_case(path):
    case = Case(path)
    with open(path, "rb") as f:
        raw_lines = f.read().decode("latin-1").split("\n")
    sections = []  # (kind, positional, modes, options, [(lineno, text)], where)
    current = None
    for lineno, raw in enumerate(raw_lines, 1):
        line = raw.rstrip(" \t\r")
        where = f"{path}:{lineno}"
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            current = parse_header(line[1:-1], where) + ([], where)
            sections.append(current)
            continue
        if current is None:
            raise CaseError(f"{where}: text before the first section header")
        current[4].append((lineno, line))

    seen = set()
    input_body = []
    for kind, positional, modes, options, body, where in sections:
        key = (kind, tuple(positional), tuple(m or "" for m in modes))
        if key in seen:
            raise CaseError(f"{where}: section [{kind}] given twice")
        seen.add(key)
        if kind == "case":
            parse_case_keys(case, body, path)
        elif kind == "env":
            for lineno, line in body:
                if "=" not in line:
                    raise CaseError(f"{path}:{lineno}: expected NAME = value")
                name, value = line.split("=", 1)
                case.env[name.strip()] = value.strip()
        elif kind == "input":
            input_body = body
        elif kind in ("stdout", "terminal", "stderr", "stderr-prefix"):
            data = parse_bytes(body, path)
            for m in modes:
                if kind == "stdout":
                    case.stdout[m] = data
                elif kind == "terminal":
                    case.terminal[m] = data
                else:
                    if m in case.stderr:
                        raise CaseError(f"{where}: both [stderr] and [stderr-prefix] given")
                    case.stderr[m] = ("exact" if kind == "stderr" else "prefix", data)
        elif kind in ("given-file", "given-dir"):
            if len(positional) != 1 or modes != [None]:
                raise CaseError(f"{where}: [{kind} NAME] takes one name and no mode")
            is_dir = kind == "given-dir"
            bits = int(options.pop("mode", "0755" if is_dir else "0644"), 8)
            if options:
                raise CaseError(f"{where}: unknown option {sorted(options)}")
            data = None if is_dir else parse_bytes(body, path)
            case.given.append((positional[0], data, bits))
        elif kind in ("expected-file", "expected-file-prefix"):
            if len(positional) != 1 or options:
                raise CaseError(f"{where}: [{kind} NAME] takes one name")
            data = parse_bytes(body, path)
            table = case.expected_files if kind == "expected-file" else case.file_prefixes
            for m in modes:
                table.setdefault(m, {})[positional[0]] = data
        elif kind == "absent-files":
            names = [line.strip() for _, line in body]
            for m in modes:
                case.absent.setdefault(m, []).extend(names)
        else:
            raise CaseError(f"{where}: unknown section [{kind}]")

    if case.input_repeat and not 1 <= case.input_repeat[0] <= len(input_body):
        raise CaseError(f"{path}: input-repeat names line {case.input_repeat[0]}, "
                        f"[input] has {len(input_body)}")
    case.input = parse_bytes(input_body, path, input_lines=True, repeat=case.input_repeat)
    if case.description is None:
        raise CaseError(f"{path}: [case] needs a description")
    if not case.modes:
        raise CaseError(f"{path}: [case] needs modes")
    for m in case.modes:
        if 1 not in case.close and not case.stdout_to and Case.pick(case.stdout, m) is None:
            raise CaseError(f"{path}: no [stdout] for mode {m}")
    if case.stdout_to and not set(case.modes) <= {"pty", "redirected", "pipe"}:
        raise CaseError(f"{path}: stdout-to needs modes pty, redirected, pipe")
    if case.traceback_images and case.stderr_rest != "traceback":
        raise CaseError(f"{path}: traceback-images needs stderr-rest = traceback")
    if case.signal and not set(case.modes) <= set(TYPED_MODES + ("pipe",)):
        raise CaseError(f"{path}: signal needs input that waits: modes pty, stdout-file, pipe")
    return case


def parse_case_keys(case, body, path):
    for lineno, line in body:
        where = f"{path}:{lineno}"
        if "=" not in line:
            raise CaseError(f"{where}: expected key = value")
        key, value = line.split("=", 1)
        words = key.split()
        if not words:
            raise CaseError(f"{where}: missing key")
        key, key_modes = words[0], [w[1:] for w in words[1:] if w.startswith("@")]
        if len(key_modes) != len(words) - 1 or any(m not in MODES for m in key_modes):
            raise CaseError(f"{where}: bad mode qualifier in {line!r}")
        if key_modes and key != "exit":
            raise CaseError(f"{where}: only exit takes a mode qualifier")
        value = value.strip()
        if key == "description":
            case.description = value
        elif key == "modes":
            case.modes = list(MODES) if value == "all" else value.split()
            for m in case.modes:
                if m not in MODES:
                    raise CaseError(f"{where}: unknown mode {m!r}")
        elif key == "args":
            try:
                case.args = shlex.split(value)
            except ValueError as e:
                raise CaseError(f"{where}: {e}") from None
        elif key == "exit":
            status = parse_exit(value, where)
            for m in key_modes or [None]:
                case.exit[m] = status
        elif key == "signal":
            m = re.fullmatch(r"(SIG[A-Z]+)\s+after\s+(\d+)", value)
            if not m or m.group(1) not in SIGNALS:
                raise CaseError(f"{where}: signal = SIGNAME after N (SIGINT, SIGQUIT, SIGHUP, ...)")
            case.signal = (int(SIGNALS[m.group(1)]), int(m.group(2)))
        elif key == "user":
            if value != "nobody":
                raise CaseError(f"{where}: user can only be nobody")
            case.user = value
        elif key == "close":
            for name in value.split():
                if name not in STD_NAMES:
                    raise CaseError(f"{where}: close takes stdin, stdout, stderr")
                case.close.append(STD_NAMES[name])
        elif key == "input-repeat":
            m = re.fullmatch(r"(\d+)\s+(\d+)", value)
            if not m:
                raise CaseError(f"{where}: input-repeat = LINE TIMES")
            case.input_repeat = (int(m.group(1)), int(m.group(2)))
        elif key == "timeout":
            case.timeout = float(value)
        elif key == "stderr-rest":
            if value != "traceback":
                raise CaseError(f"{where}: stderr-rest can only be traceback")
            case.stderr_rest = value
        elif key == "traceback-images":
            case.traceback_images = value.split()
        elif key == "ignore-signals":
            for name in value.split():
                if name not in CONSOLE_SIGNALS:
                    raise CaseError(f"{where}: ignore-signals takes {', '.join(CONSOLE_SIGNALS)}")
                case.ignore_signals.append(int(SIGNALS[name]))
        elif key == "stdout-to":
            if value not in STDOUT_SINKS:
                raise CaseError(f"{where}: stdout-to is one of {', '.join(STDOUT_SINKS)}")
            case.stdout_to = value
        elif key == "only-listed-files":
            if value not in ("yes", "no"):
                raise CaseError(f"{where}: only-listed-files is yes or no")
            case.only_listed_files = value == "yes"
        else:
            raise CaseError(f"{where}: unknown key {key!r}")


def parse_bytes(body, path, input_lines=False, repeat=None):
    """Byte sections: every line ends with |; the case file's own line breaks
    are not part of the bytes. Input lines get a line feed appended unless
    they end with \\c. repeat = (n, times) sends the n-th line (from 1), line
    feed included, times over."""
    out = bytearray()
    for index, (lineno, line) in enumerate(body, 1):
        where = f"{path}:{lineno}"
        if not line.endswith("|"):
            raise CaseError(f"{where}: a byte line must end with | (was it stripped?)")
        data, no_line_end = decode_text(line[:-1], where, allow_no_line_end=input_lines)
        if input_lines and not no_line_end:
            data += b"\n"
        out += data * (repeat[1] if repeat and repeat[0] == index else 1)
    return bytes(out)


# ---------------------------------------------------------------- running

class RunResult:
    def __init__(self):
        self.stdout = b""
        self.terminal = b""
        self.stderr = b""
        self.status = None      # int exit status, or ("signal", n)
        self.problems = []      # runner-level failures (time-out, ...)


def session_members(leader):
    """The session leader first, then the other processes of its session."""
    members = [leader]
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == leader:
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                text = f.read()
        except OSError:
            continue
        fields = text[text.rfind(b")") + 2:].split()
        if len(fields) > 3 and int(fields[3]) == leader:
            members.append(int(name))
    return members


def child_state(pid):
    """The scheduler state letter of the process's main thread, or None."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read()
    except OSError:
        return None
    return text[text.rfind(b")") + 2:][:1].decode()


# System calls in which a process waits for input, by machine: the read family
# (checked against the descriptor read) and the polling family (taken as is).
READ_CALLS = {"x86_64": {0, 17, 19, 295, 327}, "aarch64": {63, 65, 67, 69, 286}}
POLL_CALLS = {"x86_64": {7, 23, 232, 270, 271, 281}, "aarch64": {22, 72, 73}}


def blocked_reading(pid, input_targets):
    """True when the main thread sleeps in a read of our input (or in a poll),
    False when it is elsewhere, None when the kernel does not tell us."""
    machine = os.uname().machine
    if machine not in READ_CALLS:
        return None
    try:
        with open(f"/proc/{pid}/syscall", "rb") as f:
            fields = f.read().split()
    except OSError:
        return None
    if not fields or fields[0] == b"running" or fields[0] == b"-1":
        return False
    number = int(fields[0])
    if number in POLL_CALLS[machine]:
        return True
    if number not in READ_CALLS[machine] or len(fields) < 2:
        return False
    try:
        target = os.readlink(f"/proc/{pid}/fd/{int(fields[1], 16)}")
    except OSError:
        return None
    return input_targets is None or target in input_targets


def queued_bytes(fd):
    """Bytes written to the child's input that it has not read yet."""
    if fd is None:
        return 0
    buf = bytearray(4)
    try:
        fcntl.ioctl(fd, termios.FIONREAD, buf)
    except OSError:
        return 0
    return int.from_bytes(buf, sys.byteorder)


def configure_terminal(fd):
    """Canonical input with VEOF, no echo, no output processing: the bytes the
    program writes reach the master unchanged and typed bytes reach the program
    unchanged, except the line discipline's VEOF, VINTR and VQUIT."""
    attrs = termios.tcgetattr(fd)
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = attrs
    iflag &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR | termios.IXON | termios.IXOFF
               | termios.ISTRIP | getattr(termios, "IUTF8", 0x4000))
    oflag &= ~termios.OPOST
    lflag |= termios.ICANON | termios.ISIG
    lflag &= ~(termios.ECHO | termios.ECHOE | termios.ECHOK | termios.ECHONL | termios.IEXTEN
               | termios.ECHOCTL | termios.ECHOKE)
    cc = list(cc)
    cc[termios.VEOF] = VEOF_BYTE
    cc[termios.VINTR] = b"\x03"
    cc[termios.VQUIT] = b"\x1c"
    # Ctrl+Z and the editing keys are plain data here; 0 disables a control.
    for name in ("VSUSP", "VERASE", "VKILL", "VWERASE", "VREPRINT", "VLNEXT", "VDISCARD"):
        if hasattr(termios, name):
            cc[getattr(termios, name)] = b"\x00"
    termios.tcsetattr(fd, termios.TCSANOW, [iflag, oflag, cflag, lflag, ispeed, ospeed, cc])


def split_typed_lines(data):
    """The chunks typed one at a time: each up to and including its line feed."""
    chunks = []
    start = 0
    while start < len(data):
        end = data.find(b"\n", start)
        end = len(data) if end < 0 else end + 1
        chunks.append(data[start:end])
        start = end
    return chunks


class Child:
    """One run of the executable in one mode, with its I/O pumped by select."""

    def __init__(self, case, mode, exe, workdir):
        self.case = case
        self.mode = mode
        self.result = RunResult()
        self.readers = {}        # fd -> name of the buffer it fills
        self.buffers = {"stdout": bytearray(), "terminal": bytearray(), "stderr": bytearray()}
        self.stdin_pending = b""
        self.input_complete = False  # pipe mode: every line typed, the pipe may be closed
        self.stdin_write_fd = None
        self.input_probe_fd = None   # where unread typed input can be measured
        self.input_targets = None    # what /proc shows for the child's input descriptor
        self.master = None
        self.slave = None
        self.stdout_file = None
        self.last_activity = time.monotonic()
        self.last_stdout_size = 0
        self.deadline = time.monotonic() + case.timeout
        self.exe = exe
        self.workdir = workdir
        self.proc = None

    # -- set-up
    def start(self):
        case, mode = self.case, self.mode
        closers = []
        stdin = stdout = None
        if mode in ("pty", "stdout-file", "stdin-file"):
            self.master, self.slave = os.openpty()
            configure_terminal(self.slave)
            os.set_blocking(self.master, False)
            self.readers[self.master] = "terminal" if mode == "stdout-file" else "stdout"
        if mode in TYPED_MODES:
            stdin = self.slave
            self.input_probe_fd = self.slave
            # A child whose standard input is closed reads the terminal by its own name.
            self.input_targets = (os.ttyname(self.slave), "/dev/tty")
        elif mode == "pipe":
            r, w = os.pipe()
            stdin, self.stdin_write_fd = r, w
            closers.append(r)
            os.set_blocking(w, False)
            self.input_probe_fd = w
            self.input_targets = (f"pipe:[{os.fstat(r).st_ino}]",)
        else:
            fd, path = tempfile.mkstemp(prefix="omnidir-e2e-in-")
            os.write(fd, case.input)
            os.close(fd)
            stdin = os.open(path, os.O_RDONLY)
            os.unlink(path)
            closers.append(stdin)
        if case.stdout_to == "full":
            stdout = os.open("/dev/full", os.O_WRONLY)
            closers.append(stdout)
        elif case.stdout_to == "closed-pipe":
            r, w = os.pipe()
            os.close(r)
            stdout = w
            closers.append(w)
        elif mode in ("redirected", "stdout-file"):
            fd, path = tempfile.mkstemp(prefix="omnidir-e2e-out-")
            os.unlink(path)
            stdout = fd
            self.stdout_file = fd  # kept: its size shows activity, its bytes are read at the end
        elif mode == "pipe":
            r, w = os.pipe()
            stdout = w
            closers.append(w)
            os.set_blocking(r, False)
            self.readers[r] = "stdout"
        else:
            stdout = self.slave
        err_r, err_w = os.pipe()
        os.set_blocking(err_r, False)
        self.readers[err_r] = "stderr"
        closers.append(err_w)

        terminal_fd = {"pty": 0, "stdout-file": 0, "stdin-file": 1}.get(mode)
        close_fds = list(case.close)
        ignored = list(case.ignore_signals)

        def in_child():
            for name in CONSOLE_SIGNALS:
                signal.signal(SIGNALS[name], signal.SIG_DFL)
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)
            # A new session without a terminal, or with ours as its controlling one.
            if terminal_fd is not None:
                fcntl.ioctl(terminal_fd, termios.TIOCSCTTY, 0)
            for fd in close_fds:
                os.close(fd)

        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.workdir, "LANG": "C"}
        env.update(case.env)
        extra = {}
        if case.user == "nobody" and os.geteuid() == 0:
            extra = {"user": NOBODY_ID, "group": NOBODY_ID, "extra_groups": []}
        self.proc = subprocess.Popen(
            [self.exe] + case.args, stdin=stdin, stdout=stdout, stderr=err_w, cwd=self.workdir,
            env=env, start_new_session=True, preexec_fn=in_child, close_fds=True, **extra)
        for fd in closers:
            os.close(fd)
        self.last_activity = time.monotonic()

    # -- I/O
    def pump(self, timeout):
        """Moves bytes between the child and the buffers for at most timeout seconds."""
        wfds = [self.stdin_write_fd] if self.stdin_pending and self.stdin_write_fd else []
        rfds = list(self.readers)
        if not rfds and not wfds:
            time.sleep(timeout)
            return
        readable, writable, _ = select.select(rfds, wfds, [], timeout)
        for fd in readable:
            try:
                data = os.read(fd, 65536)
            except BlockingIOError:
                continue
            except OSError as e:
                if e.errno != errno.EIO:   # the terminal's last holder closed it
                    raise
                data = b""
            if data:
                self.buffers[self.readers[fd]] += data
                self.last_activity = time.monotonic()
            else:
                del self.readers[fd]
                os.close(fd)
                if fd == self.master:
                    self.master = None
        for fd in writable:
            try:
                n = os.write(fd, self.stdin_pending)
                self.stdin_pending = self.stdin_pending[n:]
            except BlockingIOError:
                pass
            except BrokenPipeError:
                self.stdin_pending = b""
        if self.stdout_file is not None:
            size = os.fstat(self.stdout_file).st_size
            if size != self.last_stdout_size:
                self.last_stdout_size = size
                self.last_activity = time.monotonic()

    def exited(self):
        return self.proc.poll() is not None

    def timed_out(self):
        return time.monotonic() > self.deadline

    def wait_until_reading(self):
        """Pumps until the child waits for input ('waiting') or has exited ('exited');
        'timeout' when neither happens in time."""
        calm = 0
        while True:
            if self.exited():
                return "exited"
            if self.timed_out():
                return "timeout"
            self.pump(POLL_SECONDS)
            quiet = time.monotonic() - self.last_activity >= QUIET_SECONDS
            if quiet and not self.stdin_pending and queued_bytes(self.input_probe_fd) == 0:
                reading = self.session_reads()
            else:
                reading = False
            if reading:
                calm += 1
                if calm >= 2:
                    return "waiting"
            else:
                calm = 0

    def session_reads(self):
        """Whether the child, or a process it started in its session, sleeps
        reading our input; by the child's sleep state when /proc cannot tell."""
        verdicts = [blocked_reading(pid, self.input_targets)
                    for pid in session_members(self.proc.pid)]
        if True in verdicts:
            return True
        if False in verdicts:
            return False
        return child_state(self.proc.pid) == "S"

    def type_bytes(self, data):
        if self.mode in TYPED_MODES:
            os.write(self.master, data)
        else:
            self.stdin_pending += data
        # Our own typing counts as activity: the child gets time to wake up.
        self.last_activity = time.monotonic()

    def close_stdin_pipe(self):
        if self.stdin_write_fd is not None and not self.stdin_pending:
            os.close(self.stdin_write_fd)
            self.stdin_write_fd = None
            self.input_probe_fd = None

    # -- the run
    def run(self):
        case, mode = self.case, self.mode
        self.start()
        outcome = "exited"
        if mode in TYPED_MODES or (mode == "pipe" and case.signal):
            outcome = self.feed_interactively()
        elif mode == "pipe":
            self.stdin_pending = case.input
        while outcome != "timeout" and not self.exited():
            if self.timed_out():
                outcome = "timeout"
                break
            self.pump(POLL_SECONDS)
            if mode == "pipe" and not self.stdin_pending and (not case.signal
                                                               or self.input_complete):
                self.close_stdin_pipe()
        if outcome == "timeout" or not self.exited():
            self.result.problems.append(
                f"  timed out after {case.timeout:g} s; the child was killed")
            self.proc.kill()
        self.proc.wait()
        self.drain()
        rc = self.proc.returncode
        self.result.status = ("signal", -rc) if rc < 0 else rc
        self.result.stdout = bytes(self.buffers["stdout"])
        self.result.terminal = bytes(self.buffers["terminal"])
        self.result.stderr = bytes(self.buffers["stderr"])
        if self.stdout_file is not None:
            os.lseek(self.stdout_file, 0, os.SEEK_SET)
            chunks = []
            while True:
                data = os.read(self.stdout_file, 65536)
                if not data:
                    break
                chunks.append(data)
            self.result.stdout = b"".join(chunks)
            os.close(self.stdout_file)
        return self.result

    def feed_interactively(self):
        """Types the input a line at a time, each once the child waits for it;
        then the signal, or end of input while the child still reads."""
        case = self.case
        chunks = split_typed_lines(case.input)
        signal_after = case.signal[1] if case.signal else None
        for index, chunk in enumerate(chunks):
            if index == signal_after:
                # The signal comes while the child waits for this line; a child that lives on
                # (the signal ignored) gets the rest of the input.
                state = self.wait_until_reading()
                if state != "waiting":
                    return state
                os.kill(self.proc.pid, case.signal[0])
            # A program that ends before reading everything is judged by its bytes.
            state = self.wait_until_reading()
            if state != "waiting":
                return state
            self.type_bytes(chunk)
        if case.signal and signal_after >= len(chunks):
            state = self.wait_until_reading()
            if state != "waiting":
                return state
            os.kill(self.proc.pid, case.signal[0])
            return "exited"
        if self.mode == "pipe":
            self.input_complete = True
            return "exited"
        for _ in range(MAX_EOF_TYPED):
            state = self.wait_until_reading()
            if state != "waiting":
                return state
            # At the start of a line VEOF makes the pending read return 0 bytes.
            self.type_bytes(VEOF_BYTE)
        state = self.wait_until_reading()
        if state == "waiting":
            self.result.problems.append(
                f"  the child still reads after end of input was typed {MAX_EOF_TYPED} times")
            return "timeout"
        return state

    def drain(self):
        """Collects what the child wrote before it ended."""
        end = time.monotonic() + 2.0
        # While we still hold the terminal's slave side its data stays readable.
        while time.monotonic() < end:
            before = sum(len(b) for b in self.buffers.values())
            self.pump(0.05)
            if sum(len(b) for b in self.buffers.values()) == before:
                break
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None
        if self.stdin_write_fd is not None:
            os.close(self.stdin_write_fd)
            self.stdin_write_fd = None
        while self.readers and time.monotonic() < end:
            self.pump(0.05)
        for fd in list(self.readers):
            os.close(fd)
        self.readers.clear()


def prepare_workdir(case):
    workdir = tempfile.mkdtemp(prefix=f"omnidir-e2e-{case.name}-")
    as_nobody = case.user == "nobody" and os.geteuid() == 0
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
    if not (case.user == "nobody" and os.geteuid() == 0):
        return exe, None
    exe_dir = tempfile.mkdtemp(prefix="omnidir-e2e-exe-")
    os.chmod(exe_dir, 0o755)
    copy = os.path.join(exe_dir, os.path.basename(exe))
    shutil.copy2(exe, copy)
    os.chmod(copy, 0o755)
    return copy, exe_dir


def run_case(case, exe, verbose, emulated=False):
    passed = failed = 0
    for mode in case.modes:
        workdir = prepare_workdir(case)
        run_exe, exe_dir = executable_for(case, exe)
        try:
            result = Child(case, mode, run_exe, workdir).run()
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
        p, f = run_case(case, exe, args.verbose, args.emulated)
        passed += p
        failed += f
    print(f"e2e: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
