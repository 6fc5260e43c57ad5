"""The omnidir calculator's directivity estimate over numpy arrays, bit for bit the dialog's.

    >>> import omnidir
    >>> d = omnidir.estimate([30, 10, 60], [90, 90, 60])
    >>> print(", ".join(f"{x:.2f}" for x in d))
    5.64, 10.16, 3.65

Every function takes numpy arrays, sequences or scalars, broadcast together as numpy's own
functions broadcast them, and returns a float32 array of the broadcast shape (a numpy float32
scalar when every input is a scalar). The numbers are single precision, as the dialog's are:

- float32 inputs are used as they are;
- float64 (and other float) arrays, Python floats, integer arrays and Python ints are rounded
  to the nearest float32, ties to even, once (a Python int exactly, however large; beyond the
  float32 range it becomes an infinity with its sign);
- booleans, strings and complex numbers are refused with TypeError: text is read with
  from_text(), which gives the values that the dialog reads from typed text.

The dialog reads decimal text and the nearest float32 of a decimal is not always what its
reader makes of the same text, so for the dialog's bits from typed values use from_text()
rather than float literals: omnidir.estimate(*omnidir.from_text("12.5 45")).

Math errors follow numpy's habits. An element whose estimate meets a math error is a NaN
(minus infinity for a SING error), and a Theta or beamwidth of zero gives plus infinity; with
errors="warn" (the default) one RuntimeWarning names the first failing element and counts the
others, errors="raise" raises MathError for the first failing element instead, and
errors="ignore" says nothing. The loops run without the interpreter's lock, so threads can
compute at the same time.
"""

import math as _math
import typing as _typing
import warnings as _warnings

import numpy as _np

from . import _omnidir

__version__ = _omnidir.library_version()

__all__ = ["estimate", "inverse", "exact", "approximation", "pattern", "from_text", "MathError",
           "TextError", "PatternError", "PatternSummary", "FAMILIES", "APPROXIMATIONS",
           "__version__"]

FAMILIES = ("sin-n", "gaussian", "line")
APPROXIMATIONS = ("formula-101.5", "square-root", "uniform-band", "pencil-beam")

_ERRORS = ("warn", "raise", "ignore")


class MathError(ArithmeticError):
    """The first failing element of a call made with errors="raise".

    Attributes: ``function`` ("estimate" or "inverse"), ``index`` (the element's index in the
    broadcast shape, a tuple; () for scalars), ``reason`` (the error in the dialog's words, such
    as "log10: DOMAIN error"), ``number`` (the dialog's math error number, 6201 or 6202, or 0
    for a failure that is no math error of the dialog's), ``inputs`` (the element's two inputs
    as float32, by name) and ``failed`` (how many elements failed in all).
    """

    def __init__(self, function, index, reason, number, inputs, failed):
        self.function = function
        self.index = index
        self.reason = reason
        self.number = number
        self.inputs = inputs
        self.failed = failed
        super().__init__(_failure_text(function, index, reason, inputs, failed, None))


class TextError(ValueError):
    """Text that the dialog's reader refuses, raised by from_text().

    Attributes: ``text`` (the text), ``offset`` (where the failing token begins, in characters),
    ``reason`` (in the reader's words, such as "list-directed I/O syntax error") and ``values``
    (the float32 values the text gave before the failure).
    """

    def __init__(self, text, offset, reason, values):
        self.text = text
        self.offset = offset
        self.reason = reason
        self.values = values
        super().__init__(f"{text!r}: {reason} at offset {offset}")


def _failure_text(function, index, reason, inputs, failed, size):
    where = "" if index == () else f" at index {index}"
    values = ", ".join(f"{name} {value!r}" for name, value in inputs.items())
    text = f"omnidir.{function}: {reason}{where} ({values})"
    if size is not None and failed > 1:
        text += f"; {failed} of {size} elements failed"
    return text


def _int_to_float32(n):
    # Exactly: the integer rounded once to 24 significant bits, ties to even.
    magnitude = abs(n)
    if magnitude.bit_length() <= 24:
        value = float(magnitude)
    else:
        shift = magnitude.bit_length() - 24
        q, r = divmod(magnitude, 1 << shift)
        half = 1 << (shift - 1)
        if r > half or (r == half and q & 1):
            q += 1
        value = _math.inf if q.bit_length() + shift > 128 else _math.ldexp(q, shift)
    return _np.float32(-value if n < 0 else value)


