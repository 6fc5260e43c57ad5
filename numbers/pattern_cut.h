// The directivity of a measured or simulated pattern of an omnidirectional antenna, from a table
// of levels: an elevation cut (one angle and one level a point) or a theta-phi grid. Finds the
// peak, the half-power beamwidth of the main lobe and the exact directivity of the table, and
// sets the dialog's estimate at that beamwidth and peak beside it. Pure numbers over the
// caller's arrays: no I/O, no allocation. Used by the table tool (--pattern) and by the library
// bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "numbers/exact_status.h"

namespace omnidir {

enum class angle_convention : std::uint8_t {
    zenith,    // theta from the axis, 0 to 180 degrees
    elevation, // elevation above the horizon, -90 to 90 degrees: theta = 90 - elevation
};
enum class level_scale : std::uint8_t {
    db,     // 10 log10 of the radiation intensity, any reference
    linear, // the radiation intensity (power), any reference, never negative
};

struct pattern_summary {
    exact_status status = exact_status::ok;
    // The point a status is about (an angle not increasing, a level not finite), counted from 0
    // in the caller's arrays; 0 when the status is about the whole table.
    std::size_t point = 0;
    double peak_theta_deg = 0; // the peak's angle from the axis (the greatest level; the first)
    double beamwidth_deg = 0;  // between the half-power crossings, interpolated linearly in dB
    double directivity = 0;    // 4 pi Umax / (the trapezoid rule's integral of U), a ratio
    double directivity_db = 0;
    // The dialog's estimate at the beamwidth and peak, both rounded to single as the dialog
    // reads them, and the estimate minus the exact directivity.
    float estimate_beamwidth = 0;
    float estimate_theta = 0;
    float estimate_db = 0;
    double error_db = 0;
    // A grid only: the spread of the peaks over phi, the highest of each phi's greatest level
    // less the lowest, in dB (0 for a perfectly omnidirectional pattern).
    double phi_spread_db = 0;
};

// An elevation cut: angles[i] and levels[i] a point, the angles increasing, running from one pole
// to the other (0 to 180, or -90 to 90), at least three points. The integral is the trapezoid
// rule in theta with sin theta weights, half weights at the ends.
pattern_summary summarize_cut(std::span<const double> angles, std::span<const double> levels,
                              angle_convention angles_as, level_scale levels_as);

// A theta-phi grid: thetas[i], phis[i], levels[i] a point, every theta at every phi, in either
// order (phi running fastest or theta running fastest), each theta column as a cut above, the
// phis evenly spaced over one turn from their first value (a last column at the first plus 360
// is the first again and is left out). The integral runs over both angles, phi periodic; the
// beamwidth and peak are those of the cut through the peak.
pattern_summary summarize_grid(std::span<const double> thetas, std::span<const double> phis,
                               std::span<const double> levels, angle_convention angles_as,
                               level_scale levels_as);

} // namespace omnidir
