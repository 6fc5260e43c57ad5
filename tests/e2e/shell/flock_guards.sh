#!/usr/bin/env bash
# A script that guards a file with flock(1) keeps a run from writing it, and a run that writes a
# file keeps flock(1) out of it: the log, the file FORT6 names and the diagnostic log, under the
# guard, are refused or passed over and the file stays as it was; while a run has its log,
# flock -n on it fails.
set -u

exe=$(realpath "${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}")
command -v flock > /dev/null || { echo "skip flock_guards: no flock(1)"; exit 77; }
work=$(mktemp -d)
cd "$work" || exit 2
holder=
trap '[ -n "$holder" ] && kill "$holder" 2> /dev/null; rm -rf "$work"' EXIT

passed=0
failed=0
fail() {
    echo "FAIL $1"
    failed=$((failed + 1))
}

kept=$'kept\r\n'
busy_format='forrtl: Resource temporarily unavailable\r\nforrtl: severe (30): open failure, unit %s, file log.txt\r\r\n'
printf -v busy_66 "$busy_format" 66
printf -v busy_6 "$busy_format" 6
end_of_input=$'forrtl: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n'

# guarded NAME STATUS REPORT INPUT [VAR=VALUE...]: the run starts while flock(1) holds log.txt,
# and must end with STATUS and exactly REPORT on standard error, the file as it was.
guarded() {
    local name=$1 want_status=$2 want_err=$3 input=$4
    shift 4
    printf '%s' "$kept" > log.txt
    printf '%b' "$input" > in.txt
    flock log.txt env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=yes "$@" "$exe" \
        < in.txt > out.txt 2> err.txt
    local status=$?
    if [ "$status" != "$want_status" ]; then
        fail "$name: status $status, want $want_status"
    elif [ "$(cat err.txt; echo .)" != "$want_err." ]; then
        fail "$name: standard error $(od -c err.txt | head -3)"
    elif [ "$(cat log.txt; echo .)" != "$kept." ]; then
        fail "$name: the guarded file changed"
    else
        passed=$((passed + 1))
    fi
}

guarded "the log under flock" 30 "$busy_66" 'y\nlog.txt\n30 90\n0 0\n'
guarded "FORT6 under flock" 30 "$busy_6" 'n\n30 90\n0 0\n' FORT6=log.txt
guarded "the diagnostic log under flock" 24 "$end_of_input" 'n\n30 90\n' \
    FOR_DIAGNOSTIC_LOG_FILE=log.txt

# The other way: a run waiting for its next pair has its log; flock -n cannot have it.
rm -f log.txt in.fifo
mkfifo in.fifo
env -i PATH="$PATH" "$exe" < in.fifo > out.txt 2> err.txt &
holder=$!
exec 3> in.fifo
printf 'y\nlog.txt\n30 90\n' >&3
for ((i = 0; i < 100; i++)); do
    grep -q 'Omni pattern directivity' log.txt 2> /dev/null && break
    sleep 0.05
done
if ! grep -q 'Omni pattern directivity' log.txt 2> /dev/null; then
    fail "the holding run never wrote its result"
elif flock -n log.txt true; then
    fail "flock -n had the log of a run"
else
    passed=$((passed + 1))
fi
printf '0 0\n' >&3
exec 3>&-
wait "$holder"
status=$?
holder=
if [ "$status" != 0 ] || [ -s err.txt ]; then
    fail "the holding run: status $status, $(head -c 200 err.txt)"
elif ! flock -n log.txt true; then
    fail "the log still held after the run"
else
    passed=$((passed + 1))
fi

echo "flock_guards: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
