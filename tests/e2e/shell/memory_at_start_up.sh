#!/usr/bin/env bash
# Memory running out at start-up, as `ulimit -v` makes it: from the smallest limit at which the
# system can load the program at all, up to one at which the whole session runs, every run ends
# either with the report of insufficient virtual memory and its status 41, or as the clean run
# does. Never by std::terminate (134) or any other way. Near the smallest limit the system's
# loader itself may fail (127, with its own message, or a segmentation fault in its set-up of
# thread-local storage, 139, silent), before the program runs. A sanitizer build
# reserves more address space than any such limit allows: skipped there.
set -u

exe=$(realpath "${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}")
if [ -n "${OMNIDIR_EMULATOR:-}" ]; then
    echo "skip memory_at_start_up: under an emulator, the emulator needs more address space than any such limit allows"
    exit 77
fi
if ldd "$exe" 2> /dev/null | grep -q 'libasan\|libtsan'; then
    echo "skip memory_at_start_up: a sanitizer build"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

printf 'y\nlog.txt\n30 90\n0 0\n' > input.txt
# run LIMIT: one run under the limit (KiB); leaves out.txt, err.txt and the status in $status.
run() {
    rm -f log.txt
    env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 bash -c 'ulimit -v "$1" && exec "$0"' "$exe" "$1" \
        < input.txt > out.txt 2> err.txt
    status=$?
}

run 1000000
if [ "$status" != 0 ]; then
    echo "FAIL memory_at_start_up: the clean run ended with status $status"
    exit 1
fi
cp out.txt clean_out.txt
printf 'forrtl: severe (41): insufficient virtual memory\r\r\n' > report.txt

# The smallest limit the loader gets past, to within 64 KiB.
low=2048
while [ "$low" -lt 262144 ]; do
    run "$low"
    [ "$status" != 127 ] && break
    low=$((low + 64))
done
if [ "$low" -ge 262144 ]; then
    echo "FAIL memory_at_start_up: no limit let the program start"
    exit 1
fi

failed=0
reported=0
clean=0
for ((limit = low - 64; limit <= low + 1024; limit += 4)); do
    run "$limit"
    case $status in
    0)
        if cmp -s clean_out.txt out.txt; then
            clean=$((clean + 1))
        else
            echo "FAIL memory_at_start_up: limit $limit KiB: status 0, but not the clean output"
            failed=1
        fi
        ;;
    41)
        reported=$((reported + 1))
        if ! cmp -s report.txt err.txt; then
            echo "FAIL memory_at_start_up: limit $limit KiB: status 41 without the report alone"
            od -c err.txt | head -3
            failed=1
        fi
        ;;
    127)
        # The loader's three ways: a library it cannot map, its own memory, or the first
        # thread's thread-local storage (with more shared libraries, the C++ library's among
        # them, the limit meets this one too).
        if ! grep -q 'error while loading shared libraries' err.txt &&
            [ "$(cat err.txt)" != "out of memory" ] &&
            [ "$(cat err.txt)" != "cannot allocate TLS data structures for initial thread" ]; then
            echo "FAIL memory_at_start_up: limit $limit KiB: status 127 not from the loader"
            failed=1
        fi
        ;;
    139)
        # The loader may also die setting up thread-local storage it could not allocate, with
        # nothing on standard error, but only below every limit at which the program itself ran.
        if [ "$reported" -gt 0 ] || [ "$clean" -gt 0 ] || [ -s err.txt ]; then
            echo "FAIL memory_at_start_up: limit $limit KiB: a segmentation fault in the program"
            failed=1
        fi
        ;;
    *)
        echo "FAIL memory_at_start_up: limit $limit KiB: status $status"
        head -c 200 err.txt
        failed=1
        ;;
    esac
done
if [ "$reported" -eq 0 ] || [ "$clean" -eq 0 ]; then
    echo "FAIL memory_at_start_up: $reported runs reported, $clean ran clean: the limits missed the start-up"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "ok   memory_at_start_up ($reported reported, $clean clean, from $((low - 64)) KiB)"
exit "$failed"
