// The words for each status of the exact directivities and the pattern tables.
#include "numbers/exact_status.h"

namespace omnidir {

// Maps a status to a fixed English phrase, one return per enumerator. The phrases are string
// literals, so the returned view stays valid for the whole run and the caller frees nothing. With
// no default label, a compiler that checks switches over enums can report an enumerator added
// without a text.
std::string_view exact_status_text(exact_status s) {
    switch (s) {
    case exact_status::ok:
        return "no error";
    case exact_status::beamwidth_outside:
        return "the beamwidth is not between 0 and 180 degrees";
    case exact_status::theta_outside:
        return "Theta is not between 0 and 180 degrees";
    case exact_status::sin_n_off_broadside:
        return "a sin-n pattern points at 90 degrees only";
    case exact_status::line_beam_too_wide:
        // The two adjacent literals join into one, so the space before the closing quote keeps
        // "half-power" and "point" apart.
        return "no line source along the axis has this beamwidth at this Theta: a half-power "
               "point would lie beyond a pole";
    case exact_status::not_finite:
        return "a value is infinite or not a number";
    case exact_status::outside_approximation:
        return "the approximation is not defined at this beamwidth";
    case exact_status::no_convergence:
        return "the integral did not converge";
    case exact_status::estimate_math_error:
        return "the estimate at the pattern's beamwidth and peak stops on a math error";
    case exact_status::too_few_points:
        return "the pattern has fewer than three points";
    case exact_status::angles_not_increasing:
        return "the angles are not increasing";
    case exact_status::range_not_covered:
        return "the angles do not cover the whole range from one pole to the other";
    case exact_status::level_not_finite:
        return "a level is infinite or not a number";
    case exact_status::level_negative:
        return "a linear level is negative";
    case exact_status::no_peak:
        return "every level is zero";
    case exact_status::no_half_power_before:
        // Elevation here is 90 minus theta: theta 0 is elevation 90, and theta 180 in the next
        // case is elevation -90.
        return "the main lobe does not fall to half power between the peak and theta 0 "
               "(elevation 90)";
    case exact_status::no_half_power_after:
        return "the main lobe does not fall to half power between the peak and theta 180 "
               "(elevation -90)";
    case exact_status::lobe_across_ends:
        return "the main lobe runs across the table's ends: the peak is at a pole";
    case exact_status::grid_not_regular:
        return "the theta-phi grid is not every theta at every phi, in order";
    case exact_status::phi_not_covered:
        return "the phi angles are not evenly spaced over one whole turn";
    }
    // Reached when the value matches no enumerator, such as 200 cast to the enum, which its
    // std::uint8_t base can hold. Without this return, such a value would run off the function's
    // end, which is undefined behaviour.
    return "unknown error";
}

} // namespace omnidir
