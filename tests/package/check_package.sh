#!/usr/bin/env bash
# The package as a user gets it: usage: check_package.sh DEB BUILT [BUILT_TABLE], where BUILT is the
# unstripped omnidir of the same build and BUILT_TABLE its unstripped omnidir-table (by default
# table/omnidir-table beside BUILT). The files are checked as the .deb unpacks them into a scratch root
# (`dpkg-deb -x`: the same bytes that `dpkg -i` installs, and no other run on the machine can
# replace them meanwhile). Checks, in order:
#  - lintian finds no error and no warning (every tag it gives is printed);
#  - the .deb and the .tar.gz beside it (CPack makes one, dpkg-buildpackage none) hold the same
#    files; the package's omnidir and omnidir-table are stripped, and when the package is
#    installed (`dpkg -i`) dpkg lists them in /usr/bin;
#  - stripping changes no byte of a traceback: the built and the packaged binary, run from one
#    path with address randomisation off, write the same bytes on standard error;
#  - both man pages render with `man -l` and `groff -ww -z` without a warning;
#  - both bash completions are where bash-completion looks, and complete as they should;
#  - every end-to-end case, shell test and documented example passes against the packaged
#    binaries.
# Exits 0 when all pass.
set -euo pipefail

deb=${1:?usage: check_package.sh DEB BUILT [BUILT_TABLE]}
built=${2:?usage: check_package.sh DEB BUILT [BUILT_TABLE]}
built_table=${3:-$(dirname "$built")/table/omnidir-table}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
packaged=$root/usr/bin/omnidir
packaged_table=$root/usr/bin/omnidir-table

failures=0
passed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failures=$((failures + 1)); echo "FAIL $*"; }

echo "--- $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

# lintian: no error, no warning. Informational and pedantic tags are shown, not failed on.
if lintian --display-info --pedantic --fail-on error,warning "$deb" > "$work/lintian.txt" 2> "$work/lintian.err"; then
    pass "lintian: no error or warning"
else
    fail "lintian"
fi
cat "$work/lintian.txt"
grep -v 'running with root privileges' "$work/lintian.err" >&2 || true

# The archive holds the .deb's files under its top directory.
tarball=$(dirname "$deb")/$(dpkg-deb --field "$deb" Package)-$(dpkg-deb --field "$deb" Version)-linux-$(dpkg-deb --field "$deb" Architecture).tar.gz
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort > "$work/deb.files"
if [ ! -f "$tarball" ]; then
    echo "skip the .tar.gz: none beside the .deb (dpkg-buildpackage makes none)"
elif tar -tzf "$tarball" | grep -v '/$' | cut -d/ -f2- | sort > "$work/tgz.files" &&
        diff "$work/deb.files" "$work/tgz.files"; then
    pass "$(basename "$tarball") holds the .deb's $(wc -l < "$work/deb.files") files"
else
    fail "$(basename "$tarball") and the .deb hold different files (above)"
fi

# The packaged binaries are the stripped builds of the same programs.
while read -r name packaged_exe built_exe; do
    if [ ! -x "$packaged_exe" ]; then
        fail "the package has no /usr/bin/$name"
    elif file "$packaged_exe" | grep -q ', stripped' && file "$built_exe" | grep -q 'not stripped'; then
        pass "the package's $name is stripped ($(stat -c %s "$packaged_exe") bytes; built: $(stat -c %s "$built_exe"))"
    else
        fail "the package's $name is not stripped, or $built_exe is not its unstripped build ($(file -b "$packaged_exe"))"
    fi
    if dpkg-query --show --showformat='${Status}\n' omnidir 2>/dev/null | grep -q 'install ok installed'; then
        if dpkg -L omnidir | grep -qx "/usr/bin/$name"; then
            pass "installed: dpkg lists /usr/bin/$name as the package's"
        else
            fail "installed, but dpkg does not list /usr/bin/$name"
        fi
    fi
done <<EOF
omnidir $packaged $built
omnidir-table $packaged_table $built_table
EOF

# Stripping changes no byte of a traceback. Both binaries run from the same path, so the image
# names match, and with address randomisation off, so the program counters do.
if ! setarch -R true; then
    echo "setarch -R (no address randomisation) fails here: the tracebacks cannot be compared" >&2
    exit 1
fi
mkdir "$work/run"
traceback_of() { # BINARY NAME ENV INPUT: stderr and status of one run, into $work/NAME
    cp "$1" "$work/run/omnidir"
    (cd "$work/run" && printf '%b' "$4" |
        env -i PATH=/usr/bin:/bin $3 setarch -R ./omnidir > /dev/null 2> "$work/$2.err"
     echo "status $?" >> "$work/$2.err") || true
}
while IFS='|' read -r name environment input; do
    traceback_of "$built" "$name.built" "$environment" "$input"
    traceback_of "$packaged" "$name.packaged" "$environment" "$input"
    if ! grep -q 'Unknown' "$work/$name.built.err"; then
        fail "traceback $name: the run printed no traceback"
    elif cmp -s "$work/$name.built.err" "$work/$name.packaged.err"; then
        pass "traceback $name: the same $(stat -c %s "$work/$name.built.err") bytes stripped and not"
    else
        fail "traceback $name: stripping changed it"
        diff "$work/$name.built.err" "$work/$name.packaged.err" || true
    fi
