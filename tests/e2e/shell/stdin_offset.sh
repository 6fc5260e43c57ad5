#!/usr/bin/env bash
# Standard input shared with the commands that run after omnidir: whatever omnidir did not read
# must still be there for them. `(omnidir; cat) < file` has cat print exactly the lines omnidir
# did not take (a regular file is read in blocks, and the shared offset is put back after every
# record), and `cat file | (omnidir; cat)` must leave the same remainder (a pipe is peeked at and
# read up to each line end), also through a named FIFO and from a writer that puts the input in
# small pieces at random moments, so that lines arrive split across writes. Checked for a normal
# stop, error stops and end of input, also where the writer closes in the middle of a line.
set -u

exe=${OMNIDIR_EXE:?OMNIDIR_EXE must name the omnidir executable}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

passed=0
failed=0

# Writes input.txt to standard output in pieces of 1 to 7 bytes, pausing before some of them.
write_in_pieces() {
    local text i=0 n
    # Subtle: the command substitution would drop trailing line ends; the x keeps them.
    text=$(cat input.txt; echo x)
    text=${text%x}
    while [ "$i" -lt "${#text}" ]; do
        n=$((1 + RANDOM % 7))
        printf '%s' "${text:i:n}"
        i=$((i + n))
        [ $((RANDOM % 3)) -eq 0 ] && sleep 0.00$((RANDOM % 5 + 1))
    done
}

omnidir_then_cat() {
    env -i PATH="$PATH" "$exe" > /dev/null 2>&1
    echo $? > status.txt
    cat
}

# check NAME STATUS INPUT REST: INPUT and REST are printf %b texts; STATUS is omnidir's exit status.
check() {
    local name=$1 want_status=$2 input=$3 want_rest=$4
    printf '%b' "$input" > input.txt
    printf '%b' "$want_rest" > want.txt
    local how
    for how in file pipe fifo pieces; do
        rm -f log.txt status.txt fifo
        case $how in
        file) omnidir_then_cat < input.txt > rest.txt ;;
        pipe) cat input.txt | omnidir_then_cat > rest.txt ;;
        fifo)
            mkfifo fifo
            omnidir_then_cat < fifo > rest.txt &
            cat input.txt > fifo
            wait
            ;;
        pieces) write_in_pieces | omnidir_then_cat > rest.txt ;;
        esac
        local got_status
        got_status=$(cat status.txt)
        if [ "$got_status" != "$want_status" ]; then
            echo "FAIL $name [$how]: exit status $got_status, expected $want_status"
            failed=$((failed + 1))
        elif ! cmp -s want.txt rest.txt; then
            echo "FAIL $name [$how]: the commands after omnidir read"
            od -c rest.txt | head -5
            echo "  expected"
            od -c want.txt | head -5
            failed=$((failed + 1))
        else
            echo "ok   $name [$how]"
            passed=$((passed + 1))
        fi
    done
}

long_blanks=$(printf '%5000s' '')

check normal_stop 0 'n\n30 90\n0 0\nrest one\nrest two\n' 'rest one\nrest two\n'
check normal_stop_with_log_file 0 'y\nlog.txt\n30 90\n60 60\n0 0\nafter\n' 'after\n'
check values_over_several_lines 0 'n\n30\n\n90\n0\n0\nrest\n' 'rest\n'
check values_beyond_the_pair_stay_read 0 'n\n30 90 120\n0 0 7\nrest\n' 'rest\n'
check crlf_lines 0 'n\r\n30 90\r\n0 0\r\nrest\r\n' 'rest\r\n'
check line_longer_than_the_buffer 0 "n\n${long_blanks}30 90\n0 0\nrest\n" 'rest\n'
check blank_name_prompt_reads_its_own_line 0 'y\n\nlog.txt\n30 90\n0 0\nrest\n' 'rest\n'
check syntax_error_stop 59 'n\nabc\nleft\nover\n' 'left\nover\n'
check conversion_error_stop 64 'n\n30 90\n1e39 45\nleft\n' 'left\n'
check ctrl_z_line_is_taken 24 'n\n\x1a\nafter\n' 'after\n'
check end_of_input 24 'n\n30 90\n' ''
check end_of_input_inside_the_pair 24 'n\n30\n' ''
check unterminated_last_line 0 'n\n30 90\n0 0' ''
check writer_closes_inside_the_pair 24 'n\n30 90\n30 9' ''
check writer_closes_inside_an_unread_line 0 'n\n30 90\n0 0\nrest\npart' 'rest\npart'
check writer_closes_inside_the_line_after_an_error 59 'n\nabc\nleft\npa' 'left\npa'

echo "stdin_offset: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
