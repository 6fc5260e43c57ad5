# CPack's package: lintian, the man page, every end-to-end case against its binary. Needs: the
# tool chain; builds the package as the README does if the README's step has not.
ls build/package/packages/omnidir_1.2.0_*.deb > /dev/null 2>&1 || cmake --workflow --preset package
bash tests/package/check_package.sh build/package/packages/omnidir_1.2.0_*.deb build/package/omnidir
