#!/usr/bin/env bash
# Batch speed of the dialog, as a script drives it. One generated session (PAIRS lines of pairs,
# then 0 0) is run with the log file on (answer y and a file name) and off (answer n), with
# standard input from a regular file and with the same bytes through a pipe. For each of the four
# it reports system calls per input line by kind (strace -c -f, on a shorter session of the same
# lines), and from timed runs without strace lines per second, user CPU per line and peak memory:
# medians over RUNS rounds, every round running each case (and each executable) once, interleaved,
# so that a busy machine slows all of them alike. Then one line of LONG_MB megabytes through a pipe: its time
# and peak memory against the line's size.
#
# The start: STARTUP_RUNS runs of the shortest session (printf 'n\n0 0\n' | EXE) against as many
# of a C program that prints the title (TITLE, built by the bench preset as print_title), in
# STARTUP_ROUNDS rounds that take each program in turn; the time of one start is the median over
# the rounds, and its ratio to the C program's the median of the rounds' ratios. The instructions:
# user-space instructions per line of a session of CG_PAIRS pairs from a file with the log on
# (valgrind's callgrind, which counts the same under load) and the functions that take the most.
#
# Usage: bench/batch_speed.sh [EXE] [[NAME=]BASELINE_EXE...]   (optimised builds are meant)
# Settings from the environment: PAIRS (1000000), RUNS (5), LONG_MB (100), LONG_RUNS (3),
# STRACE_PAIRS (20000: the calls per line do not depend on the length, and a traced call is slow),
# FORMAT (integers: "30 90"; decimals: "30.25 90.50", as values are copied from a log file),
# OUTPUT (where standard output goes in the batch runs: null, /dev/null, by default; file, a
# regular file in the working directory, as `omnidir < pipe > file` writes it),
# SECTIONS (the parts to run, of "batch startup instructions"; all by default), TITLE,
# STARTUP_RUNS (1000), STARTUP_ROUNDS (10), CG_PAIRS (200000), CG_TOP (8 functions), and PIN
# (a processor list for taskset: the whole script runs there, so a loaded machine slows every
# program alike).
# With BASELINE_EXE (the same program before a change, say; named NAME, or baseline1, 2, ...)
# every figure is given for each, from the same rounds; the targets are held against EXE. A
# baseline named peer (peer=build/bench/bench/batch_peer: the same dialog written with the C++
# streams) is the compiled peer the log-off time is held against. FLOOR names batch_floor (built by the bench
# preset: the same system calls per line and no work), run in the same rounds: the floor under
# the user CPU and the line rates on this machine.
set -u

if [ -n "${PIN:-}" ] && [ -z "${BATCH_SPEED_PINNED:-}" ]; then
    BATCH_SPEED_PINNED=1 exec taskset -c "$PIN" "$0" "$@"
fi

exe=${1:-${OMNIDIR_EXE:-build/release/omnidir}}
baselines=("${@:2}")
floor=${FLOOR:-}
pairs=${PAIRS:-1000000}
runs=${RUNS:-5}
long_mb=${LONG_MB:-100}
long_runs=${LONG_RUNS:-3}
strace_pairs=${STRACE_PAIRS:-20000}
format=${FORMAT:-integers}
output=${OUTPUT:-null}
sections=${SECTIONS:-batch startup instructions}
title=${TITLE:-}
startup_runs=${STARTUP_RUNS:-1000}
startup_rounds=${STARTUP_ROUNDS:-10}
cg_pairs=${CG_PAIRS:-200000}
cg_top=${CG_TOP:-8}

# The targets the figures are held against.
max_startup_ratio=1.6      # one start / one start of the C program that prints the title
max_pipe_time_ratio=1.15   # pipe time / regular file time, log on
max_pipe_input_calls=2     # read-side calls per line through a pipe
max_user_ns_per_line=750   # user CPU per line, log on
max_instructions=3500      # user-space instructions per line, log on, from a file
max_floor_ratio_log=1.15   # whole-process time / the floor's, log on, from a file
max_floor_ratio_nolog=1.3  # the same, log off
min_peer_ratio_nolog=2     # the peer's whole-process time / ours, log off, from a file
max_long_line_seconds=2    # the long line through a pipe
max_long_line_memory=1.4   # peak memory / the long line's size

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
wanted() { [[ " $sections " == *" $1 "* ]]; }
for e in "$exe" "${baselines[@]#*=}" ${floor:+"$floor"} ${title:+"$title"}; do
    [ -x "$e" ] || { echo "batch_speed: no executable at $e" >&2; exit 2; }
