"""The child driver of the end-to-end tests, the docs examples and the scenarios: it runs a
program once, its standard handles connected as a mode says (a pseudo-terminal, pipes, regular
files), types its input a line at a time once it waits for it, and collects its bytes and its
exit status. What it runs is a small description (`RunDescription`), not a case file."""

import dataclasses
import errno
import fcntl
import os
import select
import signal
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
# Where standard output can be sent instead of the mode's own: a device that is always full,
# or a pipe whose reader has already gone.
STDOUT_SINKS = ("full", "closed-pipe")

DEFAULT_TIMEOUT = 20.0
# The child counts as waiting for input when it sleeps, has consumed what was
# typed and has written nothing for this long (seen on two polls in a row).
QUIET_SECONDS = 0.03
POLL_SECONDS = 0.01
# How often end of input is typed before a child that keeps reading fails.
MAX_EOF_TYPED = 3
NOBODY_ID = 65534
VEOF_BYTE = b"\x04"
# The console signals start with their default action in the child, whatever the runner
# inherited, unless the run asks for them ignored.
CONSOLE_SIGNALS = (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP)


@dataclasses.dataclass
class RunDescription:
    """One run of a program, apart from its mode."""
    args: list = dataclasses.field(default_factory=list)  # the command line after the program
    env: dict = dataclasses.field(default_factory=dict)   # over PATH, HOME (the working
    #                                                       directory) and LANG=C
    input: bytes = b""
    timeout: float = DEFAULT_TIMEOUT
    signal: tuple = None      # (signal number, lines typed before it)
    close: list = dataclasses.field(default_factory=list)  # standard handles closed at start
    ignore_signals: list = dataclasses.field(default_factory=list)  # console signals ignored
    stdout_to: str = None     # None or one of STDOUT_SINKS
    user: str = None          # "nobody": run as that user where the runner is root


def runs_as_nobody(run):
    return run.user == "nobody" and os.geteuid() == 0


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


def open_terminal():
    """A new pseudo-terminal as every run here has it: (master, slave)."""
    master, slave = os.openpty()
    configure_terminal(slave)
    return master, slave


def session_start(terminal_fd=None, ignored=(), close_fds=()):
    """What the child does before the program starts: the console signals back to their
    default action (those in `ignored` ignored), and in the new session either no terminal or
    the one on descriptor `terminal_fd` as its controlling one; then `close_fds` closed."""
    ignored = list(ignored)
    close_fds = list(close_fds)

    def in_child():
        for sig in CONSOLE_SIGNALS:
            signal.signal(sig, signal.SIG_DFL)
        for sig in ignored:
            signal.signal(sig, signal.SIG_IGN)
        # A new session without a terminal, or with ours as its controlling one.
        if terminal_fd is not None:
            fcntl.ioctl(terminal_fd, termios.TIOCSCTTY, 0)
        for fd in close_fds:
            os.close(fd)

    return in_child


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

    def __init__(self, description, mode, exe, workdir):
        self.description = description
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
        self.deadline = time.monotonic() + description.timeout
        self.exe = exe
        self.workdir = workdir
        self.proc = None

    # -- set-up
    def start(self):
        run, mode = self.description, self.mode
        closers = []
        stdin = stdout = None
        if mode in ("pty", "stdout-file", "stdin-file"):
            self.master, self.slave = open_terminal()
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
            os.write(fd, run.input)
            os.close(fd)
            stdin = os.open(path, os.O_RDONLY)
            os.unlink(path)
            closers.append(stdin)
        if run.stdout_to == "full":
            stdout = os.open("/dev/full", os.O_WRONLY)
            closers.append(stdout)
        elif run.stdout_to == "closed-pipe":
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
        in_child = session_start(terminal_fd, run.ignore_signals, run.close)

        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.workdir, "LANG": "C"}
        env.update(run.env)
        extra = {}
        if runs_as_nobody(run):
            extra = {"user": NOBODY_ID, "group": NOBODY_ID, "extra_groups": []}
        self.proc = subprocess.Popen(
            [self.exe] + run.args, stdin=stdin, stdout=stdout, stderr=err_w, cwd=self.workdir,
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
        run, mode = self.description, self.mode
        self.start()
        outcome = "exited"
        if mode in TYPED_MODES or (mode == "pipe" and run.signal):
            outcome = self.feed_interactively()
        elif mode == "pipe":
            self.stdin_pending = run.input
        while outcome != "timeout" and not self.exited():
            if self.timed_out():
                outcome = "timeout"
                break
            self.pump(POLL_SECONDS)
            if mode == "pipe" and not self.stdin_pending and (not run.signal
                                                               or self.input_complete):
                self.close_stdin_pipe()
        if outcome == "timeout" or not self.exited():
            self.result.problems.append(
                f"  timed out after {run.timeout:g} s; the child was killed")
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
        run = self.description
        chunks = split_typed_lines(run.input)
        signal_after = run.signal[1] if run.signal else None
        for index, chunk in enumerate(chunks):
            if index == signal_after:
                # The signal comes while the child waits for this line; a child that lives on
                # (the signal ignored) gets the rest of the input.
                state = self.wait_until_reading()
                if state != "waiting":
                    return state
                os.kill(self.proc.pid, run.signal[0])
            # A program that ends before reading everything is judged by its bytes.
            state = self.wait_until_reading()
            if state != "waiting":
                return state
            self.type_bytes(chunk)
        if run.signal and signal_after >= len(chunks):
            state = self.wait_until_reading()
            if state != "waiting":
                return state
            os.kill(self.proc.pid, run.signal[0])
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
