#!/usr/bin/env bash
# Batch speed of the dialog: one generated session (answer y, a log file name, PAIRS lines of
# pairs, then 0 0) run with standard input from a regular file and with the same bytes through
# a pipe, in the same run. Reports system calls per input line (strace -c -f) and pairs per
# second (best wall time of several runs, without strace), and the file/pipe ratio. The pipe is
# the baseline: it is read one byte per system call, a regular file in blocks.
#
# Usage: bench/batch_speed.sh [OMNIDIR_EXE] [PAIRS] [RUNS] [FORMAT]   (an optimised build is meant)
# FORMAT is the way the pairs are typed: `integers` ("30 90"), or `decimals` ("30.25 90.50",
# as values are copied from a log file). The pipe pays one system call per byte, so the ratio
# depends on the bytes per line: with 3 writes and 1 offset move per line from a file, it cannot
# pass (bytes per line + 3) / 4 even with no computation at all.
set -u

exe=${1:-${OMNIDIR_EXE:-build/release/omnidir}}
pairs=${2:-100000}
runs=${3:-5}
format=${4:-integers}
# The targets the figures are held against.
max_calls_per_line=5
min_speed_ratio=2.5

[ -x "$exe" ] || { echo "batch_speed: no executable at $exe" >&2; exit 2; }
command -v strace > /dev/null || { echo "batch_speed: strace is needed" >&2; exit 2; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# The session: pairs that cycle through valid beamwidths and angles.
{
    printf 'y\nlog.txt\n'
    if [ "$format" = decimals ]; then
        awk -v n="$pairs" 'BEGIN { for (i = 0; i < n; i++) printf "%.2f %.2f\n", 5 + (i * 7) % 175 + (i % 4) * 0.25, 1 + (i * 13) % 179 + (i % 3) * 0.5 }'
    else
        awk -v n="$pairs" 'BEGIN { for (i = 0; i < n; i++) printf "%d %d\n", 5 + (i * 7) % 175, 1 + (i * 13) % 179 }'
    fi
    printf '0 0\n'
} > session.txt
lines=$((pairs + 3))

run_file() { "$exe" < session.txt > /dev/null 2> /dev/null; }
run_pipe() { cat session.txt | "$exe" > /dev/null 2> /dev/null; }

# System calls of omnidir alone, per input line: "calls" column of strace's total row.
calls_of() {
    local how=$1
    rm -f log.txt
    if [ "$how" = file ]; then
        strace -c -f -o strace.txt "$exe" < session.txt > /dev/null 2> /dev/null
    else
        cat session.txt | strace -c -f -o strace.txt "$exe" > /dev/null 2> /dev/null
    fi
    awk '$NF == "total" { print ($4 ~ /^[0-9]+$/ ? $4 : $3) }' strace.txt
}
breakdown_of() {
    awk '$NF ~ /^(read|write|lseek)$/ { printf " %s %s", $NF, $4 }' strace.txt
}

seconds_now() { date +%s.%N; }
best_seconds() {
    local how=$1 best="" i start end took
    for ((i = 0; i < runs; i++)); do
        rm -f log.txt
        start=$(seconds_now)
        "run_$how"
        end=$(seconds_now)
        took=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then
            best=$took
        fi
    done
    echo "$best"
}

# Both must end normally with the whole log written, or the figures mean nothing.
for how in file pipe; do
    rm -f log.txt
    "run_$how"
    status=$?
    logged=$(grep -c 'Omni pattern directivity' log.txt 2> /dev/null || echo 0)
    if [ "$status" -ne 0 ] || [ "$logged" -ne "$pairs" ]; then
        echo "batch_speed: the $how run ended with status $status, $logged results logged" >&2
        exit 1
    fi
done

file_calls=$(calls_of file)
file_detail=$(breakdown_of)
pipe_calls=$(calls_of pipe)
pipe_detail=$(breakdown_of)
file_seconds=$(best_seconds file)
pipe_seconds=$(best_seconds pipe)

per_line() { echo "scale=2; $1 / $lines" | bc -l; }
rate() { echo "scale=0; $pairs / $1" | bc -l; }
file_rate=$(rate "$file_seconds")
pipe_rate=$(rate "$pipe_seconds")
ratio=$(echo "scale=2; $pipe_seconds / $file_seconds" | bc -l)
file_per_line=$(per_line "$file_calls")

printf 'session: %d pairs typed as %s, %d input lines, %d bytes; best of %d runs each\n' \
    "$pairs" "$format" "$lines" "$(wc -c < session.txt)" "$runs"
printf 'regular file: %8d system calls, %s per line (%s ), %.3f s, %d pairs/s\n' \
    "$file_calls" "$file_per_line" "$file_detail" "$file_seconds" "$file_rate"
printf 'pipe:         %8d system calls, %s per line (%s ), %.3f s, %d pairs/s\n' \
    "$pipe_calls" "$(per_line "$pipe_calls")" "$pipe_detail" "$pipe_seconds" "$pipe_rate"
printf 'regular file / pipe: %sx\n' "$ratio"
verdict() { [ "$1" = 1 ] && echo met || echo MISSED; }
printf 'target: at most %d calls per line from a regular file: %s\n' "$max_calls_per_line" \
    "$(verdict "$(echo "$file_per_line <= $max_calls_per_line" | bc -l)")"
printf 'target: regular file at least %sx the pipe: %s\n' "$min_speed_ratio" \
    "$(verdict "$(echo "$ratio >= $min_speed_ratio" | bc -l)")"
