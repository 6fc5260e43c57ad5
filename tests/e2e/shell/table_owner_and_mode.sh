#!/usr/bin/env bash
# omnidir-table replacing a file: the temporary file that holds the new rows never gives more
# permission than the target does (its mode, its owner and group from the start), and the file
# that replaces the target keeps the target's mode and, where the process may change them (as
# root), its owner and group. Unnamed and named temporary files (OMNIDIR_FILES_PRELOAD) alike.
set -u

table=$(realpath "${OMNIDIR_TABLE:?OMNIDIR_TABLE must name the omnidir-table executable}")
preload=${OMNIDIR_FILES_PRELOAD:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
chmod 755 "$work"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
    echo "FAIL $*"
    failed=$((failed + 1))
}

# As root the target belongs to another user and group; otherwise to this one.
if [ "$(id -u)" = 0 ]; then
    owner=65534:65534
else
    owner=$(id -u):$(id -g)
fi

# check HOW MODE UMASK: a target of MODE owned by $owner, replaced by a run under UMASK; its
# temporary file inspected while the rows are written.
check() {
    local how=$1 mode=$2 mask=$3
    local name="$how temporary file, target $mode, umask $mask"
    printf 'old\n' > out.csv
    chown "$owner" out.csv
    chmod "$mode" out.csv
    local -a env_vars=()
    [ "$how" = named ] && env_vars=(LD_PRELOAD="$preload" OMNIDIR_NO_UNNAMED_FILES=1)
    (umask "$mask"; exec env "${env_vars[@]}" "$table" -b 1:180:0.00001 -t 1:90 -o out.csv) \
        2> /dev/null &
    local pid=$! seen=""
    for _ in $(seq 500); do
        if [ "$how" = named ]; then
            seen=$(compgen -G '.out.csv.*' | head -1)
        else
            seen=$(find /proc/$pid/fd -lname '*(deleted)' 2> /dev/null | head -1)
        fi
        [ -n "$seen" ] && break
        sleep 0.01
    done
    local during=""
    [ -n "$seen" ] && during=$(stat -L -c '%a %u:%g' "$seen" 2> /dev/null)
    kill -TERM $pid 2> /dev/null
    wait $pid 2> /dev/null
    # A whole run: the target's mode and owner on the new file.
    (umask "$mask"; exec env "${env_vars[@]}" "$table" 30 90 -o out.csv)
    local after
    after=$(stat -c '%a %u:%g' out.csv)
    local want="${mode#0} $owner"
    if [ -z "$seen" ]; then
        fail "$name: no temporary file seen"
    elif [ "$during" != "$want" ]; then
        fail "$name: the temporary file is $during while it is written, want $want"
    elif [ "$after" != "$want" ]; then
        fail "$name: the replaced file is $after, want $want"
    elif [ "$(ls -A)" != out.csv ]; then
        fail "$name: the directory holds $(ls -A | tr '\n' ' ')"
    else
        pass
    fi
    rm -f out.csv .out.csv.*
}

hows=unnamed
if [ -n "$preload" ] && [ -z "${OMNIDIR_EMULATOR:-}" ] && ! ldd "$table" | grep -q -e libasan -e libtsan; then
    hows="unnamed named"
fi
for how in $hows; do
    check "$how" 600 022
    check "$how" 640 022
    check "$how" 640 077
    check "$how" 444 022
done

echo "table_owner_and_mode: $passed passed, $failed failed (owner $owner; $hows)"
[ "$failed" -eq 0 ]
