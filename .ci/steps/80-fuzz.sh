# The fuzzers for a bounded time each (FUZZ_SECONDS, 60 by default), from their corpora, as many
# at once as the machine has cores (each fuzzer runs on one). Any crash, leak, sanitizer report
# or hang (-timeout) fails the step; each fuzzer's log is printed when it ends. Needs: clang and
# its runtime (libclang-rt-14-dev).
cmake --preset fuzz
cmake --build --preset fuzz
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
jobs=$(nproc)
logs=build/fuzz/logs
mkdir -p "$logs"

fuzz_one() { # FUZZER
    local name corpus work seeds=()
    name="$(basename "$1" _fuzz)"
    corpus="fuzz/corpus/$name"
    work="build/fuzz/work/$name"
    mkdir -p "$work"
    [ -d "$corpus" ] && seeds=("$corpus")
    "$1" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" "${seeds[@]}" > "$logs/$name.log" 2>&1
}

failed=0
report() { # NAME STATUS
    echo "--- $1 for ${FUZZ_SECONDS}s: $([ "$2" -eq 0 ] && echo ok || echo "FAILED (status $2)")"
    if [ "$2" -eq 0 ]; then grep '^stat::' "$logs/$1.log" || true; else cat "$logs/$1.log"; fi
}
# The next fuzzer to end: its report, and whether it failed.
declare -A running=()
reap_one() {
    local pid status=0
    wait -n -p pid || status=$?
    report "${running[$pid]}" "$status"
    [ "$status" -eq 0 ] || failed=1
    unset "running[$pid]"
}
for fuzzer in build/fuzz/fuzz/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    [ "${#running[@]}" -lt "$jobs" ] || reap_one
    fuzz_one "$fuzzer" &
    running[$!]="$(basename "$fuzzer" _fuzz)"
done
while [ "${#running[@]}" -gt 0 ]; do reap_one; done
[ "$failed" -eq 0 ]
