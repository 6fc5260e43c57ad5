#!/usr/bin/env bash
# Speed of omnidir-table over one file of pairs, against the awk one-liner an engineer would
# otherwise use, in the same run on the same file, both pinned to one processor: rows per second
# (best wall time of several rounds, output to /dev/null), the ratio of every round (a round runs
# each once, in turn, so that a busy spell slows both sides of its ratio) and the peak resident
# memory of each. Every round must reach the target ratio, or the script says which did not and
# fails. Memory must stay bounded: the tool reads a block at a time, so four times the rows may
# not take more memory. Also counts the rows where awk's double-precision formula prints another
# number than the tool (and the dialog) at two decimals, and times both once over a file whose
# values never repeat, for what a file gives that the tool cannot keep terms of (not held to the
# target).
#
# Usage: [PIN=CPU] bench/table_speed.sh [OMNIDIR_TABLE] [PAIRS] [RUNS]   (an optimised build is
# meant). PIN is the processor both run on, 2 when not given: the processors of one machine may
# differ in speed, and one fixed processor makes one run comparable with another.
set -u

exe=${1:-${OMNIDIR_TABLE:-build/release/table/omnidir-table}}
pairs=${2:-1000000}
runs=${3:-7}
pin=${PIN:-2}
# The targets the figures are held against: the speed in every round.
min_speed_ratio=2
max_memory_growth_kb=1024

# The baseline, as engineers write it.
awk_formula='{pi=atan2(0,-1); printf "%.2f\n", 10*log(1/sin($2*pi/180))/log(10)+10*log(101/($1-0.0027*$1*$1))/log(10)}'

