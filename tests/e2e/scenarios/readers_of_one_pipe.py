"""Several readers of one standard-input pipe: the run's look at what waits in the pipe goes
stale when another reader takes a line while the run is held up writing (its standard output a
small pipe nobody reads yet). The run must never take more than the line it needs: it takes
the lines after the other reader's, stops at the pair 0 0, and leaves every byte after that
line in the pipe. The lines are of one length, so that each read the stale look asks for ends
on a line end, until the last: the look says a pair line comes next where the stop line and
what follows are."""

import fcntl
import os
import subprocess
import time

from scenario import ENV, EXE, check, finish, workdir

F_SETPIPE_SZ = 1031
F_GETPIPE_SZ = 1032
PAIR = b"30 90      \n"  # 12 bytes, like every line before the stop
PAIRS = 400
TAIL = b"after the stop: for the next reader\nand more\n"
STOP = b"0 0\n"

cwd = workdir()
in_r, in_w = os.pipe()
out_r, out_w = os.pipe()
fcntl.fcntl(out_w, F_SETPIPE_SZ, 4096)
# Everything is in the pipe before the run starts: its first look sees all of it.
os.write(in_w, b"n\n" + PAIR * PAIRS + STOP + TAIL)
os.close(in_w)
proc = subprocess.Popen([os.path.abspath(EXE)], stdin=in_r, stdout=out_w,
                        stderr=subprocess.PIPE, cwd=cwd, env=ENV)
os.close(out_w)
# The first prompt shows that the run has looked at the pipe; then its output fills the small
# pipe and it waits in a write.
seen = b""
while b"Enter beamwidth" not in seen:
    seen += os.read(out_r, 1)
# Full: less room left than one of the run's writes, and nothing added for a while.
size = fcntl.fcntl(out_r, F_GETPIPE_SZ)
last = -1
steady = 0
deadline = time.monotonic() + 20
while time.monotonic() < deadline and steady < 3:
    time.sleep(0.1)
    waiting = int.from_bytes(fcntl.ioctl(out_r, 0x541B, b"\0\0\0\0"), "little")  # FIONREAD
    steady = steady + 1 if waiting == last and waiting > size - 512 else 0
    last = waiting
check(time.monotonic() < deadline, "the run never filled its standard output")
# The other reader: one whole line, a byte at a time, as a shell's read builtin takes it.
taken = b""
while not taken.endswith(b"\n"):
    taken += os.read(in_r, 1)
check(taken == PAIR, f"the other reader took {taken!r}")
while True:
    data = os.read(out_r, 65536)
    if not data:
        break
    seen += data
status = proc.wait()
err = proc.stderr.read()
os.set_blocking(in_r, False)
try:
    rest = os.read(in_r, 65536)
except BlockingIOError:
    rest = b""
check(status == 0, f"exit status {status}: {err!r}")
check(seen.count(b"Omni pattern directivity") == PAIRS - 1,
      f"{seen.count(b'Omni pattern directivity')} results, want {PAIRS - 1}")
check(rest == TAIL, f"left in the pipe: {rest!r}, want {TAIL!r}")
finish()
