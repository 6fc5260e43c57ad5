#!/usr/bin/env bash
# The log file meets a limit as a user meets it: the shell's file-size limit (ulimit -f, which
# without care kills the run by SIGXFSZ) and a small file system that fills up. Either way the
# run must end with the system's text, report 38 for unit 66 and status 38, and the log must
# hold exactly the records that fitted whole: the clean run's log cut after its last record end
# within the limit. The full file system needs a tmpfs mount and is skipped where mounting is
# not permitted; the size limit always runs.
set -u

exe=${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}
work=$(mktemp -d)
mounted=""
cleanup() {
    [ -n "$mounted" ] && umount "$mounted" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 2

passed=0
failed=0
fail() {
    echo "FAIL $1"
    failed=$((failed + 1))
}

# y, the log's name, then `count` pairs and the terminating 0 0.
pairs() {
    local name=$1 count=$2 i
    printf 'y\n%s\n' "$name"
    for ((i = 0; i < count; i++)); do printf '30 90\n'; done
    printf '0 0\n'
}

# The clean log's bytes up to the last CR LF that ends within `limit` bytes.
whole_records_within() {
    python3 -c '
import sys
log = open(sys.argv[1], "rb").read()
end = log.rfind(b"\r\n", 0, int(sys.argv[2]))
sys.stdout.buffer.write(log[: end + 2] if end >= 0 else b"")' "$1" "$2"
}

# check NAME STATUS TEXT LOG EXPECTED_LOG: the status, standard error (the system's text and the
# report line; the traceback is off) and the log, byte for byte.
check() {
    local name=$1 status=$2 text=$3 log=$4 expected=$5
    printf 'forrtl: %s\r\nforrtl: severe (38): error during write, unit 66, file %s\r\r\n' \
        "$text" "$log" > want_err.txt
    if [ "$status" != 38 ]; then
        fail "$name: exit status $status, expected 38"
    elif ! cmp -s want_err.txt err.txt; then
        fail "$name: standard error"
        od -c err.txt | head -8
    elif ! cmp -s "$expected" "$log"; then
        fail "$name: the log is not the records that fitted"
        echo "  got $(wc -c < "$log") bytes, expected $(wc -c < "$expected"); its end:"
        tail -c 40 "$log" | od -c
    else
        echo "ok   $name"
        passed=$((passed + 1))
    fi
}

clean_log() {
    local name=$1 count=$2
    rm -f "$name"
    pairs "$name" "$count" | env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 "$exe" > /dev/null 2>&1
    mv "$name" clean_log.txt
}

# The size limit: bash counts it in 1024-byte blocks. Standard output goes to a pipe, which the
# limit does not reach.
count=12
clean_log log.txt "$count"
pairs log.txt "$count" > input.txt
whole_records_within clean_log.txt 1024 > expected_log.txt
bash -c 'ulimit -f 1; exec env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 "$0"' "$exe" \
    < input.txt 2> err.txt | cat > out.txt
check ulimit_f "${PIPESTATUS[0]}" "File too large" log.txt expected_log.txt
# Nine pairs fitted (the header and nine echoes and results are 1017 bytes); the tenth echo did
# not. Its prompt, still pending on the console, is written at exit without a line end.
prompt='Enter beamwidth, pointing (Theta) (0 terminates) '
result=' Omni pattern directivity:       5.64\r\n'
{
    printf 'Omnidirectional directivity from beamwidth\r\n'
    printf 'Generate output file?  Enter file  %s%b' "$prompt" "$result"
    for ((i = 1; i < 9; i++)); do printf '%s%b' "$prompt" "$result"; done
    printf '%s' "$prompt"
} > want_out.txt
if [ "$(wc -c < expected_log.txt)" != 1017 ] || ! cmp -s want_out.txt out.txt; then
    fail "ulimit_f: standard output, or the log's size"
    od -c out.txt | tail -4
fi

# A log file of its own on a full 8 KiB file system.
mkdir -p small
if mount -t tmpfs -o size=8k omnidir_test "$work/small" 2> /dev/null; then
    mounted="$work/small"
    count=100
    clean_log log.txt "$count"
    pairs small/log.txt "$count" > input.txt
    env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=1 "$exe" < input.txt > /dev/null 2> err.txt
    status=$?
    size=$(wc -c < small/log.txt)
    if [ "$size" -lt 4096 ]; then
        fail "full_file_system: the log holds only $size bytes of the 8 KiB"
    else
        # The file system fills at a page boundary; the log is what fitted whole before it.
        whole_records_within clean_log.txt 8192 > expected_log.txt
        check full_file_system "$status" "No space left on device" small/log.txt expected_log.txt
    fi
else
    echo "skip full_file_system: mounting a tmpfs is not permitted here"
fi

echo "log_file_limits: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
