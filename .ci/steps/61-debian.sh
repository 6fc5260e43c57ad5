# The source package from a clean clone, then the binary one with its tests, which ctest runs
# with the build's jobs (DEB_BUILD_OPTIONS=parallel=N) under Debian's flags and with the shared
# C++ library. lintian --pedantic on the .dsc and the .changes (and so on every .deb it lists),
# hardening-check on both programs, the same files as CPack's .deb, every case against its
# binaries, and the autopkgtest (debian/tests) with the null virtualisation server: the package
# installed on this machine, then purged again unless it was there before. Needs: the tool chain
# (debhelper, lintian, devscripts, autopkgtest), root or sudo, and CPack's package (built here if
# missing).
ls build/package/packages/omnidir_1.1.1_*.deb > /dev/null 2>&1 || cmake --workflow --preset package
deb_work=$(mktemp -d)
git clone -q . "$deb_work/omnidir"
(cd "$deb_work" && dpkg-source -b omnidir)
(cd "$deb_work/omnidir" &&
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) DEB_BUILD_OPTIONS="parallel=$(nproc)" \
        dpkg-buildpackage -us -uc -b)
lintian --pedantic --display-info --fail-on error,warning \
    "$deb_work"/omnidir_1.1.1.dsc "$deb_work"/omnidir_1.1.1_*.changes
# Control-flow protection is left out: this release's C library start files do not carry it, so
# no program linked here can.
hardening-check --nocfprotection "$deb_work"/omnidir/debian/omnidir/usr/bin/*
bash tests/package/same_contents.sh build/package/packages/omnidir_1.1.1_*.deb \
    "$deb_work"/omnidir_1.1.1_*.deb
bash tests/package/check_package.sh "$deb_work"/omnidir_1.1.1_*.deb \
    "$deb_work/omnidir/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/omnidir"
installed_before=$(dpkg-query --show --showformat='${Status}' omnidir 2> /dev/null || true)
$SUDO autopkgtest "$deb_work"/omnidir_1.1.1_*.deb "$deb_work/omnidir" -- null
if [ "$installed_before" != "install ok installed" ]; then
    $SUDO dpkg --purge omnidir
fi
rm -rf "$deb_work"
