"""The test vectors, which the library's unit test reads too, through the package: the bits of
every result and the status behind it."""
import warnings

import numpy as np
import pytest

import omnidir

STATUS_REASONS = {
    "sin_domain": "sin: DOMAIN error",
    "log10_domain": "log10: DOMAIN error",
    "log10_sing": "log10: SING error",
    "infinite": "the estimate is infinite at a beamwidth or Theta of zero",
}


def read(vectors_file, kind):
    rows = []
    for line in vectors_file.read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if fields[0] == kind:
            rows.append((fields[1], int(fields[2], 16), int(fields[3], 16), int(fields[4], 16),
                         fields[5]))
    assert rows, f"no {kind} vectors in {vectors_file}"
    return rows


def as_floats(bits):
    return np.array(bits, dtype=np.uint32).view(np.float32)


@pytest.mark.parametrize("kind", ["estimate", "inverse"])
def test_every_vector_gives_its_bits_at_once(vectors_file, kind):
    rows = read(vectors_file, kind)
    first = as_floats([r[1] for r in rows])
    second = as_floats([r[2] for r in rows])
    function = omnidir.estimate if kind == "estimate" else omnidir.inverse
    got = function(first, second, errors="ignore")
    assert got.dtype == np.float32
    expected = np.array([r[3] for r in rows], dtype=np.uint32)
    bad = np.nonzero(got.view(np.uint32) != expected)[0]
    assert bad.size == 0, [(rows[i], hex(got.view(np.uint32)[i])) for i in bad[:10]]


def test_each_family_is_there(vectors_file):
    families = {r[0] for r in read(vectors_file, "estimate")}
    assert {"worked", "math_error", "zero", "largest", "kept", "random", "random_bits"} <= families


def test_each_failing_vector_raises_its_own_reason(vectors_file):
    for family, b, t, result, status in read(vectors_file, "estimate"):
        beamwidth, theta = as_floats([b, t])
        if status == "ok":
            with warnings.catch_warnings():
                warnings.simplefilter("error")
                assert omnidir.estimate(beamwidth, theta).view(np.uint32) == result
            continue
        with pytest.raises(omnidir.MathError) as raised:
            omnidir.estimate(beamwidth, theta, errors="raise")
        assert raised.value.reason == STATUS_REASONS[status], (family, hex(b), hex(t))
        assert raised.value.index == ()
        assert raised.value.number == (6201 if "domain" in status else 6202 if "sing" in status else 0)