def _scalar_to_float32(x, name):
    if isinstance(x, (bool, _np.bool_)):
        raise TypeError(f"{name}: a boolean is no number of degrees or dB")
    if isinstance(x, int):
        return _int_to_float32(x)
    if isinstance(x, (float, _np.floating, _np.integer)):
        return _as_float32(_np.asarray(x), name)[()]
    if isinstance(x, (str, bytes)):
        raise TypeError(f"{name}: text is read with omnidir.from_text()")
    raise TypeError(f"{name}: {type(x).__name__} is not a real number")


def _as_float32(x, name):
    if isinstance(x, (bool, _np.bool_)):
        raise TypeError(f"{name}: a boolean is no number of degrees or dB")
    if isinstance(x, int):
        return _np.asarray(_int_to_float32(x))
    a = _np.asarray(x)
    kind = a.dtype.kind
    if kind == "f":
        # Beyond the float32 range a value becomes an infinity, which the estimate then reports.
        with _np.errstate(over="ignore"):
            return a.astype(_np.float32, copy=False)
    if kind in "iu":
        # numpy converts each integer to float32 in one rounding.
        return a.astype(_np.float32)
    if kind == "O":
        out = _np.empty(a.shape, dtype=_np.float32)
        for i, v in _np.ndenumerate(a):
            out[i] = _scalar_to_float32(v, name)
        return out
    if kind == "b":
        raise TypeError(f"{name}: booleans are no numbers of degrees or dB")
    if kind in "USa":
        raise TypeError(f"{name}: text is read with omnidir.from_text()")
    raise TypeError(f"{name}: an array of {a.dtype} is not an array of real numbers")


def _check_errors(errors):
    if errors not in _ERRORS:
        raise ValueError(f"errors must be one of {', '.join(map(repr, _ERRORS))}, not {errors!r}")


def _pairs(function, loop, first_name, first, second_name, second, errors, wide=None):
    # wide: the inputs go to the loop as float64 (each still rounded to float32 first) and it
    # gives float64, which is kept for "exact" and rounded to float32 for "approximation".
    _check_errors(errors)
    a = _as_float32(first, first_name)
    b = _as_float32(second, second_name)
    a, b = _np.broadcast_arrays(a, b)
    shape = a.shape
    work = _np.float32 if wide is None else _np.float64
    flat_a = _np.ascontiguousarray(a, dtype=work).reshape(-1)
    flat_b = _np.ascontiguousarray(b, dtype=work).reshape(-1)
    out = _np.empty(shape, dtype=work)
    status, index = loop(flat_a, flat_b, out.reshape(-1))
    if wide is not None and wide != work:
        out = out.astype(wide)
    if status != _omnidir.OK and errors != "ignore":
        failed = int(_np.count_nonzero(~_np.isfinite(out)))
        where = tuple(int(i) for i in _np.unravel_index(index, shape)) if shape else ()
        reason = _omnidir.status_text(status)
        inputs = {first_name: _np.float32(flat_a[index]), second_name: _np.float32(flat_b[index])}
        if errors == "raise":
            raise MathError(function, where, reason, _omnidir.math_error_number(status), inputs,
                            failed)
        _warnings.warn(_failure_text(function, where, reason, inputs, failed, out.size),
                       RuntimeWarning, stacklevel=3)
    return out[()] if shape == () else out


def estimate(beamwidth, theta, *, errors="warn"):
    """The dialog's directivity estimate in dB, float32, for beamwidths and Theta in degrees.

    10 log10(1/sin Theta) + 10 log10(101 / (BW - 0.0027 BW^2)), computed operation by operation
    as the omnidir dialog computes it: each element has the bits of the value the dialog prints
    (with two decimals) for the same float32 pair.

    A Theta whose sine is negative (above 180 up to 360, say), a beamwidth below 0 or above
    370.3703, an infinity or a NaN gives a NaN ("log10: DOMAIN error" or "sin: DOMAIN error");
    a beamwidth or Theta of zero gives plus infinity. errors="warn" (the default) warns once
    with RuntimeWarning, errors="raise" raises MathError for the first such element,
    errors="ignore" says nothing.

    >>> float(omnidir.estimate(30, 90))
    5.638845920562744
    """
    return _pairs("estimate", _omnidir.estimate_into, "beamwidth", beamwidth, "theta", theta,
                  errors)


