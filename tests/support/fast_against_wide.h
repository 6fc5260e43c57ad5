// The first attempts of the estimate's sine and logarithm held against their wide attempts, and
// its steps to double precision (the reciprocal of the sine, ten times a logarithm) against the
// reference steps of estimate_roundings.h, on the arguments the estimate forms from one 32-bit
// pattern: the check of the exhaustive sweep (tests/sweep/fast_against_wide_sweep.cpp) and of its
// strided sample in the unit tests.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "numbers/extended_log10.h"
#include "numbers/extended_real.h"
#include "numbers/extended_sine.h"
#include "tests/support/estimate_inputs.h"
#include "tests/support/estimate_roundings.h"

namespace omnidir::test_arguments {

enum class attempted : std::uint8_t { sine, aiming_log10, beamwidth_log10, reciprocal, ten_times };

// The last bit the check flips to show that it catches a fault: none, that of every value a first
// attempt decides, or that of every step to double precision.
enum class wrong_bit : std::uint8_t { none, first_attempts, roundings };

inline const char* attempted_name(attempted a) {
    switch (a) {
    case attempted::sine:
        return "sine";
    case attempted::aiming_log10:
        return "aiming term's log10";
    case attempted::beamwidth_log10:
        return "beamwidth term's log10";
    case attempted::reciprocal:
        return "reciprocal of the sine";
    case attempted::ten_times:
        return "ten times a log10";
    }
    return "?";
}

// One argument the first attempt left to the wide ones, or on which the two differ: the sine's
// and the steps' argument as its 64-bit value, a logarithm's as its double.
struct attempt_case {
    attempted function;
    std::uint32_t pattern;
    extended_real sine_argument;
    double log_argument;
};

struct fast_check {
    int sines = 0;
    int logarithms = 0;
    int sines_decided = 0;
    int logarithms_decided = 0;
    int roundings = 0; // reciprocals and products with ten
    std::optional<attempt_case> mismatch;
    std::optional<attempt_case> fell_back; // the last of the pattern's
};

// Checks the sine of the pattern's Theta * DTR (after the reduction), the logarithm of the
// magnitude of its reciprocal and the logarithm of the pattern's beamwidth quotient: where the
// first attempt decides, it must give the wide attempts' value. The reciprocal of the sine and ten
// times each logarithm must give the reference steps' doubles. `wrong` flips a last bit, to show
// that the check catches it.
inline fast_check check_fast_against_wide(std::uint32_t bits, wrong_bit wrong) {
    fast_check c;
    auto flipped = [wrong](extended_real v) {
        if (wrong == wrong_bit::first_attempts)
            v.significand ^= 1;
        return v;
    };
    auto flipped_double = [wrong](double v) {
        if (wrong == wrong_bit::roundings)
            v = std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) ^ 1);
        return v;
    };
    auto check_ten_times = [&](const extended_real& l) {
        ++c.roundings;
        if (!same_double(flipped_double(ten_times_to_double(l)), reference_ten_times(l)) &&
            !c.mismatch)
            c.mismatch = attempt_case{attempted::ten_times, bits, l, 0.0};
    };
    auto check_log = [&](attempted f, double x) {
        ++c.logarithms;
        const extended_real wide = extended_log10_wide(x);
        check_ten_times(wide);
        const std::optional<extended_real> fast = extended_log10_fast(x);
        const attempt_case here{f, bits, extended_real{}, x};
        if (!fast) {
            c.fell_back = here;
            return;
        }
        ++c.logarithms_decided;
        if (!(flipped(*fast) == wide) && !c.mismatch)
            c.mismatch = here;
    };
    if (const std::optional<double> a = sine_argument(bits)) {
        const extended_real x = reduced_sine_argument(*a);
        ++c.sines;
        const extended_real wide = extended_sine_wide(x);
        const std::optional<extended_real> fast = extended_sine_fast(x);
        const attempt_case here{attempted::sine, bits, x, 0.0};
        if (!fast) {
            c.fell_back = here;
        } else {
            ++c.sines_decided;
            if (!(flipped(*fast) == wide))
                c.mismatch = here;
        }
        ++c.roundings;
        const double reciprocal = reciprocal_to_double(wide);
        if (!same_double(flipped_double(reciprocal), reference_reciprocal(wide)) && !c.mismatch)
            c.mismatch = attempt_case{attempted::reciprocal, bits, wide, 0.0};
        if (!wide.is_zero()) {
            const double r = std::fabs(reciprocal);
            if (r != 0.0 && !std::isinf(r))
                check_log(attempted::aiming_log10, r);
        }
    }
    if (const std::optional<double> q = beamwidth_log_argument(bits))
        check_log(attempted::beamwidth_log10, *q);
    return c;
}

} // namespace omnidir::test_arguments
