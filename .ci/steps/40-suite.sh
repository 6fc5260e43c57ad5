# The optimised build with every test, warnings as errors; what it did not run, and why.
# Needs: the tool chain.
mkdir -p build
cmake --workflow --preset release-tests 2>&1 | tee build/release-tests.log
python3 tests/skipped_tests.py build/release-tests build/release-tests.log
