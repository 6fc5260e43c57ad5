#!/usr/bin/env bash
# Memory running out as a user meets it: under `ulimit -v` a line longer than the memory left
# makes the input buffer's growth fail. That one failure has a report of its own, 22, input
# record too long (any other allocation that fails gives 41, insufficient virtual memory); the
# run ends with it and its status, through the exit handling, with the log holding every record
# written before. A sanitizer build reserves more address space than any such limit allows: skipped there.
set -u

exe=${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}
if ldd "$exe" 2> /dev/null | grep -q 'libasan\|libtsan'; then
    echo "skip memory_limit: a sanitizer build"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# 40 MB of address space; a 48 MB line.
python3 -c '
import sys
sys.stdout.write("y\nlog.txt\n30 90\n" + " " * (48 << 20) + "60 60\n0 0\n")' > input.txt
if [ -n "${OMNIDIR_EMULATOR:-}" ]; then
    # Under qemu-user the emulator's own translation buffer takes more than the limit: the
    # program's address space is bounded by the emulator instead, with room for the guest's
    # stack, which the emulator maps whole at the start.
    env -i PATH="$PATH" QEMU_RESERVED_VA=60000000 FOR_DISABLE_STACK_TRACE=1 "$exe" \
        < input.txt > /dev/null 2> err.txt
else
    bash -c 'ulimit -v 40000; exec env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 "$0"' "$exe" \
        < input.txt > /dev/null 2> err.txt
fi
status=$?

printf 'forrtl: severe (22): input record too long, unit 5, file CONIN$\r\r\n' > want_err.txt
printf '\r\n Omnidirectional directivity from beamwidth\r\n\r\n Supplement to Corvantis by Halbrecht\r\n\r\n Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n Omni pattern directivity:       5.64\r\n' > want_log.txt
failed=0
if [ "$status" != 22 ]; then
    echo "FAIL memory_limit: exit status $status, expected 22"
    failed=1
fi
if ! cmp -s want_err.txt err.txt; then
    echo "FAIL memory_limit: standard error"
    od -c err.txt | head -5
    failed=1
fi
if ! cmp -s want_log.txt log.txt; then
    echo "FAIL memory_limit: the log"
    od -c log.txt | tail -5
    failed=1
fi
[ "$failed" -eq 0 ] && echo "ok   memory_limit"
exit "$failed"
