#!/usr/bin/env bash
# omnidir-table with --output and --plot: both targets are replaced or neither is, whatever fails
# or arrives between the two renames. A plot target that has become a directory while the run
# read its input (a failure a user meets), a rename failed on purpose at each step
# (OMNIDIR_FILES_PRELOAD), and a signal sent right after the first: each run ends with the old
# targets both (status 1) or the new ones both (the signal's death after the commit), and with
# nothing else left in the directory.
set -u

table=$(realpath "${OMNIDIR_TABLE:?OMNIDIR_TABLE must name the omnidir-table executable}")
preload=${OMNIDIR_FILES_PRELOAD:-}
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
    echo "FAIL $*"
    failed=$((failed + 1))
}

old=$'the only copy of a measurement\n'
new_rows=$'beamwidth_deg,theta_deg,directivity_db\n30.00,90.00,5.64\n'

# same NAME FILE BYTES: FILE holds exactly BYTES ("absent": FILE does not exist).
same() {
    if [ "$3" = absent ]; then
        [ ! -e "$2" ] || { fail "$1: $2 exists"; return 1; }
    elif [ ! -f "$2" ] || [ "$(cat "$2"; printf x)" != "$3"x ]; then
        fail "$1: $2 holds $(head -c 80 "$2" 2>&1 | od -c | head -2)"
        return 1
    fi
    return 0
}
# only NAME FILES...: the directory holds exactly these names (hidden ones included).
only() {
    local name=$1
    shift
    local want have
    want=$(printf '%s\n' "$@" | sort)
    have=$(ls -A | sort)
    [ "$want" = "$have" ] || { fail "$name: the directory holds $(echo $have)"; return 1; }
    return 0
}

# A plot target that turns into a directory while the run waits for its input: the rows' target
# stays as it was.
printf '%s' "$old" > out.csv
printf '%s' "$old" > p.svg
mkfifo in.fifo
"$table" -i in.fifo -o out.csv --plot p.svg 2> err.txt &
pid=$!
exec 3> in.fifo
# Once both outputs are open (two temporary files, unnamed or hidden beside their targets), the
# plot's name is taken by a directory that holds a file.
for _ in $(seq 500); do
    open=$(find /proc/$pid/fd -lname "$work/*" 2> /dev/null | xargs -r readlink |
        grep -c -e '(deleted)$' -e '/\.out\.csv\.' -e '/\.p\.svg\.')
    [ "$open" -ge 2 ] && break
    sleep 0.01
done
rm p.svg
mkdir p.svg
: > p.svg/inside
printf '30,90\n' >&3
exec 3>&-
wait $pid
status=$?
name="the plot's target a directory at the commit"
if [ $status != 1 ]; then
    fail "$name: status $status, want 1"
elif [ "$(cat err.txt)" != "omnidir-table: cannot write p.svg: Is a directory" ]; then
    fail "$name: standard error $(cat err.txt)"
elif same "$name" out.csv "$old" && [ -f p.svg/inside ] && only "$name" err.txt in.fifo out.csv p.svg; then
    pass
fi
rm -rf p.svg in.fifo err.txt out.csv

if [ -z "$preload" ] || [ -n "${OMNIDIR_EMULATOR:-}" ] || ldd "$table" | grep -q -e libasan -e libtsan; then
    echo "table_two_outputs: $passed passed, $failed failed; the failed renames are skipped" \
        "(no preload library, an emulator or a sanitizer build)"
    [ "$failed" -eq 0 ]
    exit
fi

# commit NAME FAIL SIGNAL WANT_STATUS WANT_ROWS WANT_PLOT [GIVEN...]: a run with OMNIDIR_FAIL_RENAME
# and OMNIDIR_SIGNAL_AFTER_RENAME set as given ("" leaves it unset), from targets that hold the
# old bytes where GIVEN names them; each target afterwards is "old", "new" or "absent".
commit() {
    local name=$1 fail_at=$2 signal_at=$3 want_status=$4 want_rows=$5 want_plot=$6
    shift 6
    rm -f out.csv p.svg
    for f in "$@"; do printf '%s' "$old" > "$f"; done
    "$table" 30 90 -o rows.csv --plot want.svg 2> /dev/null
    local -a vars=(LD_PRELOAD="$preload" OMNIDIR_NO_EMPTY_PATH_LINK="${OMNIDIR_NO_EMPTY_PATH_LINK:-}")
    [ -n "$fail_at" ] && vars+=(OMNIDIR_FAIL_RENAME="$fail_at")
    [ -n "$signal_at" ] && vars+=(OMNIDIR_SIGNAL_AFTER_RENAME="$signal_at")
    # In a subshell of its own, which also takes the shell's word on a death by a signal.
    (env "${vars[@]}" "$table" 30 90 -o out.csv --plot p.svg 2> err.txt; exit $?) 2> /dev/null
    local status=$?
    local rows_bytes plot_bytes
    case $want_rows in old) rows_bytes=$old ;; new) rows_bytes=$new_rows ;; *) rows_bytes=absent ;; esac
    case $want_plot in old) plot_bytes=$old ;; new) plot_bytes=$(cat want.svg; printf x); plot_bytes=${plot_bytes%x} ;; *) plot_bytes=absent ;; esac
    local -a left=(err.txt rows.csv want.svg)
    [ "$want_rows" != absent ] && left+=(out.csv)
    [ "$want_plot" != absent ] && left+=(p.svg)
    if [ $status != "$want_status" ]; then
        fail "$name: status $status, want $want_status ($(cat err.txt))"
    elif same "$name" out.csv "$rows_bytes" && same "$name" p.svg "$plot_bytes" &&
        only "$name" "${left[@]}"; then
        pass
    fi
    rm -f rows.csv want.svg
}

# The first rename (the rows' exchange with their old target) or the second (the plot's) fails:
# neither target changes, whichever existed.
for given in "out.csv p.svg" "out.csv" "p.svg" ""; do
    rows=absent plot=absent
    case " $given " in *" out.csv "*) rows=old ;; esac
    case " $given " in *" p.svg "*) plot=old ;; esac
    # shellcheck disable=SC2086
    commit "the first rename fails, given [$given]" 1 "" 1 $rows $plot $given
    # shellcheck disable=SC2086
    commit "the second rename fails, given [$given]" 2 "" 1 $rows $plot $given
    if [ "$given" = "out.csv p.svg" ] &&
        [ "$(cat err.txt)" != "omnidir-table: cannot write p.svg: Input/output error" ]; then
        fail "the second rename fails, given [$given]: standard error $(cat err.txt)"
    fi
done
# Without the right to link a file by its descriptor, by its name under /proc.
OMNIDIR_NO_EMPTY_PATH_LINK=1 commit "linked by /proc/self/fd" "" "" 0 new new out.csv p.svg
# A signal that arrives between the renames is taken once both are done.
for sig in 15 2 1 10 14; do
    commit "signal $sig after the first rename" "" 1:$sig $((128 + sig)) new new out.csv p.svg
done

echo "table_two_outputs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