done <<'EOF'
syntax_error||n\n3o 90\n
end_of_input||n\n
math_error||y\nlog.txt\n30 360\n
verbose_dump|FOR_ENABLE_VERBOSE_STACK_TRACE=yes|n\nabc\n
EOF

# The packaged man pages.
for page in omnidir omnidir-table; do
    man_page=$root/usr/share/man/man1/$page.1.gz
    if [ ! -f "$man_page" ]; then
        fail "the package has no man page $page.1.gz"
        continue
    fi
    if MANWIDTH=80 man --warnings -l "$man_page" > "$work/man.txt" 2> "$work/man.err" &&
        [ ! -s "$work/man.err" ] && grep -q '^NAME' "$work/man.txt"; then
        pass "man -l of the packaged $page.1 renders ($(wc -l < "$work/man.txt") lines), no warning"
    else
        fail "man -l of the packaged $page.1"
        cat "$work/man.err"
    fi
    if zcat "$man_page" | groff -ww -z -man > "$work/groff.out" 2>&1 && [ ! -s "$work/groff.out" ]; then
        pass "groff -ww -z of the packaged $page.1: silent"
    else
        fail "groff -ww -z of the packaged $page.1"
        cat "$work/groff.out"
    fi
done

# The packaged bash completions.
completions=$root/usr/share/bash-completion/completions
if [ -f "$completions/omnidir" ] && [ -f "$completions/omnidir-table" ]; then
    pass "the package holds the bash completions of omnidir and omnidir-table"
    if bash "$source_dir/tests/e2e/bash_completion.sh" "$completions" "$packaged_table"; then
        pass "the packaged bash completions complete"
    else
        fail "the packaged bash completions"
    fi
else
    fail "the package has no bash completion of omnidir and omnidir-table in $completions"
fi

# Every end-to-end case, shell test and documented example against the packaged binaries.
while read -r exe cases; do
    if python3 "$source_dir/tests/e2e/run_e2e.py" --exe "$exe" "$source_dir"/tests/e2e/$cases/*.case \
            > "$work/e2e.txt"; then
        pass "$(tail -n 1 "$work/e2e.txt") against the packaged $(basename "$exe")"
    else
        grep -A20 '^FAIL' "$work/e2e.txt" || true
        fail "$(tail -n 1 "$work/e2e.txt") against the packaged $(basename "$exe")"
    fi
done <<EOF
$packaged cases
$packaged_table table
EOF
if python3 "$source_dir/tests/e2e/table_identity.py" --dialog "$packaged" --table "$packaged_table" \
        > "$work/identity.txt" 2>&1; then
    pass "the packaged omnidir-table gives the packaged dialog's numbers ($(tail -n 1 "$work/identity.txt"))"
else
    cat "$work/identity.txt"
    fail "the packaged omnidir-table against the packaged dialog's numbers"
fi
if python3 "$source_dir/tests/e2e/table_plot.py" --table "$packaged_table" > "$work/plot.txt" 2>&1; then
    pass "the packaged omnidir-table's plot ($(tail -n 1 "$work/plot.txt"))"
else
    cat "$work/plot.txt"
    fail "the packaged omnidir-table's plot"
fi
# The table tool's shell tests take the packaged tool, and the test library that fails renames
# on request where the build made it (without it they skip those parts and say so).
files_preload=$(dirname "$built")/tests/failing_files_preload.so
if [ -e "$files_preload" ]; then files_preload=$(realpath "$files_preload"); else files_preload=""; fi
for script in "$source_dir"/tests/e2e/shell/*.sh; do
    shell_status=0
    OMNIDIR_EXE=$packaged OMNIDIR_TABLE=$packaged_table OMNIDIR_FILES_PRELOAD=$files_preload \
        bash "$script" > "$work/shell.txt" 2>&1 || shell_status=$?
    if [ "$shell_status" -eq 0 ]; then
        pass "$(basename "$script") against the packaged binary"
    elif [ "$shell_status" -eq 77 ]; then
        echo "skip $(basename "$script"): $(tail -n 1 "$work/shell.txt")"
    else
        cat "$work/shell.txt"
        fail "$(basename "$script") against the packaged binary"
    fi
done
if python3 "$source_dir/tests/docs/run_doc_examples.py" --exe "$packaged" --exe "$packaged_table" \
        --leave-out python3 --leave-out cc \
        "$source_dir/README.md" "$source_dir/docs/omnidir.1" "$source_dir/docs/omnidir-table.1" \
        > "$work/docs.txt"; then
    pass "the documented examples against the packaged binaries ($(tail -n 1 "$work/docs.txt"))"
else
    cat "$work/docs.txt"
    fail "the documented examples against the packaged binaries"
fi

echo "package: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