done
if wanted startup && [ -z "$title" ]; then
    echo "batch_speed: the start is timed against TITLE (print_title of the bench preset)" >&2
    exit 2
fi
if wanted instructions && ! command -v valgrind > /dev/null; then
    echo "batch_speed: valgrind is needed for the instructions (or leave them out of SECTIONS)" >&2
    exit 2
fi
[ -n "$title" ] && title=$(absolute "$title")
for tool in strace /usr/bin/time awk; do
    command -v "$tool" > /dev/null || { echo "batch_speed: $tool is needed" >&2; exit 2; }
done
exe=$(absolute "$exe")
names=(exe)
declare -A path=([exe]=$exe)
for ((i = 0; i < ${#baselines[@]}; i++)); do
    b=${baselines[i]}
    name=baseline$((i + 1))
    [[ $b == *=* ]] && name=${b%%=*}
    path[$name]=$(absolute "${b#*=}")
    names+=("$name")
done
if [ -n "$floor" ]; then
    path[floor]=$(absolute "$floor")
    names+=(floor)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# The sessions: pairs that cycle through valid beamwidths and angles.
pairs_text() {
    if [ "$format" = decimals ]; then
        awk -v n="$pairs" 'BEGIN { for (i = 0; i < n; i++) printf "%.2f %.2f\n", 5 + (i * 7) % 175 + (i % 4) * 0.25, 1 + (i * 13) % 179 + (i % 3) * 0.5 }'
    else
        awk -v n="$pairs" 'BEGIN { for (i = 0; i < n; i++) printf "%d %d\n", 5 + (i * 7) % 175, 1 + (i * 13) % 179 }'
    fi
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
med() { tr ' ' '\n' <<< "$1" | grep . | median; }
declare -A result

programs=("${names[@]}")
[ -n "$floor" ] && unset 'programs[-1]' # the floor does no dialog to start or count

verdict() { awk "BEGIN { exit !($1) }" && echo met || echo MISSED; }

if wanted startup; then
    # One start: the shortest session through a pipe, as a script's first call makes it.
    path[title]=$title
    per_round=$(((startup_runs + startup_rounds - 1) / startup_rounds))
    declare -A start_ns start_ratio
    for ((round = 0; round < startup_rounds; round++)); do
        declare -A this_round=()
        for name in title "${programs[@]}"; do
            e=${path[$name]}
            t0=$(date +%s%N)
            for ((i = 0; i < per_round; i++)); do
                printf 'n\n0 0\n' | "$e" > /dev/null 2>&1
            done
            t1=$(date +%s%N)
            this_round[$name]=$(((t1 - t0) / per_round))
            start_ns[$name]+="${this_round[$name]} "
        done
        for name in "${programs[@]}"; do
            start_ratio[$name]+="$(awk -v a="${this_round[$name]}" -v b="${this_round[title]}" 'BEGIN { print a / b }') "
        done
    done
    echo
    printf 'start-up: printf '"'"'n\\n0 0\\n'"'"' | EXE, %d runs of each in %d rounds; medians over the rounds\n' \
        "$((per_round * startup_rounds))" "$startup_rounds"
    printf '  %-10s %10s %12s\n' program "us a start" "x the title"
    printf '  %-10s %10.0f %12s\n' title "$(med "${start_ns[title]}" | awk '{ print $1 / 1000 }')" 1
    for name in "${programs[@]}"; do
        us=$(med "${start_ns[$name]}" | awk '{ print $1 / 1000 }')
        ratio=$(med "${start_ratio[$name]}" | awk '{ printf "%.2f", $1 }')
        result[$name:startup]=$ratio
        printf '  %-10s %10.0f %12s\n' "$name" "$us" "$ratio"
    done
    printf 'target: a start at most %sx the title'"'"'s (%sx): %s\n' "$max_startup_ratio" \
        "${result[exe:startup]}" "$(verdict "${result[exe:startup]} <= $max_startup_ratio")"
fi

if wanted instructions; then
    { printf 'y\nlog.txt\n'; pairs=$cg_pairs pairs_text; printf '0 0\n'; } > counted.txt
    echo
    printf 'instructions: %d pairs from a file, log on (callgrind, user space, all threads)\n' "$cg_pairs"
    for name in "${programs[@]}"; do
        rm -f log.txt callgrind.out
        valgrind --tool=callgrind --callgrind-out-file=callgrind.out "${path[$name]}" \
            < counted.txt > /dev/null 2> /dev/null
        total=$(callgrind_annotate callgrind.out 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
        per_line=$(awk -v t="$total" -v n="$((cg_pairs + 3))" 'BEGIN { printf "%.0f", t / n }')
        result[$name:instructions]=$per_line
        printf '  %s: %s instructions per line; the top functions, per line:\n' "$name" "$per_line"
        callgrind_annotate callgrind.out 2> /dev/null |
            awk -v n="$((cg_pairs + 3))" -v top="$cg_top" '
                /file:function/ { listing = 1; next }
                listing && /^ *[0-9,]+ / && shown < top {
                    count = $1; gsub(",", "", count)
                    name = $0; sub(/^ *[0-9,]+ +\([^)]*\) +/, "", name); sub(/ \[.*$/, "", name)
                    sub(/^[^:]*:/, "", name); sub(/\(.*$/, "", name)
                    printf "    %7.0f  %s\n", count / n, name; shown++ }'
    done
    printf 'target: at most %s instructions per line (%s): %s\n' "$max_instructions" \
        "${result[exe:instructions]}" "$(verdict "${result[exe:instructions]} <= $max_instructions")"
fi

wanted batch || exit 0

pairs_text > pairs.txt
{ printf 'y\nlog.txt\n'; cat pairs.txt; printf '0 0\n'; } > session_log.txt
{ printf 'n\n'; cat pairs.txt; printf '0 0\n'; } > session_nolog.txt
{ printf 'y\nlog.txt\n'; head -n "$strace_pairs" pairs.txt; printf '0 0\n'; } > traced_log.txt
{ printf 'n\n'; head -n "$strace_pairs" pairs.txt; printf '0 0\n'; } > traced_nolog.txt
rm pairs.txt
declare -A lines=([log]=$((pairs + 3)) [nolog]=$((pairs + 2)))
case $output in
null) out_file=/dev/null ;;
file) out_file=$work/out.txt ;;
*) echo "batch_speed: OUTPUT is null or file" >&2; exit 2 ;;
esac
declare -A traced_lines=([log]=$((strace_pairs + 3)) [nolog]=$((strace_pairs + 2)))
# The long line: blanks, then the pair, so that the whole line is scanned; then the stop.
{
    printf 'n\n'
    head -c $((long_mb * 1000000)) /dev/zero | tr '\0' ' '
    printf '30 90\n0 0\n'
} > long.txt
long_bytes=$((long_mb * 1000000 + 6))

# run NAME INPUT HOW: one timed run of executable NAME; prints "elapsed user peak_kb status".
run() {
    local e=${path[$1]} input=$2 how=$3
    rm -f log.txt out.txt
    if [ "$how" = file ]; then
        /usr/bin/time -o time.txt -f '%e %U %M %x' "$e" < "$input" > "$out_file" 2> /dev/null
    else
        cat "$input" | /usr/bin/time -o time.txt -f '%e %U %M %x' "$e" > "$out_file" 2> /dev/null
    fi
    tail -n 1 time.txt
}

# calls NAME INPUT HOW: system calls of the executable alone by kind, "kind count" lines.
calls() {
    local e=${path[$1]} input=$2 how=$3
    rm -f log.txt out.txt
    if [ "$how" = file ]; then
        strace -c -f -o strace.txt "$e" < "$input" > "$out_file" 2> /dev/null
    else
        cat "$input" | strace -c -f -o strace.txt "$e" > "$out_file" 2> /dev/null
    fi
    # The rows: "% time seconds usecs/call calls [errors] syscall"; the errors column may be
    # empty, so the count is the fourth field and the name the last.
    awk '$NF != "total" && $NF != "syscall" && $4 ~ /^[0-9]+$/ { print $NF, $4 }' strace.txt
}


cases=()
for log in log nolog; do
    for how in file pipe; do
        cases+=("$log:$how")
    done
done

# Every case must end normally with the whole log written, or the figures mean nothing.
for name in "${names[@]}"; do
    for c in "${cases[@]}"; do
        log=${c%%:*}
        how=${c##*:}
        read -r _ _ _ status < <(run "$name" "session_$log.txt" "$how")
        logged=$(grep -c 'Omni pattern directivity' log.txt 2> /dev/null)
        want=$pairs
        [ "$log" = log ] || want=0
        if [ "$status" != 0 ] || [ "${logged:-0}" -ne "$want" ]; then
            echo "batch_speed: $name, $c ended with status $status, ${logged:-0} results logged" >&2
            exit 1
        fi
    done
done

printf 'session: %d pairs typed as %s; %d bytes with the log on, %d off; standard output to %s; medians of %d rounds\n' \
    "$pairs" "$format" "$(wc -c < session_log.txt)" "$(wc -c < session_nolog.txt)" "$out_file" "$runs"

declare -A elapsed user peak
for ((round = 0; round < runs; round++)); do
    for c in "${cases[@]}"; do
        for name in "${names[@]}"; do
            read -r e u m _ < <(run "$name" "session_${c%%:*}.txt" "${c##*:}")
            elapsed[$name:$c]+="$e "
            user[$name:$c]+="$u "
            peak[$name:$c]+="$m "
        done
    done
done

for name in "${names[@]}"; do
    echo
    echo "$name: ${path[$name]}"
    printf '  %-11s %10s %9s %9s %9s  %s\n' case lines/s s "user ns" "peak KB" \
        "system calls per line by kind (strace -c -f)"
    for c in "${cases[@]}"; do
        log=${c%%:*}
        n=${lines[$log]}
        e=$(med "${elapsed[$name:$c]}")
        u=$(med "${user[$name:$c]}")
        m=$(med "${peak[$name:$c]}")
        kinds=$(calls "$name" "traced_$log.txt" "${c##*:}" |
            awk -v n="${traced_lines[$log]}" '{ total += $2; if ($2 / n >= 0.005) printf " %s %.2f", $1, $2 / n }
                           $1 == "read" || $1 == "tee" || $1 == "readv" || $1 == "splice" { input += $2 }
                           END { printf " | all %.2f, input %.2f", total / n, input / n }')
        result[$name:$c:seconds]=$e
        result[$name:$c:user]=$(awk -v u="$u" -v n="$n" 'BEGIN { printf "%.0f", u * 1e9 / n }')
        result[$name:$c:input]=$(awk -F'input ' '{ print $2 }' <<< "$kinds")
        printf '  %-11s %10.0f %9.3f %9s %9s %s\n' "$c" "$(awk -v e="$e" -v n="$n" 'BEGIN { print (e > 0 ? n / e : 0) }')" \
            "$e" "${result[$name:$c:user]}" "$m" "$kinds"
    done
    printf '  pipe / regular file time: log on %.2fx, log off %.2fx\n' \
        "$(awk -v p="${result[$name:log:pipe:seconds]}" -v f="${result[$name:log:file:seconds]}" 'BEGIN { print p / f }')" \
        "$(awk -v p="${result[$name:nolog:pipe:seconds]}" -v f="${result[$name:nolog:file:seconds]}" 'BEGIN { print p / f }')"
done

echo
printf 'one line of %d bytes through a pipe: medians of %d runs\n' "$long_bytes" "$long_runs"
declare -A long_e long_m
for ((round = 0; round < long_runs; round++)); do
    for name in "${names[@]}"; do
        read -r e _ m status < <(run "$name" long.txt pipe)
        if [ "$status" != 0 ]; then
            echo "batch_speed: $name, the long line ended with status $status" >&2
            exit 1
        fi
        long_e[$name]+="$e "
        long_m[$name]+="$m "
    done
done
for name in "${names[@]}"; do
    e=$(med "${long_e[$name]}")
    m=$(med "${long_m[$name]}")
    ratio=$(awk -v m="$m" -v b="$long_bytes" 'BEGIN { printf "%.2f", m * 1024 / b }')
    result[$name:long:seconds]=$e
    result[$name:long:memory]=$ratio
    printf '  %-8s %8.2f s, peak %d KB, %sx the line\n' "$name" "$e" "$m" "$ratio"
done

echo
pipe_ratio=$(awk -v p="${result[exe:log:pipe:seconds]}" -v f="${result[exe:log:file:seconds]}" 'BEGIN { printf "%.2f", p / f }')
printf 'target: pipe within %sx the regular file'"'"'s time (log on %sx): %s\n' "$max_pipe_time_ratio" \
    "$pipe_ratio" "$(verdict "$pipe_ratio <= $max_pipe_time_ratio")"
printf 'target: at most %s input calls per line on a pipe (log on %s, off %s): %s\n' \
    "$max_pipe_input_calls" "${result[exe:log:pipe:input]}" "${result[exe:nolog:pipe:input]}" \
    "$(verdict "${result[exe:log:pipe:input]} <= $max_pipe_input_calls && ${result[exe:nolog:pipe:input]} <= $max_pipe_input_calls")"
printf 'target: user CPU per line with the log at most %s ns (file %s, pipe %s): %s\n' \
    "$max_user_ns_per_line" "${result[exe:log:file:user]}" "${result[exe:log:pipe:user]}" \
    "$(verdict "${result[exe:log:file:user]} <= $max_user_ns_per_line && ${result[exe:log:pipe:user]} <= $max_user_ns_per_line")"
if [ -n "$floor" ]; then
    printf '        the floor, its system calls alone: file %s ns, pipe %s ns per line\n' \
        "${result[floor:log:file:user]}" "${result[floor:log:pipe:user]}"
    # Whole-process time against the floor's, from the same rounds.
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
    for log in log nolog; do
        for how in file pipe; do
            result[floor_ratio:$log:$how]=$(ratio "${result[exe:$log:$how:seconds]}" "${result[floor:$log:$how:seconds]}")
        done
    done
    printf 'target: time at most %sx the floor'"'"'s with the log on (file %sx, pipe %sx): %s\n' \
        "$max_floor_ratio_log" "${result[floor_ratio:log:file]}" "${result[floor_ratio:log:pipe]}" \
        "$(verdict "${result[floor_ratio:log:file]} > 0 && ${result[floor_ratio:log:file]} <= $max_floor_ratio_log")"
    printf 'target: time at most %sx the floor'"'"'s with the log off (file %sx, pipe %sx): %s\n' \
        "$max_floor_ratio_nolog" "${result[floor_ratio:nolog:file]}" "${result[floor_ratio:nolog:pipe]}" \
        "$(verdict "${result[floor_ratio:nolog:file]} > 0 && ${result[floor_ratio:nolog:file]} <= $max_floor_ratio_nolog")"
fi
if [ -n "${path[peer]:-}" ]; then
    peer_file=$(awk -v a="${result[peer:nolog:file:seconds]}" -v b="${result[exe:nolog:file:seconds]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    peer_pipe=$(awk -v a="${result[peer:nolog:pipe:seconds]}" -v b="${result[exe:nolog:pipe:seconds]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf 'target: with the log off at least %sx as fast as the peer (file %sx, pipe %sx): %s\n' \
        "$min_peer_ratio_nolog" "$peer_file" "$peer_pipe" "$(verdict "$peer_file >= $min_peer_ratio_nolog")"
fi
printf 'target: the long line in under %s s (%s s): %s\n' "$max_long_line_seconds" \
    "${result[exe:long:seconds]}" "$(verdict "${result[exe:long:seconds]} < $max_long_line_seconds")"
printf 'target: its peak memory at most %sx the line (%sx): %s\n' "$max_long_line_memory" \
    "${result[exe:long:memory]}" "$(verdict "${result[exe:long:memory]} <= $max_long_line_memory")"
