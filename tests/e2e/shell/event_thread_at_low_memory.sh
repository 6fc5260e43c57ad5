#!/usr/bin/env bash
# Memory short at start-up, as `ulimit -v` makes it, where the console event thread's stack may
# not be had: a run either ends at start-up with the report of insufficient virtual memory and
# its status 41, or takes Ctrl+C as it always does (the report of the control-C event, status
# 130) once it has started its dialog. Never does it run on with nobody to take the event: then
# SIGINT would end it with no report and no exit handling. Near the smallest limit the system's
# loader itself may fail (127, or 139 in its set-up of thread-local storage) before the program
# runs. A sanitizer build reserves more address space than any such limit allows: skipped there.
set -u

exe=$(realpath "${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}")
if [ -n "${OMNIDIR_EMULATOR:-}" ]; then
    echo "skip event_thread_at_low_memory: under an emulator, the emulator needs more address space than any such limit allows"
    exit 77
fi
if ldd "$exe" 2> /dev/null | grep -q 'libasan\|libtsan'; then
    echo "skip event_thread_at_low_memory: a sanitizer build"
    exit 77
fi
work=$(mktemp -d)
cd "$work" || exit 2
child=
trap '[ -n "$child" ] && kill -KILL "$child" 2> /dev/null; rm -rf "$work"' EXIT

printf -v memory_report 'forrtl: severe (41): insufficient virtual memory\r\r\n'
printf -v event_report 'forrtl: error (200): program aborting due to control-C event\r\r\n'

# run LIMIT: one run under the limit (KiB), its input a pipe that stays open; once the title is
# out (the start-up is over) or the run has ended, SIGINT; leaves the status in $status ("hang"
# when the run outlived it by 5 s). Subtle: a job started with & from a script begins with
# SIGINT ignored, which the run would keep: env gives it back its default action.
run() {
    rm -f out.txt err.txt in.fifo
    mkfifo in.fifo
    env -i --default-signal=INT PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 bash -c 'ulimit -v "$1" && exec "$0"' "$exe" "$1" \
        < in.fifo > out.txt 2> err.txt &
    child=$!
    exec 3> in.fifo
    local i
    for ((i = 0; i < 400; i++)); do
        [ -s out.txt ] && break
        kill -0 "$child" 2> /dev/null || break
        sleep 0.01
    done
    kill -INT "$child" 2> /dev/null
    for ((i = 0; i < 500; i++)); do
        kill -0 "$child" 2> /dev/null || break
        sleep 0.01
    done
    if kill -0 "$child" 2> /dev/null; then
        kill -KILL "$child"
        wait "$child"
        status=hang
    else
        wait "$child"
        status=$?
    fi
    child=
    exec 3>&-
}

# The smallest limit the loader gets past, to within 64 KiB.
low=2048
while [ "$low" -lt 262144 ]; do
    run "$low"
    [ "$status" != 127 ] && break
    low=$((low + 64))
done
if [ "$low" -ge 262144 ]; then
    echo "FAIL event_thread_at_low_memory: no limit let the program start"
    exit 1
fi

failed=0
reported=0
taken=0
for ((limit = low; limit <= low + 1536; limit += 16)); do
    run "$limit"
    if [ "$status" = 41 ] && [ "$(cat err.txt; echo .)" = "$memory_report." ]; then
        reported=$((reported + 1))
    elif [ "$status" = 130 ] && [ "$(cat err.txt; echo .)" = "$event_report." ]; then
        taken=$((taken + 1))
    elif [ "$status" = 127 ] || { [ "$status" = 139 ] && [ ! -s err.txt ] && [ "$taken" = 0 ]; }; then
        : # the loader, before the program ran
    else
        echo "FAIL event_thread_at_low_memory: limit $limit KiB: status $status, standard error:"
        od -c err.txt | head -3
        failed=1
    fi
done
if [ "$taken" -eq 0 ]; then
    echo "FAIL event_thread_at_low_memory: no run took the event: the limits missed the start-up"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "ok   event_thread_at_low_memory ($reported reported, $taken took the event, from $low KiB)"
exit "$failed"
