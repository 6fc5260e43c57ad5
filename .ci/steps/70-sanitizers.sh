# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer. Needs: the tool chain.
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
