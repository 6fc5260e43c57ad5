#!/usr/bin/env bash
# Ctrl+C while the run waits for an answer, with the log's close in the event's exit handling
# failing: strace makes that close fail with EIO. The close adds its system text line and its
# CLOSE error after the event's report, and the run still ends with the event's status, 130, so
# that a script can tell the interrupted run (before, it ended with the close's 0xC000001C). The
# log holds the record written before. Skipped where strace is missing or may not trace.
set -u

exe=${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}
if ! command -v strace > /dev/null || ! strace -o /dev/null true 2> /dev/null; then
    echo "skip event_close_failure: strace cannot trace here"
    exit 77
fi
work=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$work"' EXIT
cd "$work" || exit 2

want_log=$'\r\n Omnidirectional directivity from beamwidth\r\n\r\n Supplement to Corvantis by Halbrecht\r\n\r\n Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n Omni pattern directivity:       5.64\r\n'

printf '%s' "$want_log" > want_log.txt

# One run under strace (its options first): the answers up to the first result go into a FIFO
# held open, and once the log holds the result the run gets SIGINT as it waits for the next.
run() {
    rm -f in log.txt pid trace.*
    mkfifo in
    # A background job starts with SIGINT ignored, which the run would keep: it is put back.
    env -i --default-signal=INT PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 timeout -s KILL 60 strace -ff -o trace "$@" \
        bash -c 'echo $$ > pid; exec "$0"' "$exe" < in > /dev/null 2> err.txt &
    local runner=$!
    exec 3> in
    printf 'y\nlog.txt\n30 90\n' >&3
    local i
    for i in $(seq 1 200); do
        cmp -s want_log.txt log.txt && break
        sleep 0.05
    done
    sleep 0.2
    kill -INT "$(cat pid)" || return
    wait "$runner"
    status=$?
    exec 3>&-
}

# The clean run: the log's descriptor, and how many closes the thread that closes it at the end
# (the event thread) has made up to that one; strace counts each thread's calls on their own.
# Each thread's calls go to a file of its own (-ff), so that no call is split across lines by
# another thread's.
run
fd=$(cat trace.* | sed -n 's/^open.*"log.txt".* = \([0-9][0-9]*\)$/\1/p' | head -1)
nth=$(for t in trace.*; do
    awk -v fd="$fd" '$1 ~ /^close\(/ { n++; if ($1 == "close(" fd ")") last = n }
        END { if (last) print last }' "$t"
done | tail -1)
if [ -z "$fd" ] || [ -z "$nth" ] || [ "$status" != 130 ]; then
    echo "FAIL event_close_failure: the clean run (status $status) did not open and close log.txt"
    exit 1
fi

run -e trace=close -e inject=close:error=EIO:when="$nth"
printf 'forrtl: error (200): program aborting due to control-C event\r\r\nforrtl: Input/output error\r\nforrtl: severe (28): CLOSE error, unit 66, file log.txt\r\r\n' \
    > want_err.txt
failed=0
[ "$status" = 130 ] || { echo "FAIL event_close_failure: exit status $status, expected 130"; failed=1; }
if ! cmp -s want_err.txt err.txt; then
    echo "FAIL event_close_failure: standard error"
    od -c err.txt | head -10
    failed=1
fi
if ! cmp -s want_log.txt log.txt; then
    echo "FAIL event_close_failure: the log"
    od -c log.txt | tail -5
    failed=1
fi
[ "$failed" -eq 0 ] && echo "ok   event_close_failure"
exit "$failed"
