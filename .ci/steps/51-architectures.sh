# Debian's other release architectures, each cross-built with Debian's cross compiler and run
# under qemu-user: i386 (x87 arithmetic), armel, armhf, mips64el, mipsel, ppc64el and s390x
# (big-endian). For each: the calculator, the table tool (without cairo: SVG plots alone) and
# term_bits build; the estimate's terms on a strided set of inputs and the fixed pair file at
# nine decimals equal this machine's bit for bit; the dialog's end-to-end cases in pipe and
# redirected modes give the same bytes. Every architecture is checked before the step fails.
# Needs: the tool chain (the cross compilers, qemu-user); builds the host's term_bits and table
# tool if the suite has not.
cmake --preset release-tests > /dev/null
cmake --build --preset release-tests --target term_bits omnidir-table
failed=""
while read -r arch triple qemu; do
    echo "--- $arch ($triple, $qemu)"
    started=$(date +%s)
    ok=yes
    cmake --preset "$arch" > /dev/null
    cmake --build --preset "$arch" --target omnidir omnidir-table term_bits > "build/$arch.log" ||
        { tail -n 40 "build/$arch.log"; failed="$failed $arch"; continue; }
    emulator=("$qemu" -L "/usr/$triple" -E "LD_LIBRARY_PATH=/usr/$triple/lib")
    for inputs in "1021" "65521 0 0xFFFFFFFF"; do
        # shellcheck disable=SC2086 # the stride and the range are separate arguments
        bash tests/cross/compare_term_bits.sh build/release-tests/tests/term_bits \
            "build/$arch/tests/term_bits" "${emulator[@]}" -- $inputs || ok=no
    done
    bash tests/cross/compare_pair_file.sh build/release-tests/table/omnidir-table \
        "build/$arch/table/omnidir-table" "${emulator[@]}" || ok=no
    if ! python3 tests/e2e/run_e2e.py --exe "build/$arch/tests/emulated/omnidir" --emulated \
            --mode pipe --mode redirected tests/e2e/cases/*.case > "build/$arch.e2e.txt"; then
        grep -A20 '^FAIL' "build/$arch.e2e.txt" || true
        ok=no
    fi
    echo "$arch: $(tail -n 1 "build/$arch.e2e.txt") (pipe and redirected), $(($(date +%s) - started)) s"
    [ "$ok" = yes ] || failed="$failed $arch"
done <<'ARCHITECTURES'
i386 i686-linux-gnu qemu-i386
armel arm-linux-gnueabi qemu-arm
armhf arm-linux-gnueabihf qemu-arm
mips64el mips64el-linux-gnuabi64 qemu-mips64el
mipsel mipsel-linux-gnu qemu-mipsel
ppc64el powerpc64le-linux-gnu qemu-ppc64le
s390x s390x-linux-gnu qemu-s390x
ARCHITECTURES
if [ -n "$failed" ]; then
    echo "FAIL on:$failed"
    exit 1
fi
echo "every architecture: the same bits and bytes as this machine's"
