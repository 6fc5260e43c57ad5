"""Broadcasting, the result's type and shape, the warning and the errors="raise" paths, and calls
from two threads at once with the interpreter's lock released."""
import doctest
import threading
import time
import warnings

import numpy as np
import pytest

import omnidir


def bits(v):
    return np.asarray(v, dtype=np.float32).view(np.uint32)


def one_by_one(function, a, b):
    a, b = np.broadcast_arrays(np.asarray(a, dtype=np.float32), np.asarray(b, dtype=np.float32))
    out = np.empty(a.shape, dtype=np.float32)
    for i in np.ndindex(a.shape):
        out[i] = function(float(a[i]), float(b[i]), errors="ignore")
    return out


@pytest.mark.parametrize("a, b", [
    (30, 90),
    ([30, 10, 60], 90),
    (30, [90, 45, 180]),
    (np.array([[10.0], [20.0], [30.0]]), np.array([30.0, 90.0])),
    (np.arange(24, dtype=np.float32).reshape(2, 3, 4) * 15 + 1, np.array([90, 60, 45, 30])),
    (np.linspace(1, 360, 12)[::3], np.linspace(1, 179, 8).reshape(2, 4).T[:, :1]),  # strided
    (np.zeros((0, 3)), [1, 2, 3]),
])
@pytest.mark.parametrize("function", [omnidir.estimate, omnidir.inverse])
def test_inputs_broadcast_as_numpys_own_functions_do(function, a, b):
    got = function(a, b, errors="ignore")
    want_shape = np.broadcast_shapes(np.shape(a), np.shape(b))
    assert np.shape(got) == want_shape
    assert got.dtype == np.float32
    assert np.array_equal(bits(got), bits(one_by_one(function, a, b)))


def test_scalars_give_a_float32_scalar_and_arrays_an_array():
    assert type(omnidir.estimate(30, 90)) is np.float32
    assert type(omnidir.estimate(np.float32(30), np.float64(90))) is np.float32
    assert isinstance(omnidir.estimate([30], 90), np.ndarray)
    assert omnidir.estimate(np.array(30.0), 90).shape == ()
    assert f"{omnidir.estimate(30, 90):.2f}" == "5.64"


def test_shapes_that_do_not_broadcast_are_refused():
    with pytest.raises(ValueError):
        omnidir.estimate([1, 2, 3], [1, 2])


def test_a_failure_warns_once_naming_the_first_and_counting_all():
    with pytest.warns(RuntimeWarning) as caught:
        got = omnidir.estimate([[30, 400], [30, 30]], [[90, 90], [270, 0]])
    assert len(caught) == 1
    text = str(caught[0].message)
    assert text == ("omnidir.estimate: log10: DOMAIN error at index (0, 1) "
                    "(beamwidth 400.0, theta 90.0); 3 of 4 elements failed")
    assert caught[0].filename == __file__  # it points at the caller
    assert np.isnan(got[0, 1]) and np.isnan(got[1, 0]) and got[1, 1] == np.inf
    assert got[0, 0] == omnidir.estimate(30, 90)


def test_infinite_estimates_and_out_of_reach_inverses_warn_too():
    with pytest.warns(RuntimeWarning, match="infinite at a beamwidth or Theta of zero"):
        assert omnidir.estimate(0, 90) == np.inf
    with pytest.warns(RuntimeWarning, match="no beamwidth up to the formula's minimum"):
        assert np.isnan(omnidir.inverse(0.25, 90))


def test_errors_raise_names_the_first_failing_element():
    with pytest.raises(omnidir.MathError) as raised:
        omnidir.estimate([30, 30, -5], [90, 181, 90], errors="raise")
    e = raised.value
    assert isinstance(e, ArithmeticError)
    assert (e.function, e.index, e.reason, e.number, e.failed) == (
        "estimate", (1,), "log10: DOMAIN error", 6201, 2)
    assert e.inputs == {"beamwidth": np.float32(30), "theta": np.float32(181)}
    assert str(e) == "omnidir.estimate: log10: DOMAIN error at index (1,) (beamwidth 30.0, theta 181.0)"
    with pytest.raises(omnidir.MathError, match="sin: DOMAIN error"):
        omnidir.estimate(30, np.inf, errors="raise")
    with pytest.raises(omnidir.MathError) as raised:
        omnidir.inverse(6, [90, 0], errors="raise")
    assert raised.value.index == (1,) and raised.value.number == 0


def test_errors_ignore_is_silent_and_good_values_never_warn():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        omnidir.estimate([30, 400], 90, errors="ignore")
        omnidir.estimate(np.linspace(1, 370, 1000), np.linspace(1, 179, 1000))
    with pytest.raises(ValueError, match="errors must be one of"):
        omnidir.estimate(30, 90, errors="coerce")


def test_two_threads_compute_at_once_without_the_lock():
    rng = np.random.default_rng(3)
    b = rng.uniform(1, 370, 1_500_000).astype(np.float32)
    t = rng.uniform(1, 179, 1_500_000).astype(np.float32)
    serial = omnidir.estimate(b, t)
    results = {}
    window = {}
    ticks = []
    done = threading.Event()

    def compute(name, a, c):
        start = time.perf_counter()
        results[name] = omnidir.estimate(a, c)
        window[name] = (start, time.perf_counter())

    def count():
        # Python code that can only run while no other thread holds the lock.
        while not done.is_set():
            ticks.append(time.perf_counter())

    counter = threading.Thread(target=count)
    workers = [threading.Thread(target=compute, args=("first", b, t)),
               threading.Thread(target=compute, args=("second", b[::-1], t[::-1]))]
    counter.start()
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    done.set()
    counter.join()
    assert np.array_equal(bits(results["first"]), bits(serial))
    assert np.array_equal(bits(results["second"]), bits(serial[::-1]))
    start = max(w[0] for w in window.values())
    end = min(w[1] for w in window.values())
    # While both loops ran, the counting thread went on: a loop that held the lock would have
    # stopped it for the whole call (the interpreter switches threads only every 5 ms).
    inside = [x for x in ticks if start < x < end]
    assert end - start > 0.02, "the loops were too short to overlap; make the arrays longer"
    assert len(inside) > 1000, (len(inside), end - start)


def test_the_docstrings_examples():
    failures, tried = doctest.testmod(omnidir, extraglobs={"omnidir": omnidir, "numpy": np})
    assert tried >= 4 and failures == 0
