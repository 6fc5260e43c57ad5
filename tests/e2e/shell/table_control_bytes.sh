#!/usr/bin/env bash
# omnidir-table's messages show the control bytes of the command line's names escaped (\xHH):
# a CR or an ESC in a file name or an option's value neither rewrites the terminal's line nor
# acts on it. (Those of the files' fields: tests/e2e/table/messages_control_bytes_escaped.case.)
set -u

table=$(realpath "${OMNIDIR_TABLE:?OMNIDIR_TABLE must name the omnidir-table executable}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
printf 'b,t\n30,90\n' > in.csv

passed=0
failed=0

# check WANT_STATUS WANT_STDERR ARGS...
check() {
    local want_status=$1 want=$2
    shift 2
    local got status
    got=$("$table" "$@" 2>&1 > /dev/null)
    status=$?
    if [ $status != "$want_status" ] || [ "$got" != "$want" ]; then
        echo "FAIL $(printf '%q ' "$@"): status $status, standard error:"
        printf '%s\n' "$got" | od -c | head -5
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
}

check 2 'omnidir-table: cannot open in\x0d\x1b[2K.csv: No such file or directory' \
    -i $'in\r\e[2K.csv'
check 2 $'omnidir-table: --plot: p\\x0d.jpg: the format goes by the extension, .svg, .png or .pdf\nomnidir-table: try \'omnidir-table --help\' for more information' \
    30 90 --plot $'p\r.jpg'
check 2 "omnidir-table: in.csv:1: --columns: no column named 'b\\x0d' in the header" \
    -i in.csv --columns $'b\r,t'
check 2 'omnidir-table: cannot create missing\x7f/out.csv: No such file or directory' \
    30 90 -o $'missing\x7f/out.csv'

echo "table_control_bytes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
