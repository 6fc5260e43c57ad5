"""Whole-process scenarios that a case file cannot state: a terminal that goes away, a FIFO
that never gets its other end, two runs at once. Each scenario script imports this module, runs
the executable named by OMNIDIR_EXE in a fresh working directory and exits 0 when every check
passed, 1 otherwise (each failure printed)."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import child_driver  # noqa: E402  (the pseudo-terminal set-up)

EXE = os.environ.get("OMNIDIR_EXE") or sys.exit("OMNIDIR_EXE must name the omnidir executable")
ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL " + what)
    return condition


def finish():
    print(f"{'FAILED' if failures else 'ok'}: {len(failures)} failure(s)")
    sys.exit(1 if failures else 0)


def workdir():
    return tempfile.mkdtemp(prefix="omnidir-scenario-")


def state_of(pid):
    """The process's scheduler state letter from /proc (S sleeping, R running, Z ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "Z"


def wchan_of(pid):
    try:
        with open(f"/proc/{pid}/wchan") as f:
            return f.read()
    except OSError:
        return ""


def wait_asleep(pid, seconds=5.0, settle=0.1):
    """Waits until the process has slept for `settle` seconds on end; False if it never did."""
    deadline = time.monotonic() + seconds
    since = None
    while time.monotonic() < deadline:
        if state_of(pid) == "S":
            since = since or time.monotonic()
            if time.monotonic() - since >= settle:
                return True
        else:
            since = None
        time.sleep(0.01)
    return False


def drain(fd, into):
    """Reads what is there without waiting; False once the other end has closed."""
    while True:
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            return True
        except OSError:
            return False
        if not data:
            return False
        into += data


def wait_exit(proc, seconds):
    """The exit status (a negative signal number for a signal), or None after `seconds`."""
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def start_on_terminal(args=(), env=None, cwd=None):
    """Starts the executable as a session leader on a new pseudo-terminal set up as the
    end-to-end runs have it, standard error a pipe. Returns (proc, master, stderr_read)."""
    master, slave = child_driver.open_terminal()
    err_r, err_w = os.pipe()
    in_child = child_driver.session_start(terminal_fd=0)

    proc = subprocess.Popen([EXE, *args], stdin=slave, stdout=slave, stderr=err_w, cwd=cwd,
                            env={**ENV, **(env or {})}, start_new_session=True,
                            preexec_fn=in_child)
    os.close(slave)
    os.close(err_w)
    os.set_blocking(master, False)
    os.set_blocking(err_r, False)
    return proc, master, err_r
