// Why an exact directivity, an approximation or the summary of a measured pattern has no value:
// one strong status for the pure numbers beside the estimate, with the text a caller prints.
// Used by the table tool and by the library bindings, which print the same texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace omnidir {

enum class exact_status : std::uint8_t {
    ok = 0,
    // A row's values.
    beamwidth_outside,     // the beamwidth is not strictly between 0 and 180 degrees
    theta_outside,         // Theta is not strictly between 0 and 180 degrees
    sin_n_off_broadside,   // a sin-n pattern points at 90 degrees only
    line_beam_too_wide,    // no line source gives this beamwidth at this Theta
    not_finite,            // a value is infinite or not a number
    outside_approximation, // the approximation is not defined at this beamwidth
    no_convergence,        // the integral did not reach its tolerance
    estimate_math_error,   // the estimate of a pattern's beamwidth and peak stopped on a math error
    // A measured pattern.
    too_few_points,        // fewer than three angles
    angles_not_increasing, // an angle is not above the one before it
    range_not_covered,     // the angles do not run from one pole to the other
    level_not_finite,      // a level is infinite or not a number
    level_negative,        // a linear level below zero
    no_peak,               // every level is zero
    no_half_power_before,  // no half-power point between the peak and theta 0
    no_half_power_after,   // no half-power point between the peak and theta 180
    lobe_across_ends,      // the main lobe runs across the table's ends
    grid_not_regular,      // the theta-phi grid is not every theta at every phi, in order
    phi_not_covered,       // the phi angles do not make a regular turn of 0 to 360 degrees
};

// The words for a status, without a row's origin: "a sin-n pattern points at 90 degrees only".
std::string_view exact_status_text(exact_status s);

} // namespace omnidir
