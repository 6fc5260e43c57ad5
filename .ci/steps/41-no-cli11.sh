# With only a compiler, CMake and Ninja: the table tool is left out with one message naming its
# package, and the calculator builds and runs. Needs: g++, CMake, Ninja.
mkdir -p build
cmake -S . -B build/no-cli11 -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON -DOMNIDIR_TESTS=OFF |
    tee build/no-cli11.log
grep -x -- '-- omnidir-table is not built: it needs libcli11-dev (apt-get install libcli11-dev)' \
    build/no-cli11.log
cmake --build build/no-cli11
if [ -e build/no-cli11/table/omnidir-table ]; then
    echo "omnidir-table was built without CLI11" >&2
    exit 1
fi
printf 'n\n30 90\n0 0\n' | build/no-cli11/omnidir | tee build/no-cli11.run
grep -q 'Omni pattern directivity:       5.64' build/no-cli11.run
