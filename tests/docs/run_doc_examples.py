#!/usr/bin/env python3
"""Runs every example of the README and the man page and checks that it gives what the text
shows: the screen a terminal would show, line by line.

Usage: run_doc_examples.py --exe PATH [--exe PATH...] [--only PROGRAM | --leave-out PROGRAM...]
                           FILE...                     the examples (session, shell)
       run_doc_examples.py --commands FILE...          the install and build commands

An example is the code block after a marker line: `<!-- example: KIND -->` in Markdown (a
fenced block), `.\\" example: KIND` in roff (an .EX/.EE block, its escapes undone). Kinds:

  session   a terminal transcript. Each `$ COMMAND` line is run by bash on a pseudo-terminal;
            whenever the program waits for input, the rest of the expected line after what
            the screen shows is typed, so the transcript's own lines drive the input. The
            terminal echoes, as a user's does. What the screen shows at the end must be the
            lines after the command.
  shell     `$ COMMAND` lines run by bash without a terminal (standard input /dev/null);
            what they write to standard output and standard error must be the lines after.
  file NAME the block is written to the file NAME in the examples' directory, for the
            examples after it to use (a program's source, say); it runs nothing itself.
  install   the apt-get line; run with --commands only (it needs root).
  build     the build commands, run with --commands only, in the source tree, each with
            "n" and "0 0" as its input: each must end with status 0, and one that starts the
            calculator must show its title and its stop.

The examples of one file run in order in one fresh directory (a session may leave the log
that the next example shows), with the directory of each --exe first on PATH, in the order
given (so that examples can run omnidir and omnidir-table both), and the variables of each
--env NAME=VALUE set (PYTHONPATH for the Python module of a build tree, say). `$?` in a command
is the status of the one before. Screens are compared with trailing blanks cut from every
line. An example that runs PROGRAM (a command naming it as a word: rlwrap, omnidir-table) is
left out with --leave-out PROGRAM, and with --only PROGRAM only such examples run; so ctest can
give an example that needs a tool its own test. Exit status: 0 when every example gave its
text, 1 when one did not, 2 for a file that has no example (none selected) or cannot be read,
77 when a tool that an example needs (rlwrap) is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import child_driver  # noqa: E402  (the pseudo-terminal driver)

SKIPPED = 77
KINDS = ("session", "shell", "file", "install", "build")
MARKDOWN_MARK = re.compile(r"^<!-- example: (\w+)(?: ([\w.-]+))? -->$")
ROFF_MARK = re.compile(r'^\.\\" example: (\w+)(?: ([\w.-]+))?$')
SESSION_TIMEOUT = 30.0
END_GRACE_SECONDS = 10.0
WRAPPED_SETTLE_SECONDS = 0.3
ROFF_ESCAPES = [("\\e", "\\"), ("\\-", "-"), ("\\(aq", "'"), ("\\(ha", "^"), ("\\(dq", '"'),
                ("\\&", ""), ("\\(ti", "~"), ("\\(em", "\u2014"), ("\\(en", "\u2013")]


class Example:
    def __init__(self, path, line, kind, lines, name=None):
        self.path = path
        self.line = line
        self.kind = kind
        self.lines = lines
        self.name = name

    def where(self):
        return f"{self.path}:{self.line}"


def unescape_roff(text):
    # A backslash escape at a time, so that "\e" followed by "-" stays a backslash and a minus.
    out = []
    i = 0
    while i < len(text):
        for escape, plain in ROFF_ESCAPES:
            if text.startswith(escape, i):
                out.append(plain)
                i += len(escape)
                break
        else:
            if text[i] == "\\":
                raise ValueError(f"roff escape {text[i:i + 3]!r} not known to the example reader")
            out.append(text[i])
            i += 1
    return "".join(out)


def read_examples(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    roff = not path.endswith(".md")
    mark = ROFF_MARK if roff else MARKDOWN_MARK
    examples = []
    i = 0
    while i < len(lines):
        m = mark.match(lines[i])
        i += 1
        if not m:
            continue
        kind, name, at = m.group(1), m.group(2), i
        if kind not in KINDS:
            raise ValueError(f"{path}:{at}: unknown example kind {kind!r}")
        if (kind == "file") != (name is not None):
            raise ValueError(f"{path}:{at}: a file example, and only it, names its file")
        opener = (lambda s: s == ".EX") if roff else (lambda s: s.startswith("```"))
        closer = (lambda s: s == ".EE") if roff else (lambda s: s == "```")
        while i < len(lines) and not opener(lines[i]):
            if not roff or not lines[i].startswith("."):
                raise ValueError(f"{path}:{at}: text between the marker and its block")
            i += 1
        if i == len(lines):
            raise ValueError(f"{path}:{at}: no block after the marker")
        i += 1
        body = []
        while i < len(lines) and not closer(lines[i]):
            body.append(unescape_roff(lines[i]) if roff else lines[i])
            i += 1
        if i == len(lines):
            raise ValueError(f"{path}:{at}: the block is not closed")
        i += 1
        examples.append(Example(path, at, kind, body, name))
    return examples


def runs_program(example, program):
    """Whether a command of the example names PROGRAM as a word of its own."""
    if example.kind not in ("session", "shell"):
        return False
    word = re.compile(r"(?<![\w.-])" + re.escape(program) + r"(?![\w.-])")
    return any(word.search(command) for command, _ in commands_of(example))


def select(examples, only, leave_out):
    return [e for e in examples
            if (only is None or runs_program(e, only))
            and not any(runs_program(e, p) for p in leave_out)]


def commands_of(example):
    """[(command, [expected lines])]: a `$ ` line starts a command, a trailing backslash
    continues it on the next line."""
    out = []
    lines = list(example.lines)
    while lines:
        line = lines.pop(0)
        if not line.startswith("$ "):
            raise ValueError(f"{example.where()}: a block must start with a `$ ` command line")
        command = line[2:]
        while command.endswith("\\") and lines:
            # The backslash stays: bash joins the lines as the reader of the text does.
            command = command + "\n" + lines.pop(0)
        expected = []
        while lines and not lines[0].startswith("$ "):
            expected.append(lines.pop(0))
        out.append((command, expected))
    return out


class Screen:
    """What a terminal shows: CR returns to the first column, LF starts a new line (the
    terminal's usual output processing), printable bytes overwrite, a UTF-8 sequence as its one
    character (any other byte above 0x7F as the Latin-1 character of its number); escape
    sequences, BEL and the like show nothing."""

    def __init__(self):
        self.rows = [[]]
        self.row = 0
        self.col = 0

    def feed(self, data):
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                i = skip_escape(data, i)
                continue
            if b == 0x0D:
                self.col = 0
            elif b == 0x0A:
                self.row += 1
                self.col = 0
                while len(self.rows) <= self.row:
                    self.rows.append([])
            elif b == 0x08:
                self.col = max(0, self.col - 1)
            elif b == 0x09:
                self.put_text(" " * (8 - self.col % 8))
            elif b >= 0x80:
                length = 2 if 0xC2 <= b <= 0xDF else 3 if 0xE0 <= b <= 0xEF else \
                    4 if 0xF0 <= b <= 0xF4 else 1
                try:
                    self.put_text(data[i:i + length].decode("utf-8"))
                    i += length
                    continue
                except UnicodeDecodeError:
                    self.put_text(chr(b))
            elif b >= 0x20 and b != 0x7F:
                self.put_text(chr(b))
            i += 1

    def put_text(self, text):
        row = self.rows[self.row]
        for ch in text:
            while len(row) < self.col:
                row.append(" ")
            if self.col < len(row):
                row[self.col] = ch
            else:
                row.append(ch)
            self.col += 1

    def current_line(self):
        return "".join(self.rows[self.row][:self.col])

    def lines(self):
        out = ["".join(r).rstrip(" ") for r in self.rows]
        while out and out[-1] == "":
            out.pop()
        return out


def skip_escape(data, i):
    """The index after the escape sequence at i (CSI, OSC, or ESC and one byte)."""
    if i + 1 >= len(data):
        return i + 1
    kind = data[i + 1]
    if kind == ord("["):
        j = i + 2
        while j < len(data) and not 0x40 <= data[j] <= 0x7E:
            j += 1
        return j + 1
    if kind == ord("]"):
        j = i + 2
        while j < len(data) and data[j] != 0x07 and data[j:j + 2] != b"\x1b\\":
            j += 1
        return j + (1 if j < len(data) and data[j] == 0x07 else 2)
    return i + 2


def shell_command(command, previous_status):
    # `$?` in a command is the status of the command before it.
    return f"(exit {previous_status}); {command}" if "$?" in command else command


class Session(child_driver.Child):
    """One command of a session on the pseudo-terminal, typing the transcript's answers."""

    def __init__(self, command, expected, workdir, env):
        # The terminal as a user has it: echo, CR LF for LF, the usual control characters, and
        # a size (rlwrap refuses a terminal that reports none).
        run = child_driver.RunDescription(args=["-c", f"stty sane rows 24 cols 80; {command}"],
                                          env=env, timeout=SESSION_TIMEOUT)
        super().__init__(run, "pty", "/bin/bash", workdir)
        self.expected = expected
        self.problems = []
        self.transcript_done = False
        self.wrapped = re.match(r"\s*rlwrap\b", command.split(";")[-1]) is not None

    def screen(self):
        s = Screen()
        s.feed(bytes(self.buffers["stdout"]) + bytes(self.buffers["stderr"]))
        return s

    def answer(self):
        """The text to type now, from the expected line under the cursor; None when there is
        none (the transcript has ended, or the screen left it)."""
        s = Screen()
        s.feed(bytes(self.buffers["stdout"]))
        shown = s.current_line()
        if s.row >= len(self.expected):
            self.transcript_done = True
            return None
        want = self.expected[s.row]
        if want.startswith(shown):
            return want[len(shown):]
        if shown.rstrip(" ") == want:
            return ""
        self.problems.append(f"  waiting for input on screen line {s.row + 1}, which shows "
                             f"{shown!r}; the transcript has {want!r}")
        return None

    def wait_for_prompt(self):
        """Like wait_until_reading, and then the screen must stay still for a while. A
        wrapper (rlwrap) polls its terminal all the time, so it looks like waiting before the
        program inside has even printed; its screen settles only once the prompt is out."""
        settle = WRAPPED_SETTLE_SECONDS if self.wrapped else 0.0
        while True:
            state = self.wait_until_reading()
            if state != "waiting" or settle == 0.0:
                return state
            before = len(self.buffers["stdout"])
            until = time.monotonic() + settle
            while time.monotonic() < until and not self.exited():
                self.pump(child_driver.POLL_SECONDS)
            if before > 0 and len(self.buffers["stdout"]) == before:
                return state

    def run_session(self):
        self.start()
        while True:
            state = self.wait_for_prompt()
            if state != "waiting":
                break
            text = self.answer()
            if text is None:
                break
            self.type_bytes(text.encode("latin-1") + b"\n")
        # Past the transcript's end the program has a while to end: a wrapper such as rlwrap
        # waits in its own poll until it sees its child gone, which looks like waiting.
        end = time.monotonic() + (END_GRACE_SECONDS if self.transcript_done else SESSION_TIMEOUT)
        while not self.exited() and not self.timed_out() and time.monotonic() < end:
            self.pump(child_driver.POLL_SECONDS)
        if not self.exited():
            if self.transcript_done:
                self.problems.append("  the program still waits for input after the "
                                     "transcript's last line: killed")
            else:
                self.problems.append(f"  still running after {SESSION_TIMEOUT:g} s: killed")
            self.proc.kill()
        self.proc.wait()
        self.drain()
        return self.proc.returncode


def compare(title, expected, actual):
    if expected == actual:
        return []
    out = [f"  {title}: the text shows {len(expected)} lines, the run {len(actual)}"]
    for n, (e, a) in enumerate(zip(expected + [""] * len(actual), actual + [""] * len(expected))):
        if e != a:
            out.append(f"    line {n + 1}: text {e!r}")
            out.append(f"    line {n + 1}: run  {a!r}")
            break
    return out


def run_examples(examples, exes, verbose, extra_env=()):
    dirs = []
    for exe in exes:
        exe_dir = os.path.dirname(os.path.abspath(exe))
        if exe_dir not in dirs:
            dirs.append(exe_dir)
    path = ":".join(dirs + ["/usr/local/bin", "/usr/bin", "/bin"])
    env = {"PATH": path, "LANG": "C", "TERM": "xterm"}
    for assignment in extra_env:
        name, _, value = assignment.partition("=")
        env[name] = value
    workdir = tempfile.mkdtemp(prefix="omnidir-doc-")
    passed = failed = 0
    status = 0
    skipped = False
    try:
        env["HOME"] = workdir
        for example in examples:
            if example.kind in ("install", "build"):
                continue
            if example.kind == "file":
                with open(os.path.join(workdir, example.name), "w", encoding="utf-8") as f:
                    f.write("\n".join(example.lines) + "\n")
                continue
            for command, expected in commands_of(example):
                if re.match(r"\s*rlwrap\b", command) and not shutil.which("rlwrap"):
                    print(f"skip {example.where()}: $ {command} (rlwrap is not installed: "
                          "apt-get install rlwrap)")
                    skipped = True
                    continue
                full = shell_command(command, status)
                if example.kind == "session":
                    session = Session(full, expected, workdir, env)
                    status = session.run_session()
                    screen = session.screen().lines()
                    problems = session.problems + compare("screen", expected, screen)
                else:
                    done = subprocess.run(["/bin/bash", "-c", full], cwd=workdir, env=env,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, timeout=SESSION_TIMEOUT)
                    status = done.returncode
                    s = Screen()
                    s.feed(done.stdout)
                    screen = s.lines()
                    problems = compare("output", expected, screen)
                if status < 0:
                    status = 128 - status
                if problems:
                    failed += 1
                    print(f"FAIL {example.where()}: $ {command}")
                    for p in problems:
                        print(p)
                    if verbose:
                        print("  the run's screen:")
                        for line in screen:
                            print("    " + line)
                else:
                    passed += 1
                    print(f"ok   {example.where()}: $ {command}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return (1 if failed else SKIPPED if skipped else 0), passed, failed


def run_commands(examples, source_dir):
    """The install and build commands, literally, in the source tree."""
    passed = failed = 0
    for example in examples:
        if example.kind not in ("install", "build"):
            continue
        for command in example.lines:
            if not command.strip():
                continue
            print(f"---- {example.where()}: {command}", flush=True)
            # The output is shown as it comes (a build takes a while) and kept for the checks.
            proc = subprocess.Popen(["/bin/bash", "-c", command], cwd=source_dir,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
            try:
                proc.stdin.write(b"n\n0 0\n")
                proc.stdin.close()
            except BrokenPipeError:
                pass  # a command that reads nothing may be gone already
            output = bytearray()
            for chunk in iter(lambda: proc.stdout.read1(65536), b""):
                output += chunk
                sys.stdout.buffer.write(chunk)
                sys.stdout.flush()
            status = proc.wait()
            problems = []
            if status != 0:
                problems.append(f"  ended with status {status}")
            if re.search(r"omnidir\s*$", command):
                for text in (b"Omnidirectional directivity from beamwidth",
                             b"Stop - Program terminated."):
                    if text not in output:
                        problems.append(f"  the calculator did not show {text.decode()!r}")
            if problems:
                failed += 1
                print(f"FAIL {example.where()}: {command}")
                for p in problems:
                    print(p)
            else:
                passed += 1
                print(f"ok   {example.where()}: {command}")
    return (0 if failed == 0 else 1), passed, failed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--exe", action="append",
                       help="an executable the examples run (omnidir, omnidir-table); repeatable")
    group.add_argument("--commands", action="store_true",
                       help="run the install and build commands in the source tree")
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--only", metavar="PROGRAM",
                       help="run only the examples that run PROGRAM")
    which.add_argument("--leave-out", metavar="PROGRAM", action="append", default=[],
                       help="leave out the examples that run PROGRAM; repeatable")
    parser.add_argument("--env", metavar="NAME=VALUE", action="append", default=[],
                        help="a variable of the examples' environment; repeatable")
    parser.add_argument("--verbose", "-v", action="store_true",
                        help="print the whole screen of a failed example")
    parser.add_argument("files", nargs="+", metavar="FILE")
    args = parser.parse_args(argv)
    per_file = []
    try:
        for path in args.files:
            found = read_examples(path)
            if not args.commands:
                found = select(found, args.only, args.leave_out)
            if not found:
                print(f"error: {path} has no example"
                      + (" that the options select" if args.only or args.leave_out else ""),
                      file=sys.stderr)
                return 2
            per_file.append(found)
    except (OSError, ValueError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    for exe in args.exe or []:
        if not os.path.isfile(exe) or not os.access(exe, os.X_OK):
            print(f"error: {exe} is not an executable file", file=sys.stderr)
            return 2
    source_dir = os.path.normpath(
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    result = passed = failed = 0
    for examples in per_file:
        if args.commands:
            r, p, f = run_commands(examples, source_dir)
        else:
            r, p, f = run_examples(examples, args.exe, args.verbose, args.env)
        passed += p
        failed += f
        result = max(result, r) if r != SKIPPED else (result or SKIPPED)
    print(f"docs: {passed} passed, {failed} failed")
    return 1 if failed else result


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