[ -x "$exe" ] || { echo "table_speed: no executable at $exe" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "table_speed: GNU time (/usr/bin/time) is needed" >&2; exit 2; }
command -v taskset > /dev/null || { echo "table_speed: taskset (util-linux) is needed" >&2; exit 2; }
taskset -c "$pin" true 2> /dev/null || { echo "table_speed: cannot run on processor $pin (PIN)" >&2; exit 2; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# Pairs as a measurement file holds them: two decimals, beamwidths 5 to 180, Theta 1 to 179.
make_pairs() {
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%.2f,%.2f\n", 5 + (i * 7) % 175 + (i % 4) * 0.25, 1 + (i * 13) % 178 + (i % 3) * 0.5 }'
}
# Pairs whose values never repeat, as precise measurements might hold them.
make_distinct_pairs() {
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%.6f,%.6f\n", 5 + i * 175 / n, 1 + i * 178 / n }'
}
make_pairs "$pairs" > pairs.csv
make_pairs $((4 * pairs)) > pairs4.csv
make_distinct_pairs "$pairs" > distinct.csv

run_table() { taskset -c "$pin" "$exe" --input "$1" > /dev/null; }
run_awk() { taskset -c "$pin" awk -F, "$awk_formula" "$1" > /dev/null; }

seconds_now() { date +%s.%N; }
seconds_of() {
    local start end
    start=$(seconds_now)
    "run_$1" "${2:-pairs.csv}"
    end=$(seconds_now)
    echo "$end - $start" | bc -l
}
smallest() { printf '%s\n' "$@" | sort -g | head -1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Peak resident set size in kilobytes.
peak_kb() {
    local how=$1 file=$2
    /usr/bin/time -f %M -o rss.txt bash -c "$(declare -f "run_$how"); pin='$pin'; exe='$exe'; awk_formula='$awk_formula'; run_$how $file"
    tail -1 rss.txt
}

# Every row must come out, or the figures mean nothing.
"$exe" --input pairs.csv > table.csv
status=$?
rows=$(($(wc -l < table.csv) - 1))
if [ "$status" -ne 0 ] || [ "$rows" -ne "$pairs" ]; then
    echo "table_speed: omnidir-table ended with status $status, $rows rows" >&2
    exit 1
fi
awk -F, "$awk_formula" pairs.csv > awk.txt
differ=$(tail -n +2 table.csv | cut -d, -f3 | paste -d' ' - awk.txt | awk '$1 != $2' | wc -l)

# The machine is shared: the two run in turn, and each pair of runs gives one ratio, so that a
# busy spell slows both sides of a ratio rather than one side of the best times. Which runs first
# changes from round to round.
table_times=() awk_times=() ratios=() slow_rounds=()
for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
        t=$(seconds_of table)
        a=$(seconds_of awk)
    else
        a=$(seconds_of awk)
        t=$(seconds_of table)
    fi
    table_times+=("$t")
    awk_times+=("$a")
    r=$(echo "scale=3; $a / $t" | bc -l)
    ratios+=("$r")
    [ "$(echo "$r >= $min_speed_ratio" | bc -l)" = 1 ] || slow_rounds+=($((i + 1)))
done
table_seconds=$(smallest "${table_times[@]}")
awk_seconds=$(smallest "${awk_times[@]}")
ratio=$(median "${ratios[@]}")
lowest_ratio=$(smallest "${ratios[@]}")
distinct_table=$(seconds_of table distinct.csv)
distinct_awk=$(seconds_of awk distinct.csv)
table_kb=$(peak_kb table pairs.csv)
table4_kb=$(peak_kb table pairs4.csv)
awk_kb=$(peak_kb awk pairs.csv)

rate() { echo "scale=0; $pairs / $1" | bc -l; }
table_rate=$(rate "$table_seconds")
awk_rate=$(rate "$awk_seconds")
growth=$((table4_kb - table_kb))

printf 'file: %d pairs, %d bytes; %d rounds of each in turn on processor %s; awk is %s\n' \
    "$pairs" "$(wc -c < pairs.csv)" "$runs" "$pin" "$(readlink -f "$(command -v awk)")"
for ((i = 0; i < runs; i++)); do
    printf 'round %d: omnidir-table %.3f s (%d rows/s), awk %.3f s (%d rows/s): %.2fx\n' $((i + 1)) \
        "${table_times[i]}" "$(rate "${table_times[i]}")" "${awk_times[i]}" \
        "$(rate "${awk_times[i]}")" "${ratios[i]}"
done
printf 'omnidir-table: %.3f s, %d rows/s, peak %d kB (%d kB for %d pairs)\n' \
    "$table_seconds" "$table_rate" "$table_kb" "$table4_kb" $((4 * pairs))
printf 'awk one-liner: %.3f s, %d rows/s, peak %d kB\n' "$awk_seconds" "$awk_rate" "$awk_kb"
printf 'omnidir-table / awk: %.2fx the rows per second (median of the rounds; the lowest %.2fx)\n' \
    "$ratio" "$lowest_ratio"
printf 'values that never repeat (%d bytes, once, not held to the target): omnidir-table %d rows/s, awk %d rows/s: %.2fx\n' \
    "$(wc -c < distinct.csv)" "$(rate "$distinct_table")" "$(rate "$distinct_awk")" \
    "$(echo "scale=3; $distinct_awk / $distinct_table" | bc -l)"
printf 'rows where awk prints another number: %d of %d\n' "$differ" "$pairs"
verdict() { [ "$1" = 1 ] && echo met || echo MISSED; }
speed_ok=$([ "${#slow_rounds[@]}" -eq 0 ] && echo 1 || echo 0)
memory_ok=$([ "$growth" -le "$max_memory_growth_kb" ] && echo 1 || echo 0)
if [ "$speed_ok" = 1 ]; then
    printf 'target: at least %sx the awk rows per second in every round: met\n' "$min_speed_ratio"
else
    printf 'target: at least %sx the awk rows per second in every round: MISSED in %d of %d (rounds %s)\n' \
        "$min_speed_ratio" "${#slow_rounds[@]}" "$runs" "${slow_rounds[*]}"
fi
printf 'target: four times the rows in at most %d kB more memory (%d kB more): %s\n' \
    "$max_memory_growth_kb" "$growth" "$(verdict "$memory_ok")"
[ "$speed_ok" = 1 ] && [ "$memory_ok" = 1 ]
