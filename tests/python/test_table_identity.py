"""200,000 random float32 pairs through the package and through omnidir-table -d 9: the same
bytes once the package's values are printed as the table prints them (the exact binary value
rounded to 9 decimals, ties to even, which is what Python's own "%.9f" does)."""
import subprocess

import numpy as np

import omnidir

PAIRS = 200_000


def test_200000_random_pairs_print_as_the_table_prints_them(table_exe, tmp_path):
    rng = np.random.default_rng(20270104)
    beamwidth = rng.uniform(0.001, 370.37, PAIRS).astype(np.float32)
    theta = rng.uniform(0.001, 179.999, PAIRS).astype(np.float32)
    # Each value as the shortest text that names its float32, which the table reads back as the
    # dialog does; from_text says what that reading gives, and it is the value itself.
    b_text = [np.format_float_positional(v, unique=True, trim="-") for v in beamwidth]
    t_text = [np.format_float_positional(v, unique=True, trim="-") for v in theta]
    assert np.array_equal(omnidir.from_text(b_text).view(np.uint32), beamwidth.view(np.uint32))
    assert np.array_equal(omnidir.from_text(t_text).view(np.uint32), theta.view(np.uint32))

    pairs = tmp_path / "pairs.csv"
    pairs.write_text("beamwidth,theta\n" + "".join(f"{b},{t}\n" for b, t in zip(b_text, t_text)))
    run = subprocess.run([table_exe, "-q", "-d", "9", "--input", str(pairs)],
                         capture_output=True, check=False)
    assert run.returncode == 0, run.stderr.decode()
    assert run.stderr == b""

    directivity = omnidir.estimate(beamwidth, theta, errors="raise")
    ours = "beamwidth_deg,theta_deg,directivity_db\n" + "".join(
        f"{float(b):.9f},{float(t):.9f},{float(d):.9f}\n"
        for b, t, d in zip(beamwidth, theta, directivity))
    theirs = run.stdout.decode()
    if ours != theirs:
        for n, (a, b) in enumerate(zip(ours.splitlines(), theirs.splitlines())):
            assert a == b, f"row {n}: package {a!r}, table {b!r}"
    assert ours == theirs
