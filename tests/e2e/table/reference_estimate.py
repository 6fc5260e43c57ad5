#!/usr/bin/env python3
"""Writes the fixed cases of the estimate at nine decimals (tests/e2e/table/fixed_*.case) from the
estimate's definition, evaluated here with exact rationals and mpmath at 600 bits, independently
of the C++ code:

  a = THETA * DTR (exact), reduced by pi * 2^62 (a 64-bit constant) from 2^63 up
  s = sin(a) correctly rounded to 64 bits;   r = 1/s rounded to double
  t1 = 10 * log10(r), log10 correctly rounded to 64 bits, the product rounded to double, then
       to single
  d = BEAMW - (BEAMW * BEAMW) * 0.0027f, q = 101 / d, in double precision
  DIRDB = single(double(10 * log10(q)) + t1), log10 correctly rounded to 64 bits

Run from the source root: python3 tests/e2e/table/reference_estimate.py
"""
from fractions import Fraction
import mpmath
from mpmath import mp

mp.prec = 600
PI_TIMES_2_62 = 0xC90FDAA22168C235


def round_bits(x, bits, min_exp=None):
    """x (a Fraction) rounded to nearest, ties to even, with a `bits`-bit significand."""
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    while Fraction(2) ** (e + 1) <= x:
        e += 1
    if min_exp is not None:
        e = max(e, min_exp)
    scale = Fraction(2) ** (bits - 1 - e)
    n = x * scale
    m = n.numerator // n.denominator
    rest = n - m
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and m % 2 == 1):
        m += 1
    return sign * m / scale


def single(x):
    return round_bits(Fraction(x), 24, -126)


def double(x):
    return round_bits(Fraction(x), 53, -1022)


def exact_mpf(x):
    return mpmath.mpf(x.numerator) / x.denominator  # exact for the dyadic values used here


def to_fraction(v):
    m, e = mpmath.frexp(v)
    return Fraction(int(mpmath.ldexp(m, mp.prec))) * Fraction(2) ** (int(e) - mp.prec)


def sin64(a):
    if abs(a) >= 2**63:
        q = int(abs(a) / PI_TIMES_2_62)  # truncated quotient
        a = a - (q if a > 0 else -q) * PI_TIMES_2_62
    return round_bits(to_fraction(mpmath.sin(exact_mpf(a))), 64)


def log10_64(x):
    if x == 1:
        return Fraction(0)
    return round_bits(to_fraction(mpmath.log10(exact_mpf(x))), 64)


DTR = single(Fraction(3.1415927410125732421875) / 180)  # single(double(PI) / 180)
assert DTR == Fraction(0x3C8EFA35 & 0x7FFFFF | 0x800000, 2 ** (23 + 6))  # 0x3C8EFA35
COEFFICIENT = single(Fraction(27, 10000))


def estimate(beamw, theta):
    a = theta * DTR  # exact in double precision: a product of two singles
    s = sin64(a)
    r = double(1 / s)
    t1 = single(double(10 * log10_64(r)))
    bw = beamw
    b = double(double(bw * bw) * COEFFICIENT)
    d = double(bw - b)
    q = double(Fraction(101) / d)
    return single(double(double(10 * log10_64(q)) + t1))


def nine(x):
    return "%.9f" % float(x)  # singles are exact as Python floats; %.9f rounds exactly


def rows(pairs):
    out = []
    for b_text, t_text in pairs:
        b = single(Fraction(b_text))
        t = single(Fraction(t_text))
        out.append("%s,%s,%s\\n|" % (nine(b), nine(t), nine(estimate(b, t))))
    return out


def write_case(name, description, args, pairs, stdin=None):
    lines = ["[case]", "description = " + description, "modes = redirected pipe",
             "args = " + args, "exit = 0", ""]
    if stdin is not None:
        lines += ["[input]"] + [s + "|" for s in stdin] + [""]
    lines += ["[stdout]", "beamwidth_deg,theta_deg,directivity_db\\n|"] + rows(pairs)
    # Beamwidths past the maximum of BEAMW - 0.0027 BEAMW^2, at 1/0.0054, draw a warning.
    warned = [(i + 1, b) for i, (b, _) in enumerate(pairs) if Fraction(b) > Fraction(10000, 54)]
    if warned:
        lines += ["", "[stderr]"] + [
            "omnidir-table: warning: stdin:%d: beamwidth %s is past the formula's minimum near "
            "185.185 degrees, where the estimate rises again\\n|" % w for w in warned]
    with open("tests/e2e/table/%s.case" % name, "w") as f:
        f.write("\n".join(lines) + "\n")


# The 14 pairs whose estimate differs from one machine to the next with the processor's own
# sine and logarithm.
FOURTEEN = [
    ("0.012245161", "90.940086365"), ("0.012245161", "91.129547119"),
    ("0.012245161", "88.695175171"), ("0.012245161", "88.445159912"),
    ("0.015265089", "90.532600403"), ("0.022391642", "90.420860291"),
    ("0.076749004", "90.203727722"), ("0.076749004", "90.349632263"),
    ("3.063609838", "90.103996277"), ("5.551647663", "89.823463440"),
    ("6.718766212", "90.048622131"), ("39.361133575", "90.497863770"),
    ("39.361133575", "89.483657837"), ("272.792816162", "90.052307129"),
]
write_case("fixed_machine_dependent_pairs",
           "the 14 pairs whose last bit once followed the processor, at nine decimals",
           "-i - -d 9", FOURTEEN, ["%s,%s" % p for p in FOURTEEN])

# The README's examples: the dialog's session, the table sweep and the checked file's good rows.
README = [("30", "90"), ("12.5", "45"), ("60", "60")]
README += [(b, t) for b in ("10", "20", "30") for t in ("30", "90")]
README += [("200", "90")]
README += [(str(b), t) for b in range(5, 181, 5) for t in ("10", "30", "60", "90")]
write_case("fixed_readme_examples", "the README's examples at nine decimals", "-i - -d 9",
           README, ["%s,%s" % p for p in README])
