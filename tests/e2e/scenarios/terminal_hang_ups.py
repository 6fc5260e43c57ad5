"""Closing the terminal ends the run as the hang-up: report 200 (window-CLOSE) and status 2,
never a read or write error, however the read and the hang-up's signal race. Twenty runs, the
terminal closed at each of the three prompts in turn; a run that logs keeps its whole log."""

import os

from scenario import check, drain, finish, start_on_terminal, wait_asleep, wait_exit, workdir

REPORT = b"forrtl: error (200): program aborting due to window-CLOSE event\r\r\n"
LOG_HEAD = (b"\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
            b" Supplement to Corvantis by Halbrecht\r\n\r\n")
PAIR = b" Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n" \
       b" Omni pattern directivity:       5.64\r\n"

# What is typed before the terminal closes, and the log the run must leave.
SCRIPTS = [
    ([], None),
    ([b"y\n"], None),
    ([b"y\n", b"log.txt\n"], LOG_HEAD),
    ([b"y\n", b"log.txt\n", b"30 90\n"], LOG_HEAD + PAIR),
    ([b"n\n", b"30 90\n"], None),
]

for run in range(20):
    typed, log = SCRIPTS[run % len(SCRIPTS)]
    cwd = workdir()
    proc, master, err = start_on_terminal(env={"FOR_DISABLE_STACK_TRACE": "yes"}, cwd=cwd)
    seen, errors = bytearray(), bytearray()
    for line in typed:
        wait_asleep(proc.pid)
        drain(master, seen)
        os.write(master, line)
    wait_asleep(proc.pid)
    drain(master, seen)
    os.close(master)  # the window closes
    status = wait_exit(proc, 5)
    while drain(err, errors):
        pass
    name = f"run {run + 1} after {len(typed)} line(s)"
    check(status == 2, f"{name}: exit status {status}, want 2")
    check(bytes(errors) == REPORT, f"{name}: standard error {bytes(errors)!r}")
    if log is not None:
        with open(os.path.join(cwd, "log.txt"), "rb") as f:
            check(f.read() == log, f"{name}: the log is not complete")
    if status is None:
        proc.kill()
        proc.wait()

finish()
