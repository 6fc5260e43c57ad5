# The fuzzers for a bounded time each (FUZZ_SECONDS, 60 by default), from their corpora. Any
# crash, leak, sanitizer report or hang (-timeout) fails the step. Needs: clang and its runtime
# (libclang-rt-14-dev).
cmake --preset fuzz
cmake --build --preset fuzz
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
for fuzzer in build/fuzz/fuzz/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    name="$(basename "$fuzzer" _fuzz)"
    corpus="fuzz/corpus/$name"
    work="build/fuzz/work/$name"
    mkdir -p "$work"
    seeds=()
    [ -d "$corpus" ] && seeds=("$corpus")
    echo "--- $name for ${FUZZ_SECONDS}s"
    "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" "${seeds[@]}"
done
