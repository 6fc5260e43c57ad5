// The directivity estimate of an omnidirectional pattern from its beamwidth and the pointing
// angle Theta, to the bit: the constants, the order of operations and the roundings are fixed.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

#include "numbers/extended_real.h"

namespace omnidir {

// The degrees-to-radians factor DTR as the dialog derives it from its single-precision PI:
// PI / 180 in double precision, rounded to single, slightly below the true value.
inline constexpr float k_single_pi = std::bit_cast<float>(0x40490FDBu);
inline constexpr float k_degrees_to_radians =
    static_cast<float>(static_cast<double>(k_single_pi) / 180.0);
static_assert(std::bit_cast<std::uint32_t>(k_degrees_to_radians) == 0x3C8EFA35u);

// The coefficient of the square in the beamwidth term: 0.0027 as a single.
inline constexpr float k_beamwidth_coefficient = std::bit_cast<float>(0x3B30F27Cu);

// A math function's failure: which function, and the kind of error.
enum class math_function : std::uint8_t { sine, log10 };
enum class math_error_kind : std::uint8_t { domain, sing };
struct math_error {
    math_function function;
    math_error_kind kind;
};

// The report text, such as "log10: DOMAIN error", and the math error number (6201, 6202).
std::string_view math_error_text(math_error e);
int math_error_number(math_error e);

// The estimate's value, or the math error that stopped it (the value is then meaningless).
struct estimate_outcome {
    float value;
    std::optional<math_error> error;
};

// The aiming term 10 log10(1/sin(THETA*DTR)) plus the beamwidth term
// 10 log10(101/(BEAMW - 0.0027 BEAMW^2)), or the first math error on the way.
estimate_outcome estimate_directivity(float beamw, float theta, float dtr);

// The two terms apart: the estimate is their sum in double precision, rounded to single. The
// aiming term, a function of Theta alone, is rounded to single already; the beamwidth term, a
// function of the beamwidth alone, is a double. (A few pairs keep the estimate of version 1.0.0:
// numbers/kept_estimates.h.)
struct term_outcome {
    double value;
    std::optional<math_error> error;
};
estimate_outcome aiming_term(float theta, float dtr);
term_outcome beamwidth_term(float beamw);

// The estimate from the two terms of a pair, both without error: their sum rounded to single, or
// the value a pair keeps.
float sum_of_terms(float beamw, float aiming, double beamwidth);

// The math functions behind it, each correctly rounded to a 64-bit significand, and what each
// makes of its argument: the value, or its own domain error (dialog/math_error_report.h has the
// forms that end the run).
struct math_outcome {
    extended_real value;
    std::optional<math_error> error;
};
math_outcome sine_outcome(const extended_real& radians);
math_outcome log10_outcome(double x);

} // namespace omnidir
