# The source package from a clean clone, then the binary one without its tests
# (DEB_BUILD_OPTIONS=nocheck: the suite step runs the same suite on the same commit). lintian on
# both, the same files as CPack's .deb, every case against its binaries, and the autopkgtest
# scripts against the packages unpacked. Needs: the tool
# chain (debhelper, lintian) and CPack's package (built here if missing).
ls build/package/packages/omnidir_1.1.1_*.deb > /dev/null 2>&1 || cmake --workflow --preset package
deb_work=$(mktemp -d)
git clone -q . "$deb_work/omnidir"
(cd "$deb_work" && dpkg-source -b omnidir)
(cd "$deb_work/omnidir" &&
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
        dpkg-buildpackage -us -uc -b)
lintian --pedantic --display-info --fail-on error,warning \
    "$deb_work"/omnidir_1.1.1.dsc "$deb_work"/omnidir_1.1.1_*.changes
bash tests/package/same_contents.sh build/package/packages/omnidir_1.1.1_*.deb \
    "$deb_work"/omnidir_1.1.1_*.deb
bash tests/package/check_package.sh "$deb_work"/omnidir_1.1.1_*.deb \
    "$deb_work/omnidir/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/omnidir"
bash tests/package/run_autopkgtests.sh "$deb_work"
rm -rf "$deb_work"
