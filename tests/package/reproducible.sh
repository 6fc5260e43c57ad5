#!/usr/bin/env bash
# Two packages of one commit, built from two clones in directories of different names and
# lengths, must be the same bytes. Usage: reproducible.sh [COMMIT] (default HEAD of this tree).
# Each clone configures the release preset (the two programs, no tests) and CPack builds its
# .deb and .tar.gz, with SOURCE_DATE_EPOCH left to the build (the commit's date). Exits 0 when
# both pairs of packages are identical; prints their sizes and digests either way.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
commit=$(git -C "$source_dir" rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH

build() { # DIRECTORY
    git clone -q --no-checkout "$source_dir" "$1"
    git -C "$1" checkout -q "$commit"
    (cd "$1" && cmake --preset release > build.log 2>&1 && cmake --build --preset release >> build.log 2>&1 &&
        cd build/release && cpack >> ../../build.log 2>&1) || { cat "$1/build.log"; exit 1; }
}
build "$work/a"
build "$work/second-clone/elsewhere/b"

status=0
for pattern in 'omnidir_*.deb' 'omnidir-*.tar.gz'; do
    first=$(find "$work/a/build/release/packages" -maxdepth 1 -name "$pattern")
    second=$(find "$work/second-clone/elsewhere/b/build/release/packages" -maxdepth 1 -name "$pattern")
    for package in "$first" "$second"; do
        echo "$(stat -c %s "$package") bytes  $(sha256sum "$package" | cut -d' ' -f1)  ${package#"$work"/}"
    done
    if cmp -s "$first" "$second"; then
        echo "ok   $(basename "$first"): the same bytes from both clones"
    else
        echo "FAIL $(basename "$first") differs between the clones"
        if command -v diffoscope > /dev/null; then diffoscope "$first" "$second" || true; fi
        status=1
    fi
done
exit $status
