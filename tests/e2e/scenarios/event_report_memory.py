"""A console event whose report, or the exit handling after it, meets a failed allocation: the
run still ends as the event does, with its report and its status (130 after Ctrl+C, 1 after
Ctrl+Break, 2 after a hang-up), never with the report of insufficient virtual memory; the log
file keeps every record written before. The failure is made by a test-only library preloaded
into the program (OMNIDIR_FAIL_ALLOCATION_PRELOAD) that fails the k-th allocation of a thread
other than the first, that is, of the console event thread; each k in turn, up to past the
last allocation that thread makes."""

import os
import signal
import subprocess
import sys

from scenario import ENV, EXE, check, finish, wait_asleep, wait_exit, workdir

if os.environ.get("OMNIDIR_EMULATOR"):
    print("skip event_report_memory: under an emulator, a preloaded library goes to the emulator")
    sys.exit(77)
PRELOAD = os.environ.get("OMNIDIR_FAIL_ALLOCATION_PRELOAD")
if not PRELOAD:
    print("skip event_report_memory: OMNIDIR_FAIL_ALLOCATION_PRELOAD names no library")
    sys.exit(77)
if b"libasan" in subprocess.run(["ldd", EXE], capture_output=True).stdout:
    print("skip event_report_memory: a sanitizer build")
    sys.exit(77)

EVENTS = [(signal.SIGINT, b"control-C", 130), (signal.SIGQUIT, b"control-BREAK", 1),
          (signal.SIGHUP, b"window-CLOSE", 2)]
LOG = (b"\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
       b" Supplement to Corvantis by Halbrecht\r\n\r\n"
       b" Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n"
       b" Omni pattern directivity:       5.64\r\n")
FAILING = range(1, 13)

for sig, event, want in EVENTS:
    for k in FAILING:
        cwd = workdir()
        read_end, write_end = os.pipe()
        with open(os.path.join(cwd, "err.txt"), "wb") as stderr:
            env = {**ENV, "LD_PRELOAD": PRELOAD, "OMNIDIR_FAIL_THREAD_ALLOCATION": str(k)}
            proc = subprocess.Popen([os.path.abspath(EXE)], stdin=read_end, stdout=subprocess.DEVNULL,
                                    stderr=stderr, cwd=cwd, env=env, start_new_session=True)
        os.close(read_end)
        # The pair is answered; the run waits for the next one, the pipe still open.
        os.write(write_end, b"y\nlog.txt\n30 90\n")
        label = f"{event.decode()}, allocation {k} of the event thread failing"
        check(wait_asleep(proc.pid, settle=0.2), f"{label}: never waited")
        proc.send_signal(sig)
        status = wait_exit(proc, 2.0)
        os.close(write_end)
        check(status == want, f"{label}: exit status {status}, want {want}")
        if status is None:
            proc.kill()
            proc.wait()
        with open(os.path.join(cwd, "err.txt"), "rb") as f:
            errors = f.read()
        report = b"forrtl: error (200): program aborting due to " + event + b" event\r\r\n"
        check(errors == report, f"{label}: standard error {errors!r}")
        with open(os.path.join(cwd, "log.txt"), "rb") as f:
            check(f.read() == LOG, f"{label}: the log is not complete")

finish()
