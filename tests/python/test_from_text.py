"""from_text against the dialog's own reader: every input line of the dialog's end-to-end cases,
and the reader's edge forms, given to the run-time's list-directed statement on standard input
(tests/support/free_form_probe) with as many real items as from_text found values, must store
the same bits, or fail the same way."""
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import omnidir

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
import case_file  # noqa: E402

UNCHANGED = "FFFFFFFF"
STATUS_OF_REASON = {
    "list-directed I/O syntax error": 59,
    "input conversion error": 64,
    "a quoted string or a parenthesised pair is still open at the end of the text": 24,
}

EDGE_FORMS = [
    b"30 90\n", b"30,90\n", b"  30\t90  \n", b"30,\n90\n", b"12.5, 45\n", b"2*60\n", b"3*7\n",
    b"0*5 7\n", b"2*3*5\n", b"30/\n", b"30 / 90\n", b"1e2 45\n", b"1d2 1q2 100.\n",
    b"+.5 -1.5e+1\n", b"1+2 5\n", b"1e\n", b"T F\n", b".true. 5\n", b"fifty 5\n",
    b"(30,2) 45\n", b"(30,2e1) 7\n", b"1e-50 45\n", b"-0 45\n", b"0.1 16777217\n",
    b"3.4028235e38 1e-45\n", b"30 90 120\n", b"30\r\n90\r\n", b",90\n", b"30,,90\n", b"2*\n",
    b"2* 45\n", b"abc\n", b"30 x\n", b"1.2.3\n", b"1e5e5\n", b"5-\n", b".\n", b"*5\n", b")\n",
    b"(30, 2) 45\n", b"'30' 45\n", b"1e39 45\n", b"15e3.2 1\n", b"1.5*2\n", b"5 'abc\n",
    b"30 (1\n", b"0.30000001192092896 89.99999999\n", b"1234567890123456789012345678901 2\n",
]


def e2e_input_lines(cases_dir):
    lines = set()
    for path in sorted(cases_dir.glob("*.case")):
        case = case_file.parse_case(path)
        if case.input_repeat:
            continue  # the ten-megabyte line
        for line in case.input.split(b"\n"):
            if line and b"\x00" not in line:
                lines.add(line + b"\n")
    return sorted(lines)


def probe(exe, count, text, tmp_path):
    out = tmp_path / "items.txt"
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "FOR_DISABLE_STACK_TRACE": "yes",
           "LANG": "C"}
    run = subprocess.run([exe, str(count), str(out)], input=text, capture_output=True, env=env,
                         cwd=tmp_path, timeout=60, check=False)
    items = out.read_text().split() if out.exists() else []
    return run.returncode, items


def hexes(values):
    return [f"{v:08X}" for v in np.asarray(values, dtype=np.float32).view(np.uint32)]


def check_against_dialog(exe, text, tmp_path):
    try:
        values = omnidir.from_text(text)
    except omnidir.TextError as e:
        before = hexes(e.values)
        status, items = probe(exe, len(before) + 1, text, tmp_path)
        assert items[: len(before)] == before, text
        if e.reason.startswith("a null value"):
            assert status == 0 and items[len(before)] == UNCHANGED, (text, status, items)
        else:
            assert status == STATUS_OF_REASON[e.reason], (text, e.reason, status)
        return
    if len(values) == 0:
        # Nothing to store: the dialog's item stays as it was, or it waits for more and meets
        # the end of the input.
        status, items = probe(exe, 1, text, tmp_path)
        assert (status, items) in [(0, [UNCHANGED]), (24, [])], (text, status, items)
        return
    status, items = probe(exe, len(values), text, tmp_path)
    assert status == 0, (text, status)
    assert items == hexes(values), text


def test_every_input_line_of_the_dialogs_cases(probe_exe, e2e_cases, tmp_path):
    lines = e2e_input_lines(e2e_cases)
    assert len(lines) > 30
    for text in lines:
        check_against_dialog(probe_exe, text, tmp_path)


@pytest.mark.parametrize("text", EDGE_FORMS)
def test_the_readers_edge_forms(probe_exe, text, tmp_path):
    check_against_dialog(probe_exe, text, tmp_path)


def test_a_list_reads_each_text_afresh_and_gives_one_array():
    got = omnidir.from_text(["12.5", "2*60", b"30,", "45"])
    assert got.dtype == np.float32
    assert got.tolist() == [12.5, 60.0, 60.0, 30.0, 45.0]
    assert omnidir.from_text([]).shape == (0,)
    assert omnidir.from_text(np.array(["1", "2 3"])).tolist() == [1.0, 2.0, 3.0]


def test_failures_say_where_and_why():
    with pytest.raises(omnidir.TextError) as e:
        omnidir.from_text("30 90 3o")
    assert e.value.offset == 6
    assert e.value.reason == "list-directed I/O syntax error"
    assert e.value.values.tolist() == [30.0, 90.0]
    assert isinstance(e.value, ValueError)
    with pytest.raises(omnidir.TextError, match="null value"):
        omnidir.from_text(["30", ",45"])
    with pytest.raises(omnidir.TextError, match="input conversion error"):
        omnidir.from_text("1e39")
    # Offsets count characters of a str, bytes of bytes.
    with pytest.raises(omnidir.TextError) as e:
        omnidir.from_text("1 \u00b0")
    assert e.value.offset == 2
    with pytest.raises(TypeError):
        omnidir.from_text(30)


def test_only_27_significant_digits_count():
    # The reader keeps 27 significant digits and scales as if the others were zeros.
    text = "1234567890123456789012345678901"
    got = omnidir.from_text(text)
    assert got.view(np.uint32)[0] == omnidir.from_text(text[:27] + "0000").view(np.uint32)[0]
