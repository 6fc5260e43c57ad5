#!/usr/bin/env bash
# The descriptor limit with standard input a pipe, as `ulimit -n` makes it: peeking at the pipe
# holds two descriptors of its own, and at a limit of 5 the log file's open meets the limit. The
# run gives the peek's pipe up, opens the log and goes on reading a byte at a time: the console,
# the log and the status are the clean run's, and a command reading the same pipe after it finds
# exactly the lines it did not take. At 6 there is room for both. A sanitizer build needs
# descriptors of its own at exit: skipped there.
set -u

exe=$(realpath "${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}")
if [ -n "${OMNIDIR_EMULATOR:-}" ]; then
    echo "skip descriptor_limit: under an emulator, the emulator holds descriptors of its own under the limit"
    exit 77
fi
if ldd "$exe" 2> /dev/null | grep -q 'libasan\|libtsan'; then
    echo "skip descriptor_limit: a sanitizer build"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

session='y\nlog.txt\n30 90\n60 60\n0 0\nafter the stop\nand one more\n'
# run LIMIT: the session through a pipe, the program and then cat reading it, under the limit.
# Descriptors inherited beyond the standard three (a test driver's) are closed first.
run() {
    rm -f log.txt
    printf "$session" |
        bash -c 'for fd in /proc/$$/fd/*; do n=${fd##*/}; [ "$n" -gt 2 ] && eval "exec $n>&-"; done 2> /dev/null
            ulimit -n "$1" && { env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 "$0" > out.txt 2> err.txt; echo $? > status.txt; cat > rest.txt; }' \
            "$exe" "$1"
}

run 1024
cp out.txt clean_out.txt
cp log.txt clean_log.txt
printf 'after the stop\nand one more\n' > want_rest.txt

failed=0
for limit in 5 6; do
    run "$limit"
    if [ "$(cat status.txt)" != 0 ]; then
        echo "FAIL descriptor_limit: ulimit -n $limit: status $(cat status.txt)"
        head -c 200 err.txt
        failed=1
    fi
    for f in out log; do
        if ! cmp -s "clean_$f.txt" "$f.txt" 2> /dev/null; then
            echo "FAIL descriptor_limit: ulimit -n $limit: $f.txt differs from the clean run's"
            failed=1
        fi
    done
    if [ -s err.txt ]; then
        echo "FAIL descriptor_limit: ulimit -n $limit: a report"
        failed=1
    fi
    if ! cmp -s want_rest.txt rest.txt; then
        echo "FAIL descriptor_limit: ulimit -n $limit: the lines after the stop: $(od -c rest.txt | head -3)"
        failed=1
    fi
done

[ "$failed" -eq 0 ] && echo "ok   descriptor_limit"
exit "$failed"
