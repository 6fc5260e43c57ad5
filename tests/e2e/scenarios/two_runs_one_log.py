"""Two runs naming one log file: the second to open it, while the first still has it, ends at
the open with the open-failure report and the system's text, and changes nothing in the file;
the first run's log stays whole. So does a second run whose FORT6 names the held file for its
console output, one whose FORT0 names it for its report and one whose diagnostic log it is (the
report stays on standard error); a script's flock(2) on the held file is refused. Another
program's lockf or flock lock on the file refuses the log as another run's would. Runs
started at once leave the log of exactly one of them. A run's own second connection to its log
file (FORT6 naming it) goes on working."""

import fcntl
import os
import subprocess

from scenario import ENV, EXE, check, finish, wait_asleep, wait_exit, workdir

HEAD = (b"\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
        b" Supplement to Corvantis by Halbrecht\r\n\r\n")


def pair(beamwidth, result):
    return (b" Omnidirectional beamwidth:    %s Pointing (Theta):   90.00\r\n"
            b" Omni pattern directivity:    %s\r\n" % (beamwidth, result))


LOG_A = HEAD + pair(b"30.00", b"   5.64")
LOG_B = HEAD + pair(b"10.00", b"  10.16")
REFUSED = (b"forrtl: Resource temporarily unavailable\r\n"
           b"forrtl: severe (30): open failure, unit 66, file log.txt\r\r\n")
REFUSED_6 = (b"forrtl: Resource temporarily unavailable\r\n"
             b"forrtl: severe (30): open failure, unit 6, file log.txt\r\r\n")
END_OF_INPUT = b"forrtl: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n"
QUIET = {"FOR_DISABLE_STACK_TRACE": "yes"}


def start(cwd, stdin, env=None):
    return subprocess.Popen([EXE], stdin=stdin, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, cwd=cwd, env={**ENV, **QUIET, **(env or {})})


def log_of(cwd):
    with open(os.path.join(cwd, "log.txt"), "rb") as f:
        return f.read()


# The first run holds the log while it waits for its next pair.
cwd = workdir()
first = start(cwd, subprocess.PIPE)
first.stdin.write(b"y\nlog.txt\n30 90\n")
first.stdin.flush()
check(wait_asleep(first.pid), "the first run never waited")
second = subprocess.run([EXE], input=b"y\nlog.txt\n10 90\n0 0\n", capture_output=True, cwd=cwd,
                        env={**ENV, **QUIET}, timeout=10)
check(second.returncode == 30, f"second run: exit status {second.returncode}, want 30")
check(second.stderr == REFUSED, f"second run: standard error {second.stderr!r}")
check(log_of(cwd) == LOG_A, "the second run changed the first run's log")
# Unit 6 sent to the held file: refused at its first prompt, nothing written.
fort6 = subprocess.run([EXE], input=b"n\n45 45\n0 0\n", capture_output=True, cwd=cwd,
                       env={**ENV, **QUIET, "FORT6": "log.txt"}, timeout=10)
check(fort6.returncode == 30, f"FORT6 run: exit status {fort6.returncode}, want 30")
check(fort6.stderr == REFUSED_6, f"FORT6 run: standard error {fort6.stderr!r}")
check(log_of(cwd) == LOG_A, "the FORT6 run changed the first run's log")
# The report sent to the held file: it stays on standard error.
fort0 = subprocess.run([EXE], input=b"n\n45 45\n", capture_output=True, cwd=cwd,
                       env={**ENV, **QUIET, "FORT0": "log.txt"}, timeout=10)
check(fort0.returncode == 24, f"FORT0 run: exit status {fort0.returncode}, want 24")
check(fort0.stderr == END_OF_INPUT, f"FORT0 run: standard error {fort0.stderr!r}")
check(log_of(cwd) == LOG_A, "the FORT0 run changed the first run's log")
# The diagnostic log named as the held file: the report stays on standard error alone.
diag = subprocess.run([EXE], input=b"n\n45 45\n", capture_output=True, cwd=cwd,
                      env={**ENV, **QUIET, "FOR_DIAGNOSTIC_LOG_FILE": "log.txt"}, timeout=10)