def inverse(directivity, theta, *, errors="warn"):
    """The beamwidth in degrees, float32, whose estimate at Theta is nearest the directivity.

    The beamwidth lies on the side of the formula's minimum (near 185.185 degrees) where the
    estimate falls as the beamwidth grows, as omnidir-table --inverse finds it; of two
    beamwidths equally near, the larger. A directivity out of the estimate's reach at that Theta,
    a Theta that makes every estimate infinite (0) and a Theta that meets a math error give a
    NaN, with the warning or the MathError of estimate().

    >>> float(omnidir.inverse(6, 90))
    27.396602630615234
    """
    return _pairs("inverse", _omnidir.inverse_into, "directivity", directivity, "theta", theta,
                  errors)


def exact(family, beamwidth, theta, *, errors="warn"):
    """The exact directivity in dB, float64, of a pattern family with this half-power beamwidth
    pointing at Theta (degrees from the axis), as omnidir-table --exact computes it.

    `family` is "sin-n" (U = sin^n theta, pointing at 90 degrees only), "gaussian" (a Gaussian
    beam in theta about Theta) or "line" (a uniform line source along the axis, scanned to
    Theta): D = 4 pi Umax / (the integral of U over the sphere). The beamwidth and Theta are
    rounded to float32 as the estimate's are, so that exact(f, b, t) sits beside estimate(b, t)
    for the same pair. A pair the family cannot take (a beamwidth or Theta outside 0 to 180, a
    sin-n Theta other than 90, a line-source beamwidth too wide for Theta) is a NaN, with the
    warning or the MathError of estimate().

    >>> round(float(omnidir.exact("sin-n", 90, 90)), 6)  # sin^2, a short dipole: D = 1.5
    1.760913
    """
    _check_family(family, FAMILIES, "pattern family")
    return _pairs("exact", lambda a, b, out: _omnidir.exact_into(family, a, b, out),
                  "beamwidth", beamwidth, "theta", theta, errors, wide=_np.float64)


def approximation(name, beamwidth, theta, *, errors="warn"):
    """Another well-known estimate in dB, float32, as omnidir-table --approximation gives it.

    `name` is "formula-101.5", "square-root", "uniform-band" or "pencil-beam": the formula's
    beamwidth term plus the aiming term 10 log10(1/sin Theta), computed in double precision and
    rounded once to float32. Inputs as for estimate(); a beamwidth or Theta outside 0 to 180, or
    outside the formula's own domain, is a NaN with the warning or the MathError.
    """
    _check_family(name, APPROXIMATIONS, "approximation")
    return _pairs("approximation", lambda a, b, out: _omnidir.approximation_into(name, a, b, out),
                  "beamwidth", beamwidth, "theta", theta, errors, wide=_np.float32)


def _check_family(name, names, what):
    if name not in names:
        raise ValueError(f"no {what} is named {name!r}: {', '.join(names)}")


class PatternSummary(_typing.NamedTuple):
    """A measured pattern's numbers, as omnidir-table --pattern prints them: angles in degrees
    from the axis, directivities in dB but ``directivity`` (a ratio); the estimate's beamwidth,
    Theta and value are the dialog's float32."""

    peak_theta: float
    beamwidth: float
    directivity: float
    directivity_db: float
    estimate_beamwidth: _np.float32
    estimate_theta: _np.float32
    estimate_db: _np.float32
    error_db: float
    phi_spread_db: float


class PatternError(ValueError):
    """A measured pattern that gives no summary: ``reason`` in omnidir-table's words, ``point``
    the index of the point it is about (None when it is about the whole table)."""

    def __init__(self, reason, point):
        self.reason = reason
        self.point = point
        super().__init__(reason if point is None else f"point {point}: {reason}")


