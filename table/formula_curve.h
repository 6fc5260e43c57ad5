// The plot of a file of measured pairs: each Theta's formula traced densely over the file's
// beamwidths, so that rows far apart are joined by the formula and not by a straight chord, with
// the file's own points marked on it. Used by the run of the table tool.
#pragma once

#include <cstddef>
#include <vector>

#include "table/plot_drawing.h"

namespace omnidir::table {

// Intervals of the traced line across the file's beamwidths: more than the frame has units.
constexpr std::size_t k_traced_intervals = 600;

// Gives each curve its traced line, over the smallest to the largest beamwidth of every curve
// (within --xlim when it is given), and its Theta as the rows write it, with `digits` decimals.
void trace_measured_curves(std::vector<plot_curve>& curves, const plot_options& options,
                           int digits);

} // namespace omnidir::table
