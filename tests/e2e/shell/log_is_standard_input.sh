#!/usr/bin/env bash
# A log named after the run's own standard input (by its name, or by another link to the same
# file) would replace the input while it is read: the run ends at the open with the
# open-failure report and leaves the file as it was. So does unit 6 sent there by FORT6, and so
# does a log named after the file FORT5 reads the answers from. A log that is a copy of the
# input, another file, is written as always.
set -u

exe=${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

passed=0
failed=0

fail() {
    echo "FAIL $1"
    failed=$((failed + 1))
}

# refused NAME UNIT FILE INPUT [VAR=VALUE]: the run reads INPUT from pairs.txt and must end at
# the open of UNIT with the report naming FILE.
refused() {
    local name=$1 unit=$2 file=$3 input=$4
    shift 4
    rm -f ./*.txt
    printf '%b' "$input" > pairs.txt
    [ -e link.txt ] || ln pairs.txt link.txt
    cp pairs.txt before.txt
    env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=yes "$@" "$exe" < pairs.txt > out.txt 2> err.txt
    local status=$?
    printf 'forrtl: Device or resource busy\r\nforrtl: severe (30): open failure, unit %s, file %s\r\r\n' \
        "$unit" "$file" > want_err.txt
    if [ "$status" != 30 ]; then
        fail "$name: status $status, want 30"
    elif ! cmp -s err.txt want_err.txt; then
        fail "$name: standard error $(od -c err.txt | head -3)"
    elif ! cmp -s pairs.txt before.txt; then
        fail "$name: the input file changed"
    else
        passed=$((passed + 1))
    fi
}

refused "the log by the input's name" 66 pairs.txt 'y\npairs.txt\n30 90\n0 0\n'
refused "the log by another link" 66 link.txt 'y\nlink.txt\n30 90\n0 0\n'
refused "FORT6 naming the input" 6 pairs.txt 'n\n30 90\n0 0\n' FORT6=pairs.txt

# The answers read by FORT5 are the run's input as much: the log named after that file (by its
# name or another link) is refused.
fort5_refused() {
    local name=$1 unit=$2 file=$3 input=$4
    shift 4
    rm -f ./*.txt
    printf '%b' "$input" > pairs.txt
    ln pairs.txt link.txt
    cp pairs.txt before.txt
    env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=yes FORT5=pairs.txt "$@" "$exe" \
        < /dev/null > out.txt 2> err.txt
    local status=$?
    printf 'forrtl: Device or resource busy\r\nforrtl: severe (30): open failure, unit %s, file %s\r\r\n' \
        "$unit" "$file" > want_err.txt
    if [ "$status" != 30 ]; then
        fail "$name: status $status, want 30"
    elif ! cmp -s err.txt want_err.txt; then
        fail "$name: standard error $(od -c err.txt | head -3)"
    elif ! cmp -s pairs.txt before.txt; then
        fail "$name: the input file changed"
    else
        passed=$((passed + 1))
    fi
}

fort5_refused "the log by FORT5's name" 66 pairs.txt 'y\npairs.txt\n30 90\n0 0\n'
fort5_refused "the log by another link to FORT5's file" 66 link.txt 'y\nlink.txt\n30 90\n0 0\n'

# A copy is another file: it is the log as usual.
rm -f ./*.txt
printf 'y\ncopy.txt\n30 90\n0 0\n' > pairs.txt
cp pairs.txt copy.txt
env -i PATH="$PATH" "$exe" < pairs.txt > out.txt 2> err.txt
status=$?
if [ "$status" != 0 ] || [ -s err.txt ] || ! grep -q 'Omni pattern directivity' copy.txt; then
    fail "a copy of the input as the log: status $status"
else
    passed=$((passed + 1))
fi

echo "log_is_standard_input: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
