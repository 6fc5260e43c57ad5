#!/usr/bin/env bash
# The estimate's terms on two machines: runs term_bits as built for this machine and as built
# for another (under its emulator), on the same strided inputs, and compares every line. Exits 0
# when every term and every fixed pair has the same bits, 1 (after the differing lines, up to
# 40, and their count by kind) when any differs, 2 on a failed run.
#
# Usage: compare_term_bits.sh HOST_TERM_BITS TARGET_TERM_BITS EMULATOR... [-- TERM_BITS_ARGS...]
#   e.g. compare_term_bits.sh build/release-tests/tests/term_bits build/aarch64/tests/term_bits \
#            qemu-aarch64 -L / -- 1021
set -u
if [ $# -lt 3 ]; then
    echo "usage: $0 HOST_TERM_BITS TARGET_TERM_BITS EMULATOR... [-- TERM_BITS_ARGS...]" >&2
    exit 2
fi
host=$1
target=$2
shift 2
emulator=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    emulator+=("$1")
    shift
done
[ $# -gt 0 ] && shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$host" "$@" > "$work/host.txt" || { echo "FAIL: $host $*" >&2; exit 2; }
"${emulator[@]}" "$target" "$@" > "$work/target.txt" || { echo "FAIL: $target $*" >&2; exit 2; }
lines=$(wc -l < "$work/host.txt")
if cmp -s "$work/host.txt" "$work/target.txt"; then
    echo "ok   term_bits: $lines lines, the same bits on both machines"
    exit 0
fi
echo "FAIL term_bits: lines that differ (< this machine, > the other):"
diff "$work/host.txt" "$work/target.txt" | grep '^[<>]' | head -40
diff "$work/host.txt" "$work/target.txt" | grep '^<' | awk '
    { n[$2]++ }
    END {
        printf "differing: %d aiming terms, %d beamwidth terms, %d fixed pairs\n", n["A"], n["B"], n["P"]
    }'
echo "of $lines lines"
exit 1
