# The source package from a clean clone, then the binary ones with their tests, which ctest runs
# with the build's jobs (DEB_BUILD_OPTIONS=parallel=N) under Debian's flags and with the shared
# C++ library. lintian --pedantic on the .dsc and the .changes (and so on every .deb it lists),
# hardening-check on both programs and the libraries, the same files as CPack's .deb, every case against its
# binaries, and the autopkgtest scripts of debian/tests against the packages unpacked. Needs: the
# tool chain (debhelper, lintian, devscripts) and CPack's package (built here if missing).
ls build/package/packages/omnidir_1.2.0_*.deb > /dev/null 2>&1 || cmake --workflow --preset package
deb_work=$(mktemp -d)
git clone -q . "$deb_work/omnidir"
(cd "$deb_work" && dpkg-source -b omnidir)
(cd "$deb_work/omnidir" &&
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) DEB_BUILD_OPTIONS="parallel=$(nproc)" \
        dpkg-buildpackage -us -uc -b)
lintian --pedantic --display-info --fail-on error,warning \
    "$deb_work"/omnidir_1.2.0.dsc "$deb_work"/omnidir_1.2.0_*.changes
# Control-flow protection is left out: this release's C library start files do not carry it, so
# no program linked here can. The libraries are built with the same flags, but none of their
# calls into the C library has a size the compiler can check, which hardening-check takes for a
# missing _FORTIFY_SOURCE: theirs is left out.
hardening-check --nocfprotection "$deb_work"/omnidir/debian/omnidir/usr/bin/*
# shellcheck disable=SC2046 # one argument per library
hardening-check --nocfprotection --nofortify \
    $(find "$deb_work"/omnidir/debian/*/usr/lib -type f -name '*.so*')
bash tests/package/same_contents.sh build/package/packages/omnidir_1.2.0_*.deb \
    "$deb_work"/omnidir_1.2.0_*.deb
bash tests/package/check_package.sh "$deb_work"/omnidir_1.2.0_*.deb \
    "$deb_work/omnidir/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/omnidir"
bash tests/package/run_autopkgtests.sh "$deb_work"
rm -rf "$deb_work"
