# The 64-bit ARM cross build's programs under qemu-user: every end-to-end case, the table
# identity and the other whole-process tests (the unit tests too take minutes under the
# emulator: `cmake --workflow --preset aarch64` runs them), then the estimate's terms on a
# strided set of inputs (in the dialog's range [0.01, 400], and over every pattern) and the fixed
# pair file at nine decimals against this machine's. Needs: the tool chain (the cross compiler,
# qemu-user, cairo for arm64); builds the host's term_bits and table tool if the suite has not.
cmake --preset release-tests > /dev/null
cmake --build --preset release-tests --target term_bits omnidir-table
cmake --preset aarch64
cmake --build --preset aarch64 --target omnidir omnidir-table term_bits
ctest --preset aarch64 -L e2e
for inputs in "1021" "65521 0 0xFFFFFFFF"; do
    # shellcheck disable=SC2086 # the stride and the range are separate arguments
    bash tests/cross/compare_term_bits.sh build/release-tests/tests/term_bits \
        build/aarch64/tests/term_bits qemu-aarch64 -L / -- $inputs
done
bash tests/cross/compare_pair_file.sh build/release-tests/table/omnidir-table \
    build/aarch64/table/omnidir-table qemu-aarch64 -L /
