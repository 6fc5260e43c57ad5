#!/usr/bin/env bash
# The .deb that CPack builds and the one dpkg-buildpackage builds hold the same package: usage:
# same_contents.sh CPACK_DEB DPKG_DEB. The same files at the same paths with the same modes, the
# same bytes in every file but the two programs (which the two builds compile with their own
# flags; check_package.sh runs every case against each), and the same control fields but the
# installed size and the least versions of the packages Depends names. Exits 0 when they agree.
set -euo pipefail

first=${1:?usage: same_contents.sh CPACK_DEB DPKG_DEB}
second=${2:?usage: same_contents.sh CPACK_DEB DPKG_DEB}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

listing() { # DEB: mode and path of every file and link, directories left out
    dpkg-deb --contents "$1" | awk '$1 !~ /^d/ {print $1, $6}' | sort -k2
}
if diff <(listing "$first") <(listing "$second"); then
    echo "ok   the same $(listing "$first" | wc -l) files, with the same modes"
else
    echo "FAIL the packages hold different files (above: < CPack, > dpkg-buildpackage)"
    status=1
fi

dpkg-deb -x "$first" "$work/first"
dpkg-deb -x "$second" "$work/second"
while read -r path; do
    if [ -f "$work/second/$path" ] && cmp -s "$work/first/$path" "$work/second/$path"; then
        echo "ok   $path: the same bytes"
    else
        echo "FAIL $path differs"
        status=1
    fi
done < <(cd "$work/first" && find . -type f ! -path './usr/bin/*' | sort)

# Depends by the packages it names: the least versions come from the symbols each build links,
# and the Debian build links the C++ library shared where CPack's links the dialog's part in.
fields() { # DEB: the control fields that say what the package is
    for field in Package Version Architecture Maintainer Section Priority Suggests Description; do
        printf '%s: %s\n' "$field" "$(dpkg-deb --field "$1" "$field")"
    done
    printf 'Depends (the packages): %s\n' "$(dpkg-deb --field "$1" Depends | sed 's/ ([^)]*)//g')"
}
if diff <(fields "$first") <(fields "$second"); then
    echo "ok   the same control fields (but Installed-Size and the least versions in Depends)"
else
    echo "FAIL the control fields differ (above)"
    status=1
fi
exit $status