_POINT_STATUSES = ("the angles are not increasing", "a level is infinite or not a number",
                   "a linear level is negative", "a value is infinite or not a number")


def pattern(angles, levels, *, phi=None, convention="zenith", scale="db"):
    """The summary of a measured pattern, an elevation cut or a theta-phi grid, as
    omnidir-table --pattern computes it: its peak, its half-power beamwidth, its exact
    directivity (the trapezoid rule over the table), and the dialog's estimate at that beamwidth
    and peak beside it, with the estimate's error.

    A cut is `angles` and `levels` of one size, the angles increasing from one pole to the
    other; a grid adds `phi`, every theta at every phi, the phis evenly spaced over one turn.
    `convention` is "zenith" (theta from the axis, 0 to 180) or "elevation" (-90 to 90),
    `scale` "db" or "linear" (power). The values are used as float64; a table that gives no
    summary raises PatternError.

    >>> theta = numpy.linspace(0, 180, 181)
    >>> s = omnidir.pattern(theta, numpy.sin(numpy.radians(theta)) ** 2, scale="linear")
    >>> round(s.directivity, 4), round(s.beamwidth, 3), f"{s.estimate_db:.2f}"
    (1.5, 90.0, '1.71')
    """
    if convention not in ("zenith", "elevation"):
        raise ValueError(f"convention must be 'zenith' or 'elevation', not {convention!r}")
    if scale not in ("db", "linear"):
        raise ValueError(f"scale must be 'db' or 'linear', not {scale!r}")

    def column(values, name):
        a = _np.asarray(values)
        if a.dtype.kind not in "fiu":
            raise TypeError(f"{name}: an array of {a.dtype} is not an array of real numbers")
        return _np.ascontiguousarray(a, dtype=_np.float64).reshape(-1)

    a = column(angles, "angles")
    l = column(levels, "levels")
    p = None if phi is None else column(phi, "phi")
    status, fields = _omnidir.pattern_summary(a, p, l, convention == "elevation", scale == "linear")
    if status != _omnidir.OK:
        reason = _omnidir.status_text(status)
        point = fields["point"] if fields["point"] != 0 or reason in _POINT_STATUSES else None
        raise PatternError(reason, point)
    del fields["point"]
    for name in ("estimate_beamwidth", "estimate_theta", "estimate_db"):
        fields[name] = _np.float32(fields[name])
    return PatternSummary(**fields)


def _text_values(text):
    if isinstance(text, str):
        data = text.encode("utf-8", "surrogateescape")
    elif isinstance(text, (bytes, bytearray, memoryview)):
        data = bytes(text)
    else:
        raise TypeError(f"from_text reads str or bytes, not {type(text).__name__}")
    status, values, at = _omnidir.values_of_text(data)
    if status != _omnidir.OK:
        offset = len(data[:at].decode("utf-8", "surrogateescape")) if isinstance(text, str) else at
        raise TextError(text, offset, _omnidir.status_text(status), values)
    return values


def from_text(text):
    """The float32 values that the dialog reads from typed text, in order, as one array.

    `text` is a str or bytes, or a sequence of them, each read as the text typed at one prompt:
    numbers in free form separated by blanks, tabs, commas or line ends, a repeat count
    ("2*60" is 60 and 60), logical values (T is -1, F is 0), the real part of a pair "(30,2)",
    and a slash that ends that text's values early. Every value of a text is read, not only the
    two a prompt takes, and each text starts afresh. A conversion gives exactly the bits the
    dialog stores, which the nearest float32 of the same decimal need not be.

    Text the reader refuses raises TextError: "list-directed I/O syntax error" (say "3o"),
    "input conversion error" (a number beyond the float32 range, a quoted string), a null value
    (",45" or "2*", which keeps the dialog's previous value: no value that text alone gives).

    >>> omnidir.from_text(["12.5", "2*60"])
    array([12.5, 60. , 60. ], dtype=float32)
    """
    if isinstance(text, (str, bytes, bytearray, memoryview)):
        return _text_values(text)
    parts = [_text_values(t) for t in text]
    if not parts:
        return _np.empty(0, dtype=_np.float32)
    return _np.concatenate(parts)
