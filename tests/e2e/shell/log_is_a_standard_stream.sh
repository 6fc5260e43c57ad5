#!/usr/bin/env bash
# A log (or unit 6 sent by FORT6) that would write the disk file standard output or standard
# error already writes (by its name, another link, /dev/stdout or /dev/stderr; with > or >>)
# would cut what the stream has written and the stream would write over its records: the run
# ends at the open with the open-failure report, and the file holds the stream's own bytes alone,
# after what it held before with >>. A pipe or /dev/null behind the stream is no such file: the
# log is written there as always.
set -u

exe=$(realpath "${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

passed=0
failed=0
fail() {
    echo "FAIL $1"
    failed=$((failed + 1))
}

# What standard output receives before the refused open: the title, and at the end the prompts
# still pending (standard input is not a terminal).
shown=$'Omnidirectional directivity from beamwidth\r\nGenerate output file?  Enter file '
report() {
    printf -v want_err 'forrtl: Device or resource busy\r\nforrtl: severe (30): open failure, unit %s, file %s\r\r\n' "$1" "$2"
}

# check NAME STATUS FILE WANT: the run's status and the whole of FILE.
check() {
    local name=$1 status=$2 file=$3 want=$4
    if [ "$status" != 30 ]; then
        fail "$name: status $status, want 30"
    elif [ "$(cat "$file"; echo .)" != "$want." ]; then
        fail "$name: $file holds $(od -c "$file" | head -4)"
    else
        passed=$((passed + 1))
    fi
}

run() { env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=yes "$@"; }

# Standard output's file by name, with >.
rm -f ./*.txt
printf 'y\ns.txt\n30 90\n60 60\n0 0\n' | run "$exe" > s.txt 2> err.txt
status=$?
report 66 s.txt
check "the log named as > s.txt" "$status" s.txt "$shown"
[ "$(cat err.txt; echo .)" = "$want_err." ] || fail "the log named as > s.txt: report $(od -c err.txt | head -3)"

# By another link to it.
rm -f ./*.txt
: > s.txt
ln s.txt link.txt
printf 'y\nlink.txt\n30 90\n0 0\n' | run "$exe" >> s.txt 2> err.txt
check "the log by another link" "$?" s.txt "$shown"

# /dev/stdout with >>: what the file held stays in front.
rm -f ./*.txt
echo KEEP > a.txt
printf 'y\n/dev/stdout\n30 90\n0 0\n' | run "$exe" >> a.txt 2> err.txt
status=$?
check "/dev/stdout with >>" "$status" a.txt "KEEP
$shown"
report 66 /dev/stdout
[ "$(cat err.txt; echo .)" = "$want_err." ] || fail "/dev/stdout with >>: report $(od -c err.txt | head -3)"

# Standard error's file: it receives the report, and nothing else.
rm -f ./*.txt
printf 'y\ne.txt\n30 90\n0 0\n' | run "$exe" > out.txt 2> e.txt
status=$?
report 66 e.txt
check "the log named as 2> e.txt" "$status" e.txt "$want_err"
echo KEEP > e.txt
printf 'y\n/dev/stderr\n30 90\n0 0\n' | run "$exe" > out.txt 2>> e.txt
status=$?
report 66 /dev/stderr
check "/dev/stderr with 2>>" "$status" e.txt "KEEP
$want_err"

# Unit 6 sent by FORT6 to standard output's file: refused before it writes a byte.
rm -f ./*.txt
printf 'n\n30 90\n0 0\n' | run FORT6=s.txt "$exe" > s.txt 2> err.txt
check "FORT6 naming > s.txt" "$?" s.txt ""

# A pipe and /dev/null take the log as always.
rm -f ./*.txt
printf 'y\n/dev/stdout\n30 90\n0 0\n' | run "$exe" 2> err.txt | cat > piped.txt
status=${PIPESTATUS[1]}
if [ "$status" != 0 ] || [ -s err.txt ] || [ "$(grep -c 'Omni pattern directivity' piped.txt)" != 1 ] ||
    ! grep -q 'Supplement to' piped.txt; then
    fail "the log as /dev/stdout on a pipe: status $status"
else
    passed=$((passed + 1))
fi
printf 'y\n/dev/stdout\n30 90\n0 0\n' | run "$exe" > /dev/null 2> err.txt
status=$?
if [ "$status" != 0 ] || [ -s err.txt ]; then
    fail "the log as /dev/stdout on /dev/null: status $status"
else
    passed=$((passed + 1))
fi

echo "log_is_a_standard_stream: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
