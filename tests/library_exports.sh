#!/bin/sh
# libomnidir exports the functions its header declares and nothing else, each under the version
# node OMNIDIR_1, and debian/libomnidir1.symbols lists the same: usage: library_exports.sh
# LIBRARY HEADER SYMBOLS_FILE. Exits 0 when the three agree.
set -eu
library=$1 header=$2 symbols=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nm -D --defined-only "$library" | awk '{print $3}' | sort > "$work/exported"
sed -n 's/^OMNIDIR_API [^(]*[ *]\(omnidir_[a-z0-9_]*\)(.*/\1@@OMNIDIR_1/p' "$header" |
    sort > "$work/declared"
echo "OMNIDIR_1" >> "$work/declared"
sort -o "$work/declared" "$work/declared"
sed -n 's/^ \([^ ]*\)@OMNIDIR_1 .*/\1/p' "$symbols" |
    sed 's/^omnidir_.*/&@@OMNIDIR_1/' | sort > "$work/listed"
status=0
if ! diff -u "$work/declared" "$work/exported"; then
    echo "FAIL the library's exports (+) are not the header's functions (-)"
    status=1
fi
if ! diff -u "$work/declared" "$work/listed"; then
    echo "FAIL $symbols (+) does not list the header's functions (-)"
    status=1
fi
[ "$status" -ne 0 ] || echo "ok   $(grep -c '^omnidir_' "$work/declared") functions exported, declared and listed"
exit $status
