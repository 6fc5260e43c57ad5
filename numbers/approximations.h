// Other well-known directivity estimates of an omnidirectional pattern from its half-power
// beamwidth, each with the aiming term 10 log10(1/sin Theta) added as the dialog adds it, so that
// the formulas can be set beside the dialog's and beside the exact directivity. In double
// precision with the true degree; pure numbers. Used by the table tool (--approximation) and by
// the library bindings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "numbers/exact_status.h"

namespace omnidir {

enum class approximation : std::uint8_t {
    formula_101_5, // 10 log10(101.5 / (HPBW - 0.00272 HPBW^2)): the dialog's form, other constants
    square_root,   // 10 log10(-172.4 + 191 sqrt(0.818 + 1/HPBW)): a fit to sin^n patterns
    uniform_band,  // 10 log10(1 / sin(HPBW/2)): a uniform band of that width about 90 degrees
    pencil_beam,   // 10 log10(41253 / (360 HPBW)): the pencil-beam rule for a beam swept round
};
constexpr int k_approximations = 4;

// "formula-101.5", "square-root", "uniform-band", "pencil-beam" and back.
std::optional<approximation> approximation_named(std::string_view name);
std::string_view approximation_name(approximation a);

struct approximation_outcome {
    double directivity_db = 0;
    exact_status status = exact_status::ok; // beamwidth_outside, theta_outside,
                                            // outside_approximation, not_finite
};

// The approximation at a beamwidth and Theta in degrees: the beamwidth term of the formula plus
// the aiming term. The beamwidth and Theta must lie strictly between 0 and 180 degrees, where
// every formula is defined (outside_approximation guards a formula's own domain all the same).
approximation_outcome approximate_directivity(approximation a, double beamwidth_deg,
                                              double theta_deg);

} // namespace omnidir
