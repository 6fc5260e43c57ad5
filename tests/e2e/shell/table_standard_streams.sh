#!/usr/bin/env bash
# omnidir-table against its own standard streams. An output named by any name of the file that
# standard output or standard error writes (/dev/stdout, /dev/fd/1, /proc/self/fd/1, /dev/stderr,
# the file's own name) is that stream, written in place: `>>` keeps what the file held. "-" as
# the input is the file descriptor 0 reads, which a plot may not replace. Rows that standard
# output cannot take whole (a file-size limit) leave its file ending at the last whole row.
set -u

table=$(realpath "${OMNIDIR_TABLE:?OMNIDIR_TABLE must name the omnidir-table executable}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
    echo "FAIL $*"
    failed=$((failed + 1))
}

run() { env -i PATH="$PATH" "$table" "$@"; }

rows=$'beamwidth_deg,theta_deg,directivity_db\n30.00,90.00,5.64\n'
printf 'KEEP\n' > keep.txt

# expect NAME STATUS WANT_STATUS FILE WANT_BYTES_FILE: the status and the file's bytes; the
# directory holds nothing but the files the checks made.
expect() {
    local name=$1 status=$2 want_status=$3 file=$4 want=$5
    if [ "$status" != "$want_status" ]; then
        fail "$name: status $status, want $want_status"
    elif ! cmp -s "$file" "$want"; then
        fail "$name: $file holds $(od -c "$file" | head -3)"
    elif ls -A | grep -qv -e '^keep.txt$' -e '^want' -e '^out' -e '^err' -e '^rows' \
        -e '^m.svg$' -e '^in.csv$'; then
        fail "$name: the directory holds $(ls -A | tr '\n' ' ')"
    else
        pass
    fi
}

# The rows by every name of standard output's file, appended to what it holds.
{ cat keep.txt; printf '%s' "$rows"; } > want.txt
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1 out.txt; do
    cp keep.txt out.txt
    run 30 90 -o "$name" >> out.txt 2> err.txt
    expect "-o $name >> out.txt" $? 0 out.txt want.txt
    [ -s err.txt ] && fail "-o $name >> out.txt: standard error $(cat err.txt)"
done
cp keep.txt out.txt
run 30 90 -o /dev/stderr 2>> out.txt
expect "-o /dev/stderr 2>> out.txt" $? 0 out.txt want.txt
# `>` still leaves the rows alone.
run 30 90 -o /dev/stdout > out.txt
printf '%s' "$rows" > want-rows.txt
expect "-o /dev/stdout > out.txt" $? 0 out.txt want-rows.txt

# Standard output closed at start-up: its names lead to the /dev/null that holds its number, and
# rows sent there would be lost without a word.
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
    got=$(bash -c 'exec >&-; exec "$0" 30 90 -o "$1"' "$table" "$name" 2>&1)
    status=$?
    [ $status = 2 ] && [ "$got" = "omnidir-table: cannot create $name: Bad file descriptor" ] &&
        pass || fail "-o $name, standard output closed: status $status, $got"
done

# The plot by a name of standard output's file: appended, and the rows written beside it.
run 30 90 -o rows.csv --plot - > want-plot.txt
{ cat keep.txt; cat want-plot.txt; } > want.txt
for name in /dev/stdout /dev/fd/1; do
    cp keep.txt out.txt
    rm -f rows.csv
    run 30 90 -o rows.csv --plot "$name" >> out.txt
    expect "--plot $name >> out.txt" $? 0 out.txt want.txt
    expect "--plot $name >> out.txt, the rows" 0 0 rows.csv want-rows.txt
done
# Rows and plot both on standard output, by whatever names: refused before anything is written.
for args in "--plot /dev/stdout" "-o /dev/stdout --plot -" "-o - --plot /proc/self/fd/1"; do
    cp keep.txt out.txt
    # shellcheck disable=SC2086
    run 30 90 $args >> out.txt 2> err.txt
    expect "$args: standard output's file" $? 2 out.txt keep.txt
    case $args in
    "--plot /dev/stdout")
        want_err="omnidir-table: --plot /dev/stdout needs --output FILE: the rows go to standard output" ;;
    "-o /dev/stdout --plot -")
        want_err="omnidir-table: --output and --plot name the same file, -" ;;
    *)
        want_err="omnidir-table: --output and --plot name the same file, /proc/self/fd/1" ;;
    esac
    [ "$(cat err.txt)" = "$want_err" ] || fail "$args: standard error $(cat err.txt)"
done

# "-" is the file that standard input reads: no plot replaces it, named or by default.
run 30 90 -o rows.csv --plot m.svg
cp m.svg want-m.svg
printf '30 90\n' > in.csv
for args in "-i - --plot m.svg" "--plot m.svg" "-i - -o rows.csv --plot m.svg"; do
    # shellcheck disable=SC2086
    run $args < m.svg > out.txt 2> err.txt
    expect "$args < m.svg" $? 2 m.svg want-m.svg
    [ "$(cat err.txt)" = "omnidir-table: --plot names the input file, m.svg" ] ||
        fail "$args < m.svg: standard error $(cat err.txt)"
done
# The rows may replace their input, as with sort -o.
run -i - -o in.csv < in.csv
expect "-i - -o in.csv < in.csv" $? 0 in.csv want-rows.txt
# A pipe or a terminal is no file a plot replaces.
rm -f m.svg
printf '30 90\n' | run -i - -o rows.csv --plot m.svg
expect "a pipe for -i -" $? 0 rows.csv want-rows.txt

# A file-size limit on standard output's file: the file ends at the last whole row, for each
# format, after what >> kept.
for format in csv tsv table json; do
    run -b 1:180:0.01 -t 10,90 -f $format > want-all.txt
    limit_kib=100
    # The longest part of the whole output that ends at a row's end within the limit: a JSON
    # row ends at its closing brace, any other at its line end.
    for how in replace append; do
        if [ $how = append ]; then
            cp keep.txt out.txt
            { cat keep.txt; cat want-all.txt; } | head -c $((limit_kib * 1024)) > want-cut.txt
        else
            head -c $((limit_kib * 1024)) want-all.txt > want-cut.txt
        fi
        if [ $format = json ]; then
            sed -i -z 's/}[^}]*$/}/' want-cut.txt
        else
            sed -i -z 's/\n[^\n]*$/\n/' want-cut.txt
        fi
        if [ $how = append ]; then
            (ulimit -f $limit_kib; run -b 1:180:0.01 -t 10,90 -f $format >> out.txt 2> err.txt)
        else
            (ulimit -f $limit_kib; run -b 1:180:0.01 -t 10,90 -f $format > out.txt 2> err.txt)
        fi
        expect "ulimit -f $limit_kib, -f $format, $how" $? 1 out.txt want-cut.txt
        [ "$(cat err.txt)" = "omnidir-table: cannot write standard output: File too large" ] ||
            fail "ulimit -f, -f $format, $how: standard error $(cat err.txt)"
    done
done

# A plot that standard output's file cannot take whole: none of it stays, nor do the rows' file.
cp keep.txt out.txt
rm -f rows.csv
(ulimit -f 2; run 30 90 -o rows.csv --plot - >> out.txt 2> err.txt)
expect "ulimit -f 2, --plot - >> out.txt" $? 1 out.txt keep.txt
[ "$(cat err.txt)" = "omnidir-table: cannot write standard output: File too large" ] ||
    fail "ulimit -f 2, --plot -: standard error $(cat err.txt)"
[ -e rows.csv ] && fail "ulimit -f 2, --plot -: the rows' file was written"

echo "table_standard_streams: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
