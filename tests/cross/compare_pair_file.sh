#!/usr/bin/env bash
# The estimates of a fixed pair file (tests/cross/pairs.csv) at nine decimals on two machines:
# runs omnidir-table as built for this machine and as built for another (under its emulator) and
# compares standard output, standard error and the exit status byte for byte. Exits 0 when all
# three are the same, 1 (after the differences) when any differs, 2 on a bad call.
#
# Usage: compare_pair_file.sh HOST_TABLE TARGET_TABLE EMULATOR...
#   e.g. compare_pair_file.sh build/release-tests/table/omnidir-table \
#            build/s390x/table/omnidir-table qemu-s390x -L /usr/s390x-linux-gnu
set -u
if [ $# -lt 3 ]; then
    echo "usage: $0 HOST_TABLE TARGET_TABLE EMULATOR..." >&2
    exit 2
fi
host=$(realpath "$1")
target=$(realpath "$2")
shift 2
pairs=$(cd "$(dirname "$0")" && pwd)/pairs.csv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# From the pair file's directory, so that the diagnostics name it alike on both machines.
cd "$(dirname "$pairs")" || exit 2
"$host" -i pairs.csv -d 9 > "$work/host.out" 2> "$work/host.err"
echo "status $?" >> "$work/host.err"
"$@" "$target" -i pairs.csv -d 9 > "$work/target.out" 2> "$work/target.err"
echo "status $?" >> "$work/target.err"
same=0
for part in out err; do
    if ! cmp -s "$work/host.$part" "$work/target.$part"; then
        echo "FAIL pair file: standard $part differs (< this machine, > the other):"
        diff "$work/host.$part" "$work/target.$part" | head -20
        same=1
    fi
done
if [ "$same" -eq 0 ]; then
    echo "ok   pair file: $(($(wc -l < "$work/host.out") - 1)) estimates and $(($(wc -l < "$work/host.err") - 1)) diagnostic lines at -d 9, the same bytes and $(tail -n 1 "$work/host.err") on both machines"
fi
exit "$same"
