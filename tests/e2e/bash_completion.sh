#!/usr/bin/env bash
# The bash completions, as bash-completion loads them: usage: bash_completion.sh COMPLETIONS
# TABLE, where COMPLETIONS holds the files omnidir and omnidir-table and TABLE is the
# omnidir-table to complete for (put first on PATH). Checks that omnidir-table's long options complete from its
# --help, file names after them, and that omnidir completes file names without being run (its
# --help would start the dialog). Exits 0 when all pass, 1 on a failure, 77 without
# bash-completion (Debian's bash-completion).
set -uo pipefail
completions=$(cd "${1:?usage: bash_completion.sh COMPLETIONS TABLE}" && pwd)
table_dir=$(cd "$(dirname "${2:?usage: bash_completion.sh COMPLETIONS TABLE}")" && pwd)
main=/usr/share/bash-completion/bash_completion
if [ ! -r "$main" ]; then
    echo "skipped: it needs bash-completion (apt-get install bash-completion)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/measured.csv" "$work/beam.log"

# The words completed for a command line whose last word is being typed, one a line, each once.
complete_line() {
    local command=$1
    shift
    (
        cd "$work" || exit 1
        export PATH="$table_dir:$PATH"
        # shellcheck disable=SC1090
        . "$main"
        # shellcheck disable=SC1090
        . "$completions/$command"
        COMP_WORDS=("$command" "$@")
        COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        local function
        function=$(complete -p "$command" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
        "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}" | sort -u # readline shows a word once
    ) < /dev/null
}

failures=0
expect() {
    local what=$1 want=$2 got=$3
    if [ "$got" == "$want" ]; then
        echo "ok   $what"
    else
        echo "FAIL $what: got '$got', expected '$want'"
        failures=$((failures + 1))
    fi
}

expect "omnidir-table --enc" "--encoding" "$(complete_line omnidir-table --enc)"
expect "omnidir-table --output-de" "$(printf '%s\n' --output-decimal-comma --output-delimiter)" \
    "$(complete_line omnidir-table --output-de)"
expect "omnidir-table -i m" "measured.csv" "$(complete_line omnidir-table -i m)"
# The dialog is not started: a fake omnidir first on PATH would leave its mark.
printf '#!/bin/sh\ntouch "%s/ran"\n' "$work" > "$work/omnidir"
chmod +x "$work/omnidir"
expect "omnidir b" "beam.log" "$(PATH="$work:$PATH" complete_line omnidir b)"
expect "omnidir was not run" "" "$(ls "$work/ran" 2> /dev/null)"
[ "$failures" -eq 0 ]
