# A clang build with warnings as errors. Needs: clang.
cmake --preset clang
cmake --build --preset clang
