"""What the package makes of inputs that are not float32: each rounded once to the nearest
float32, ties to even, against an exact reference in integer arithmetic."""
import fractions
import math

import numpy as np
import pytest

import omnidir

FLOAT32_MAX = fractions.Fraction((2**24 - 1) * 2**104)


def nearest_float32(x):
    """The float32 nearest the exact value x (an int, a float or a Fraction), ties to even."""
    if isinstance(x, float) and x == 0:
        return np.float32(x)  # keeps the sign of zero
    x = fractions.Fraction(x)
    if x == 0:
        return np.float32(0.0)
    sign = -1 if x < 0 else 1
    m = abs(x)
    e = m.numerator.bit_length() - m.denominator.bit_length()
    while fractions.Fraction(2) ** e > m:
        e -= 1
    while fractions.Fraction(2) ** (e + 1) <= m:
        e += 1
    unit = fractions.Fraction(2) ** (max(e, -126) - 23)  # the spacing there, subnormals included
    q, r = divmod(m, unit)
    if r > unit / 2 or (r == unit / 2 and q % 2 == 1):
        q += 1
    value = q * unit
    if value > FLOAT32_MAX:
        return np.float32(sign * math.inf)
    return np.float32(sign * float(value))


def midpoint_above(v):
    """The exact midpoint between float32 v (positive) and the next one up."""
    up = np.nextafter(np.float32(v), np.float32(np.inf))
    return (fractions.Fraction(float(v)) + fractions.Fraction(float(up))) / 2


def bits(v):
    return np.asarray(v, dtype=np.float32).view(np.uint32)


def float64_cases():
    rng = np.random.default_rng(7)
    values = list(rng.uniform(-400, 400, 2000)) + list(rng.standard_normal(500) * 1e30)
    # Ties between two float32 neighbours (even and odd below), and a hair off each side.
    for v in [np.float32(30.0), np.float32(90.0), np.float32(12.5), np.float32(1e-3),
              np.nextafter(np.float32(30.0), np.float32(99))]:
        mid = float(midpoint_above(v))
        values += [mid, math.nextafter(mid, 0), math.nextafter(mid, math.inf), -mid]
    # The range's ends: the largest float32's midpoint to infinity, subnormals, tiny values.
    top = float(FLOAT32_MAX + 2**103)  # halfway from the largest float32 to 2^128
    values += [top, math.nextafter(top, 0), 1e39, -1e39, 1e-45, 7e-46, 1.4e-45, 2.0**-150,
               math.nextafter(2.0**-150, 1), 1e-300, 0.0, -0.0]
    return values


def test_float64_arrays_round_to_the_nearest_float32():
    values = float64_cases()
    got = omnidir._as_float32(np.array(values, dtype=np.float64), "x")
    want = np.array([nearest_float32(v) for v in values], dtype=np.float32)
    assert np.array_equal(bits(got), bits(want))


def test_the_estimate_of_a_float64_is_the_estimate_of_its_nearest_float32():
    values = np.array([30.000000954, 89.99999618530273, 12.49999999, 45.0000001], dtype=np.float64)
    for b in values:
        for t in values:
            nb, nt = nearest_float32(float(b)), nearest_float32(float(t))
            assert bits(omnidir.estimate(b, t)) == bits(omnidir.estimate(nb, nt))
            assert bits(omnidir.estimate(float(b), float(t))) == bits(omnidir.estimate(nb, nt))


@pytest.mark.parametrize("n", [
    0, 1, -1, 30, 16777216, 16777217, 16777219, -16777217, 2**53 + 1, 2**60 + 2**36,
    2**60 + 2**36 + 1, 2**60 + 2**37 + 2**36, 2**63 - 1, -(2**63), 2**64 - 1, 2**100 + 1,
    (2**24 - 1) * 2**104, 2**128 - 2**103 - 1, 2**128 - 2**103, 2**128, -(2**200), 10**400,
])
def test_python_ints_round_exactly(n):
    assert bits(omnidir._as_float32(n, "x")) == bits(nearest_float32(n))
    if -(2**63) <= n < 2**63:
        assert bits(omnidir._as_float32(np.array([n], dtype=np.int64), "x"))[0] == bits(
            nearest_float32(n))
    if 0 <= n < 2**64:
        assert bits(omnidir._as_float32(np.array([n], dtype=np.uint64), "x"))[0] == bits(
            nearest_float32(n))
    # In a list of Python ints too, however numpy holds it.
    assert bits(omnidir._as_float32([n, 1], "x"))[0] == bits(nearest_float32(n))


def test_float32_inputs_are_used_as_they_are():
    raw = np.array([0x41F00000, 0x00000001, 0x7F7FFFFF, 0x80000000, 0x7FC00001], dtype=np.uint32)
    assert np.array_equal(bits(omnidir._as_float32(raw.view(np.float32), "x")), raw)


def test_other_float_widths_and_mixed_lists():
    assert bits(omnidir._as_float32(np.float16(0.1), "x")) == bits(np.float32(np.float16(0.1)))
    assert bits(omnidir._as_float32(np.longdouble(1) / 3, "x")) == bits(
        nearest_float32(fractions.Fraction(1, 3)))
    mixed = omnidir._as_float32([30, 90.5, np.float32(0.1), 2**70 + 1], "x")
    assert mixed.dtype == np.float32
    assert list(bits(mixed)) == [bits(nearest_float32(v)) for v in
                                 [30, 90.5, fractions.Fraction(float(np.float32(0.1))), 2**70 + 1]]


@pytest.mark.parametrize("bad", [True, np.array([True, False]), "30", b"30", np.array(["30"]),
                                 1 + 2j, np.array([1j]), None, [object()]])
def test_what_is_no_real_number_is_refused(bad):
    with pytest.raises(TypeError):
        omnidir.estimate(bad, 90)
