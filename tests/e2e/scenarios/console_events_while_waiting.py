"""A console event ends the run while it waits on a FIFO that nobody reads: in the open of the
diagnostic log or of FORT0 (no other end yet), or in a write to the log file (its buffer full;
the log file's own read-write open never waits). The event's report and status come within a
second, every unit is closed, and a log file written before keeps its whole records."""

import os
import signal
import subprocess

from scenario import ENV, EXE, check, finish, wait_asleep, wait_exit, workdir

EVENTS = [(signal.SIGINT, b"control-C", 130), (signal.SIGQUIT, b"control-BREAK", 1),
          (signal.SIGHUP, b"window-CLOSE", 2)]
LOG = (b"\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
       b" Supplement to Corvantis by Halbrecht\r\n\r\n"
       b" Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n"
       b" Omni pattern directivity:       5.64\r\n")
SYNTAX = b"forrtl: severe (59): list-directed I/O syntax error, unit 5, file CONIN$\r\r\n"

# name, input, environment (FIFO names the FIFO), log file left, report lines before the event's
SCENARIOS = [
    ("diagnostic log", b"n\nabc\n", {"FOR_DIAGNOSTIC_LOG_FILE": "FIFO"}, None, SYNTAX),
    ("diagnostic log after records", b"y\nlog.txt\n30 90\nabc\n",
     {"FOR_DIAGNOSTIC_LOG_FILE": "FIFO"}, LOG, SYNTAX),
    ("FORT0", b"n\nabc\n", {"FORT0": "FIFO"}, None, b""),
    ("log file", b"y\nFIFO\n" + b"30 90\n" * 2000, {}, None, b""),
]

for name, typed, env, log, before in SCENARIOS:
    for sig, event, want in EVENTS:
        cwd = workdir()
        fifo = os.path.join(cwd, "d.fifo")
        os.mkfifo(fifo)
        typed_here = typed.replace(b"FIFO", fifo.encode())
        env_here = {k: v.replace("FIFO", fifo) for k, v in env.items()}
        env_here["FOR_DISABLE_STACK_TRACE"] = "yes"
        with open(os.path.join(cwd, "in.txt"), "wb") as f:
            f.write(typed_here)
        with open(os.path.join(cwd, "in.txt"), "rb") as stdin, \
                open(os.path.join(cwd, "err.txt"), "wb") as stderr:
            proc = subprocess.Popen([EXE], stdin=stdin, stdout=subprocess.DEVNULL, stderr=stderr,
                                    cwd=cwd, env={**ENV, **env_here}, start_new_session=True)
        label = f"{name}, {event.decode()}"
        check(wait_asleep(proc.pid, settle=0.2), f"{label}: never waited")
        proc.send_signal(sig)
        status = wait_exit(proc, 1.0)
        check(status == want, f"{label}: exit status {status}, want {want}")
        if status is None:
            proc.kill()
            proc.wait()
        with open(os.path.join(cwd, "err.txt"), "rb") as f:
            errors = f.read()
        report = b"forrtl: error (200): program aborting due to " + event + b" event\r\r\n"
        check(errors == before + report, f"{label}: standard error {errors!r}")
        if log is not None:
            with open(os.path.join(cwd, "log.txt"), "rb") as f:
                check(f.read() == log, f"{label}: the log is not complete")

finish()
