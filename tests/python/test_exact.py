"""The exact directivities, the other estimates and the measured patterns through the package,
against omnidir-table --exact, --approximation and --pattern on the same values: the same
numbers once printed as the table prints them (9 decimals of the double)."""
import decimal
import subprocess

import numpy as np
import pytest

import omnidir

PAIRS = 2_000


def table_rows(exe, args, tmp_path, text, name="pairs.csv"):
    path = tmp_path / name
    path.write_text(text)
    run = subprocess.run([exe, "-q", "-d", "9", *args, str(path)], capture_output=True,
                         check=False)
    lines = run.stdout.decode().splitlines()
    return run.returncode, run.stderr.decode(), lines[0].split(","), [l.split(",") for l in lines[1:]]


def printed(value):
    # As the table prints a double: "%.9f", with no minus sign on a zero.
    text = f"{value:.9f}"
    return text[1:] if text.startswith("-") and set(text[1:]) <= set("0.") else text


def pairs(rng, theta_low=1.0, theta_high=179.0):
    b = rng.uniform(1.0, 179.0, PAIRS).astype(np.float32)
    t = rng.uniform(theta_low, theta_high, PAIRS).astype(np.float32)
    return b, t


def as_text(b, t):
    return "beamwidth,theta\n" + "".join(
        f"{np.format_float_positional(x, unique=True, trim='-')},"
        f"{np.format_float_positional(y, unique=True, trim='-')}\n" for x, y in zip(b, t))


@pytest.mark.parametrize("family", omnidir.FAMILIES)
def test_exact_directivities_are_the_tables(family, table_exe, tmp_path):
    rng = np.random.default_rng(11)
    b, t = pairs(rng)
    if family == "sin-n":
        t = np.full_like(t, 90.0)
    got = omnidir.exact(family, b, t, errors="ignore")
    assert got.dtype == np.float64
    status, errors, header, rows = table_rows(table_exe, ["--exact", family, "--input"], tmp_path,
                                              as_text(b, t))
    column = header.index("exact_db")
    table = {(r[0], r[1]): r[column] for r in rows}
    compared = 0
    for x, y, d in zip(b, t, got):
        key = (f"{float(x):.9f}", f"{float(y):.9f}")
        if np.isnan(d):
            assert key not in table  # the table reports the row and leaves it out
            continue
        assert table[key] == printed(float(d)), key
        compared += 1
    assert compared > PAIRS // 10


@pytest.mark.parametrize("name", omnidir.APPROXIMATIONS)
def test_other_estimates_are_the_tables_rounded_to_float32(name, table_exe, tmp_path):
    rng = np.random.default_rng(12)
    b, t = pairs(rng)
    got = omnidir.approximation(name, b, t, errors="ignore")
    assert got.dtype == np.float32
    status, errors, header, rows = table_rows(
        table_exe, ["--approximation", name, "--input"], tmp_path, as_text(b, t))
    column = header.index(name.replace("-", "_").replace(".", "_") + "_db")
    table = {(r[0], r[1]): r[column] for r in rows}
    for x, y, d in zip(b, t, got):
        key = (f"{float(x):.9f}", f"{float(y):.9f}")
        if np.isnan(d):
            assert key not in table
            continue
        # The float32 nearest the double the table printed to 9 decimals: within half a unit of
        # its last place, and the printing's own half unit of the 9th decimal.
        exact = decimal.Decimal(table[key])
        spacing = abs(decimal.Decimal(float(np.spacing(d))))
        assert abs(exact - decimal.Decimal(float(d))) <= spacing / 2 + decimal.Decimal("5e-10"), key


def test_a_measured_cut_and_grid_are_the_tables(table_exe, tmp_path):
    theta = np.linspace(0, 180, 73)
    level = 10 * np.log10(np.maximum(np.sin(np.radians(theta)) ** 6, 1e-30))
    s = omnidir.pattern(theta, level)
    status, errors, header, rows = table_rows(
        table_exe, ["--pattern"], tmp_path,
        "".join(f"{a!r},{v!r}\n" for a, v in zip(theta, level)), "cut.csv")
    assert status == 0, errors
    row = dict(zip(header, rows[0]))
    assert row["beamwidth_deg"] == f"{float(s.estimate_beamwidth):.9f}"
    assert row["theta_deg"] == f"{float(s.estimate_theta):.9f}"
    assert row["directivity_db"] == f"{float(s.estimate_db):.9f}"
    assert row["exact_db"] == printed(s.directivity_db)
    assert row["error_db"] == printed(s.error_db)
    assert s.estimate_db == omnidir.estimate(s.estimate_beamwidth, s.estimate_theta)
    assert abs(s.beamwidth - float(s.estimate_beamwidth)) < 1e-4

    # The same cut at every phi of a turn is a grid with no spread.
    phis = np.arange(0, 360, 30.0)
    g_theta, g_phi = np.meshgrid(theta, phis, indexing="ij")
    g_level = np.broadcast_to(level[:, None], g_theta.shape)
    g = omnidir.pattern(g_theta.ravel(), g_level.ravel(), phi=g_phi.ravel())
    status, errors, header, rows = table_rows(
        table_exe, ["--pattern"], tmp_path,
        "".join(f"{a!r},{p!r},{v!r}\n" for a, p, v in zip(g_theta.ravel(), g_phi.ravel(),
                                                         g_level.ravel())), "grid.csv")
    assert status == 0, errors
    row = dict(zip(header, rows[0]))
    assert row["exact_db"] == printed(g.directivity_db)
    assert row["phi_spread_db"] == printed(g.phi_spread_db)
    assert g.phi_spread_db == 0


def test_known_values_and_refusals():
    assert round(float(omnidir.exact("sin-n", 90, 90)), 6) == round(10 * np.log10(1.5), 6)
    with pytest.warns(RuntimeWarning, match="a sin-n pattern points at 90 degrees only"):
        assert np.isnan(omnidir.exact("sin-n", 90, 45))
    with pytest.raises(omnidir.MathError) as e:
        omnidir.exact("gaussian", [30, 200], 90, errors="raise")
    assert e.value.index == (1,) and e.value.number == 0
    with pytest.raises(ValueError, match="no pattern family is named 'cosine'"):
        omnidir.exact("cosine", 30, 90)
    with pytest.raises(ValueError, match="no approximation is named"):
        omnidir.approximation("formula-101", 30, 90)
    with pytest.raises(omnidir.PatternError, match="fewer than three points"):
        omnidir.pattern([0, 180], [0, 0])
    with pytest.raises(omnidir.PatternError) as e:
        omnidir.pattern([0, 90, 80, 180], [-3, 0, -1, -3])
    assert e.value.point == 2 and e.value.reason == "the angles are not increasing"
    with pytest.raises(ValueError, match="convention"):
        omnidir.pattern([0, 90, 180], [0, 1, 0], convention="azimuth")
