# The estimate's generated constants are what their generator writes today. Needs: python3 with
# mpmath (python3-mpmath), clang-format.
python=python3
python3 -c 'import mpmath' 2> /dev/null || python=/usr/bin/python3
generated=$(mktemp)
"$python" numbers/extended_constants.py | clang-format --assume-filename=numbers/extended_constants.h > "$generated"
if ! cmp -s "$generated" numbers/extended_constants.h; then
    diff "$generated" numbers/extended_constants.h | head -20
    echo "numbers/extended_constants.h differs from what numbers/extended_constants.py writes" >&2
    exit 1
fi
rm -f "$generated"
