#!/usr/bin/env bash
# omnidir-table leaves no temporary file behind, however a run into a file ends. Where the file
# system has unnamed files the rows' file has no name until the commit, so not even SIGKILL
# leaves one; where it has none (OMNIDIR_FILES_PRELOAD refuses them) every signal that ends the
# process and can be caught removes the named one first, and the process still dies of that
# signal. The target holds its old bytes either way.
set -u

table=$(realpath "${OMNIDIR_TABLE:?OMNIDIR_TABLE must name the omnidir-table executable}")
preload=${OMNIDIR_FILES_PRELOAD:-}
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
# Background jobs with the default actions of SIGINT and SIGQUIT, and no core files.
set -m
ulimit -c 0

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
    echo "FAIL $*"
    failed=$((failed + 1))
}

old=$'the only copy of a measurement\n'

# interrupt HOW SIGNAL: a long run into out.csv, sent SIGNAL once its temporary file exists.
interrupt() {
    local how=$1 sig=$2
    local name="$how temporary file, SIG$sig"
    printf '%s' "$old" > out.csv
    if [ "$how" = named ]; then
        LD_PRELOAD=$preload OMNIDIR_NO_UNNAMED_FILES=1 \
            "$table" -b 1:180:0.00001 -t 1:90 -o out.csv 2> /dev/null &
    else
        "$table" -b 1:180:0.00001 -t 1:90 -o out.csv 2> /dev/null &
    fi
    local pid=$! started=no
    for _ in $(seq 500); do
        if [ "$how" = named ]; then
            compgen -G '.out.csv.*' > /dev/null && started=yes
        else
            # The unnamed file, which has no name in the directory.
            find /proc/$pid/fd -lname "$work/*(deleted)" 2> /dev/null | grep -q . && started=yes
        fi
        [ $started = yes ] && break
        sleep 0.01
    done
    [ "$how" = unnamed ] && [ "$(ls -A | wc -l)" != 1 ] &&
        fail "$name: the run shows a temporary name: $(ls -A | tr '\n' ' ')"
    # The shell's own word on the job's death goes nowhere.
    { kill -s "$sig" $pid; wait $pid; } 2> /dev/null
    local status=$?
    local want=$((128 + $(kill -l "$sig")))
    if [ $started != yes ]; then
        fail "$name: no temporary file seen"
    elif [ $status != $want ]; then
        fail "$name: status $status, want $want"
    elif [ "$(cat out.csv; printf x)" != "$old"x ]; then
        fail "$name: out.csv changed"
    elif [ "$(ls -A)" != out.csv ]; then
        fail "$name: the directory holds $(ls -A | tr '\n' ' ')"
    else
        pass
    fi
    rm -f .out.csv.* out.csv
}

for sig in KILL PIPE ALRM USR1 USR2 VTALRM XCPU PROF INT QUIT HUP TERM RTMIN; do
    interrupt unnamed $sig
done
if [ -z "$preload" ] || [ -n "${OMNIDIR_EMULATOR:-}" ] || ldd "$table" | grep -q -e libasan -e libtsan; then
    echo "table_temporary_files: $passed passed, $failed failed; named files are skipped" \
        "(no preload library, an emulator or a sanitizer build)"
    [ "$failed" -eq 0 ]
    exit
fi
for sig in PIPE ALRM USR1 USR2 VTALRM XCPU PROF INT QUIT HUP TERM RTMIN RTMAX ABRT SEGV; do
    interrupt named $sig
done

echo "table_temporary_files: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
