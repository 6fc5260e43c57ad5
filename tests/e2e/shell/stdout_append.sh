#!/usr/bin/env bash
# Standard output collecting results: `>>` onto a file that holds earlier results keeps every
# byte of them, followed by exactly the bytes the run writes to a fresh file, however the run
# ends. `>` and `1<>` onto a longer file still replace it, and output that follows a command's
# own lines in one `>` (the run starts at an offset) keeps those lines.
set -u

exe=${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

passed=0
failed=0

run() {
    env -i PATH="$PATH" FOR_DISABLE_STACK_TRACE=yes "$exe" 2> /dev/null
}

# check NAME WANT_STATUS INPUT: every way of sending standard output to a file.
check() {
    local name=$1 want_status=$2 input=$3
    local old
    old=$(printf 'OLD results\r\n'; head -c 5000 /dev/zero | tr '\0' x; printf '\n')
    printf '%b' "$input" | run > fresh.txt
    local status=$?
    if [ "$status" != "$want_status" ]; then
        echo "FAIL $name: fresh file: status $status, want $want_status"
        failed=$((failed + 1))
        return
    fi
    local how
    for how in append replace read-write after-lines; do
        printf '%s' "$old" > out.txt
        case $how in
        append)
            printf '%b' "$input" | run >> out.txt
            status=$?
            { printf '%s' "$old"; cat fresh.txt; } > want.txt
            ;;
        replace)
            printf '%b' "$input" | run > out.txt
            status=$?
            cp fresh.txt want.txt
            ;;
        read-write)
            printf '%b' "$input" | run 1<> out.txt
            status=$?
            cp fresh.txt want.txt
            ;;
        after-lines)
            { printf 'first\n'; printf '%b' "$input" | run; } > out.txt
            status=$?
            { printf 'first\n'; cat fresh.txt; } > want.txt
            ;;
        esac
        if [ "$status" != "$want_status" ]; then
            echo "FAIL $name [$how]: status $status, want $want_status"
            failed=$((failed + 1))
        elif ! cmp -s out.txt want.txt; then
            echo "FAIL $name [$how]: the file is not what it should be"
            cmp out.txt want.txt | head -1
            failed=$((failed + 1))
        else
            passed=$((passed + 1))
        fi
    done
}

check "no log, one pair" 0 'n\n30 90\n0 0\n'
check "with a log" 0 'y\nlog.txt\n30 90\n0 0\n'
check "end of input" 24 'n\n30 90\n'
check "math error" 3 'n\n30 360\n'
check "syntax error" 59 'n\n30 9a\n'

echo "stdout_append: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
