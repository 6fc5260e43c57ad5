#!/usr/bin/env bash
# An existing log file whose status query fails, on the built executable: strace makes the
# status call on the log's descriptor that decides its replacement fail with EIO. The run must
# end with the system's text, report 30 for unit 66 and status 30, and leave the old file whole
# (before, it went on with status 0, the new records over the old ones and the old tail after
# them). Skipped where strace is missing or may not trace.
set -u

exe=${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}
if ! command -v strace > /dev/null || ! strace -o /dev/null true 2> /dev/null; then
    echo "skip log_status_failure: strace cannot trace here (apt-get install strace)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

printf 'y\nlog.txt\n30 90\n0 0\n' > input.txt
old_log() { python3 -c 'open("log.txt", "w").write("X" * 3000)'; }
run() { env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 strace -o trace.txt "$@" "$exe" \
    < input.txt > /dev/null 2> err.txt; }

# The clean run's trace: the descriptor the log was opened on, then the status calls on it.
old_log
run -e trace=openat,open,newfstatat,fstat,fstat64,statx
fd=$(sed -n 's/^open.*"log.txt".* = \([0-9][0-9]*\)$/\1/p' trace.txt | head -1)
if [ -z "$fd" ]; then
    echo "FAIL log_status_failure: the clean run did not open log.txt"
    exit 1
fi
# The second status call on it (the first is the open's check for a directory), as its call's
# number among the calls of the same name.
read -r name nth < <(awk -v fd="$fd" '
    /^open.*"log.txt"/ { opened = 1 }
    /^(newfstatat|fstat|fstat64|statx)\(/ {
        call = $0; sub(/\(.*/, "", call); seen[call]++
        if (opened && $0 ~ "^" call "\\(" fd "[,)]" && ++mine == 2) { print call, seen[call]; exit }
    }' trace.txt)
if [ -z "${name:-}" ]; then
    echo "FAIL log_status_failure: no second status call on the log's descriptor"
    exit 1
fi

old_log
run -e trace="$name" -e inject="$name":error=EIO:when="$nth"
status=$?
printf 'forrtl: Input/output error\r\nforrtl: severe (30): open failure, unit 66, file log.txt\r\r\n' \
    > want_err.txt
failed=0
[ "$status" = 30 ] || { echo "FAIL log_status_failure: exit status $status, expected 30"; failed=1; }
cmp -s want_err.txt err.txt || { echo "FAIL log_status_failure: standard error"; od -c err.txt | head -5; failed=1; }
[ "$(cat log.txt)" = "$(printf 'X%.0s' $(seq 3000))" ] ||
    { echo "FAIL log_status_failure: the old log was changed"; failed=1; }
[ "$failed" -eq 0 ] && echo "ok   log_status_failure"
exit "$failed"