check(diag.returncode == 24, f"diagnostic log run: exit status {diag.returncode}, want 24")
check(diag.stderr == END_OF_INPUT, f"diagnostic log run: standard error {diag.stderr!r}")
check(log_of(cwd) == LOG_A, "the diagnostic log run changed the first run's log")
# A script's flock(2) on the held file is refused, as another run's lock would be.
with open(os.path.join(cwd, "log.txt"), "rb") as other:
    try:
        fcntl.flock(other, fcntl.LOCK_EX | fcntl.LOCK_NB)
        check(False, "flock(2) was had on the log a run holds")
    except BlockingIOError:
        pass
first.stdin.write(b"0 0\n")
first.stdin.close()
check(wait_exit(first, 5) == 0, "first run: exit status not 0")
check(first.stderr.read() == b"", "first run: a report")
check(log_of(cwd) == LOG_A, "the first run's log is not whole")

# Another program's lockf lock on the whole file is seen, as another run's lock is.
cwd = workdir()
with open(os.path.join(cwd, "log.txt"), "wb") as held:
    held.write(b"kept\r\n")
    held.flush()
    fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    locked = subprocess.run([EXE], input=b"y\nlog.txt\n30 90\n0 0\n", capture_output=True,
                            cwd=cwd, env={**ENV, **QUIET}, timeout=10)
    check(locked.returncode == 30, f"under lockf: exit status {locked.returncode}, want 30")
    check(locked.stderr == REFUSED, f"under lockf: standard error {locked.stderr!r}")
    check(log_of(cwd) == b"kept\r\n", "under lockf: the file changed")

# A script's flock(2) lock on the whole file is seen too, as the lock of flock(1) is.
cwd = workdir()
with open(os.path.join(cwd, "log.txt"), "wb") as held:
    held.write(b"kept\r\n")
    held.flush()
    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    locked = subprocess.run([EXE], input=b"y\nlog.txt\n30 90\n0 0\n", capture_output=True,
                            cwd=cwd, env={**ENV, **QUIET}, timeout=10)
    check(locked.returncode == 30, f"under flock: exit status {locked.returncode}, want 30")
    check(locked.stderr == REFUSED, f"under flock: standard error {locked.stderr!r}")
    check(log_of(cwd) == b"kept\r\n", "under flock: the file changed")
    diag = subprocess.run([EXE], input=b"n\n45 45\n", capture_output=True, cwd=cwd,
                          env={**ENV, **QUIET, "FOR_DIAGNOSTIC_LOG_FILE": "log.txt"}, timeout=10)
    check(diag.returncode == 24 and diag.stderr == END_OF_INPUT,
          f"under flock, the diagnostic log: status {diag.returncode}, {diag.stderr!r}")
    check(log_of(cwd) == b"kept\r\n", "under flock: the diagnostic log changed the file")

# Started at once: whichever opens second either finds the file free again or is refused.
for attempt in range(10):
    cwd = workdir()
    runs = [start(cwd, subprocess.PIPE) for _ in range(2)]
    for run, typed in zip(runs, (b"y\nlog.txt\n30 90\n0 0\n", b"y\nlog.txt\n10 90\n0 0\n")):
        run.stdin.write(typed)
        run.stdin.close()
    statuses = [wait_exit(run, 10) for run in runs]
    errors = [run.stderr.read() for run in runs]
    label = f"at once, try {attempt + 1}"
    check(sorted(statuses) in ([0, 0], [0, 30]), f"{label}: exit statuses {statuses}")
    for status, error in zip(statuses, errors):
        check(error == (REFUSED if status == 30 else b""), f"{label}: standard error {error!r}")
    log = log_of(cwd)
    check(log in (LOG_A, LOG_B), f"{label}: the log matches neither run")
    if 30 in statuses:
        check(log == (LOG_A, LOG_B)[statuses.index(0)], f"{label}: the log is not the winner's")

# FORT6 naming the run's own log file: both connections write, nothing is refused.
cwd = workdir()
own = subprocess.run([EXE], input=b"y\nlog.txt\n30 90\n0 0\n", capture_output=True, cwd=cwd,
                     env={**ENV, **QUIET, "FORT6": "log.txt"}, timeout=10)
check(own.returncode == 0 and own.stderr == b"",
      f"FORT6 and the log on one file: status {own.returncode}, {own.stderr!r}")

finish()
