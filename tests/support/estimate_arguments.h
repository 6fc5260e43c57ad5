// The correctly rounded results MPFR gives for the arguments the directivity estimate gives its
// sine and its logarithms (tests/support/estimate_inputs.h): the reference of the sine's and the
// logarithm's tests and sweeps.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include <mpfr.h>

#include "numbers/directivity.h"
#include "numbers/extended_real.h"
#include "numbers/extended_sine.h"
#include "tests/support/estimate_inputs.h"

namespace omnidir::test_arguments {

// MPFR's values, correctly rounded to nearest with a 64-bit or a 53-bit significand.
class reference {
  public:
    reference() {
        mpfr_init2(x_, 128);
        mpfr_init2(y64_, 64);
        mpfr_init2(y53_, 53);
    }
    ~reference() {
        mpfr_clear(x_);
        mpfr_clear(y64_);
        mpfr_clear(y53_);
        mpfr_free_cache(); // the thread's cached constants (log 10), or the leak check sees them
    }
    reference(const reference&) = delete;
    reference& operator=(const reference&) = delete;

    extended_real sine(const extended_real& x) {
        set(x_, x);
        mpfr_sin(y64_, x_, MPFR_RNDN);
        return get(y64_);
    }
    extended_real log10(double x) {
        mpfr_set_d(x_, x, MPFR_RNDN);
        mpfr_log10(y64_, x_, MPFR_RNDN);
        return get(y64_);
    }
    double reciprocal(const extended_real& x) {
        set(x_, x);
        mpfr_ui_div(y53_, 1, x_, MPFR_RNDN);
        return mpfr_get_d(y53_, MPFR_RNDN);
    }
    double ten_times(const extended_real& x) {
        set(x_, x);
        mpfr_mul_ui(y53_, x_, 10, MPFR_RNDN);
        return mpfr_get_d(y53_, MPFR_RNDN);
    }

  private:
    static void set(mpfr_t v, const extended_real& x) {
        mpfr_set_ui_2exp(v, x.significand, x.exponent - 64, MPFR_RNDN); // exact: 64 <= 128 bits
        if (x.negative)
            mpfr_neg(v, v, MPFR_RNDN);
    }
    static extended_real get(mpfr_t v) {
        extended_real r;
        r.negative = mpfr_signbit(v) != 0;
        if (mpfr_zero_p(v))
            return r;
        mpz_t z;
        mpz_init(z);
        const mpfr_exp_t e = mpfr_get_z_2exp(z, v); // v = z 2^e, |z| < 2^64
        mpz_abs(z, z);
        const std::uint64_t s = mpz_get_ui(z);
        const int shift = std::countl_zero(s);
        r.significand = s << shift;
        r.exponent = static_cast<int>(e) + 64 - shift;
        mpz_clear(z);
        return r;
    }
    mpfr_t x_;
    mpfr_t y64_;
    mpfr_t y53_;
};

// What one pattern's check found: the arguments checked and the first mismatch, if any.
enum class checked_function : std::uint8_t {
    none,
    sine,
    reciprocal,
    aiming_log10,
    ten_times,
    beamwidth_log10
};

struct pattern_check {
    int sines = 0;
    int logarithms = 0;
    checked_function mismatch = checked_function::none;
};

// Checks everything the estimate computes from the pattern as a Theta (the sine, the
// reciprocal, the aiming term's logarithm and its product with ten) and as a beamwidth (its
// logarithm and the product). `wrong_log10_bit` flips the last bit of every logarithm first, to
// show that the check catches it.
inline pattern_check check_pattern(reference& ref, std::uint32_t bits, bool wrong_log10_bit) {
    pattern_check c;
    auto log10_of = [&](double x) {
        extended_real v = log10_outcome(x).value;
        if (wrong_log10_bit)
            v.significand ^= 1;
        return v;
    };
    auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    if (const std::optional<double> a = sine_argument(bits)) {
        const extended_real x = reduced_sine_argument(*a);
        const extended_real s = sine_outcome(to_extended(*a)).value;
        ++c.sines;
        if (!(s == ref.sine(x)))
            return c.mismatch = checked_function::sine, c;
        if (!s.is_zero()) {
            const double r = reciprocal_to_double(s);
            if (!same(r, ref.reciprocal(s)))
                return c.mismatch = checked_function::reciprocal, c;
            // A negative r is the logarithm's argument of the Theta of the other sign, -r: the
            // sine is odd and the reciprocal rounds the magnitude, so checking it here lets a
            // sweep of the positive patterns stand for the negative ones too.
            if (r != 0.0 && !std::isinf(r)) {
                const double positive = std::fabs(r);
                const extended_real l = log10_of(positive);
                ++c.logarithms;
                if (!(l == ref.log10(positive)))
                    return c.mismatch = checked_function::aiming_log10, c;
                if (!l.is_zero() && !same(ten_times_to_double(l), ref.ten_times(l)))
                    return c.mismatch = checked_function::ten_times, c;
            }
        }
    }
    if (const std::optional<double> q = beamwidth_log_argument(bits)) {
        const extended_real l = log10_of(*q);
        ++c.logarithms;
        if (!(l == ref.log10(*q)))
            return c.mismatch = checked_function::beamwidth_log10, c;
        if (!l.is_zero() && !same(ten_times_to_double(l), ref.ten_times(l)))
            return c.mismatch = checked_function::ten_times, c;
    }
    return c;
}

inline const char* function_name(checked_function f) {
    switch (f) {
    case checked_function::none:
        return "none";
    case checked_function::sine:
        return "sine";
    case checked_function::reciprocal:
        return "reciprocal of the sine";
    case checked_function::aiming_log10:
        return "aiming term's log10";
    case checked_function::ten_times:
        return "ten times a log10";
    case checked_function::beamwidth_log10:
        return "beamwidth term's log10";
    }
    return "?";
}

} // namespace omnidir::test_arguments
