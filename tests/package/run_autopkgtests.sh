#!/usr/bin/env bash
# The autopkgtest scripts of debian/tests against the Debian packages unpacked into a scratch
# root rather than installed: usage: run_autopkgtests.sh DEB_DIR, where DEB_DIR holds the .debs
# that dpkg-buildpackage made. The variables that lead each tool into the root (PATH, the loader's
# LD_LIBRARY_PATH, pkg-config's PKG_CONFIG_PATH and PKG_CONFIG_SYSROOT_DIR, PYTHONPATH, and the
# package directory the Python tests must import) stand in for the installation; the scripts are
# run as they are, with /usr/bin/python3 as python3. Exits 0 when every script passes.
set -euo pipefail

debs=${1:?usage: run_autopkgtests.sh DEB_DIR}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
for package in omnidir libomnidir1 libomnidir-dev python3-omnidir; do
    deb=$(ls "$debs"/"${package}"_*.deb)
    dpkg-deb -x "$deb" "$root"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
export PATH=$root/usr/bin:$PATH
export LD_LIBRARY_PATH=$root/usr/lib/$multiarch
export PKG_CONFIG_PATH=$root/usr/lib/$multiarch/pkgconfig
export PKG_CONFIG_SYSROOT_DIR=$root
export PYTHONPATH=$root/usr/lib/python3/dist-packages
export OMNIDIR_PACKAGE_DIR=$root/usr/lib/python3/dist-packages/omnidir
# The system's python3, as on the machine the packages are for (not one a user put first on PATH).
mkdir -p "$work/bin"
ln -s /usr/bin/python3 "$work/bin/python3"
export PATH=$work/bin:$PATH
failures=0
for test in $(awk '/^Tests:/ {print $2}' "$source_dir/debian/tests/control"); do
    if (cd "$source_dir" && AUTOPKGTEST_TMP=$(mktemp -d -p "$work") "debian/tests/$test"); then
        echo "ok   autopkgtest $test"
    else
        echo "FAIL autopkgtest $test"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
