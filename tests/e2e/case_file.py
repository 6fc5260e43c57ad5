"""The case-file format of the end-to-end tests (README.md beside this file): the escaped byte
notation, and a case file read into a `Case`."""

import os
import re
import shlex
import signal

from child_driver import DEFAULT_TIMEOUT, MODES, STDOUT_SINKS, TYPED_MODES, RunDescription

SIGNALS = {"SIGINT": signal.SIGINT, "SIGQUIT": signal.SIGQUIT, "SIGHUP": signal.SIGHUP,
           "SIGTERM": signal.SIGTERM, "SIGKILL": signal.SIGKILL, "SIGABRT": signal.SIGABRT,
           "SIGSEGV": signal.SIGSEGV, "SIGBUS": signal.SIGBUS, "SIGILL": signal.SIGILL,
           "SIGFPE": signal.SIGFPE, "SIGTRAP": signal.SIGTRAP}
# The console signals a case may ask to start ignored.
CONSOLE_SIGNALS = ("SIGINT", "SIGQUIT", "SIGHUP")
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


def run_description(case):
    """What the child driver runs for the case."""
    return RunDescription(args=case.args, env=case.env, input=case.input, timeout=case.timeout,
                          signal=case.signal, close=case.close,
                          ignore_signals=case.ignore_signals, stdout_to=case.stdout_to,
                          user=case.user)
